import QtQuick
import QtQml.Models
import MOX
import Aerivon.FlightMap

// The map items a vendor build adds: for every entry of the core plugin's customMapItems with a
// url, the component at that url is created on the map with the entry as customMapObject, and
// destroyed with the entry.
Item {
    id: root

    property var map: null

    visible: false

    Instantiator {
        model: Aerivon.corePlugin ? Aerivon.corePlugin.customMapItems : null
        delegate: QtObject {
            id: entry
            required property var object
            property var mapItem: null

            Component.onCompleted: {
                if (!object || !object.url || String(object.url) === "" || !root.map) {
                    return
                }
                const component = Qt.createComponent(object.url)
                if (component.status === Component.Error) {
                    console.warn("Component creation failed", component.errorString())
                    return
                }
                mapItem = component.createObject(root.map, { customMapObject: object })
                if (!mapItem) {
                    console.warn("Component creation failed", component.errorString())
                    return
                }
                root.map.addMapItem(mapItem)
            }
            Component.onDestruction: {
                if (mapItem) {
                    if (root.map) {
                        root.map.removeMapItem(mapItem)
                    }
                    mapItem.destroy()
                }
            }
        }
    }
}
