import QtQuick

// One map item per row of a model: declare it inside a TileMap (or a MapItemGroup) with a map
// item as delegate. The delegates are created as children of the view's parent, so they find
// the map and follow it like any other map item.
//
//     MapItemView {
//         model: vehicleModel
//         delegate: MapQuickItem { coordinate: model.coordinate; sourceItem: VehicleIcon {} }
//     }
Repeater {
    id: mapItemView

    // Kept for the classic map interface: fit the view to the items when the model changes.
    property bool autoFitViewport: false

    onItemAdded: function(index, item) {
        if (autoFitViewport && item && item.map) {
            item.map.fitViewportToMapItems()
        }
    }
}
