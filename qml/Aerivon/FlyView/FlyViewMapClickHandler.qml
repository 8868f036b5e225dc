import QtQuick

// What a click on the fly view's map does, for both map engines: while measuring it places the
// next point; otherwise, when the guided actions offer something to do at a place and no
// confirmation is pending, it opens the map-click panel there (one at a time: a new click
// replaces the panel still open).
Item {
    id: root

    // The map the panel opens on, with its go-to label and orbit circle (each optional).
    property var map: null
    property var guidedController: null
    property var gotoIndicator: null
    property var orbitIndicator: null
    property var measurement: null
    readonly property var panel: _panel

    property var _panel: null

    visible: false

    function _anyLocationActionOffered() {
        const g = guidedController
        return g && (g.showGotoLocation || g.showOrbit || g.showROI || g.showSetHome || g.showSetEstimatorOrigin)
    }

    // A click at `position` (map pixels) on the ground at `coordinate` (invalid where nothing
    // was hit: then nothing happens).
    function handleClick(position, coordinate) {
        if (!coordinate || !coordinate.isValid) {
            return
        }
        if (measurement && measurement.active === true) {
            measurement.pick(coordinate)
            return
        }
        if (!guidedController || (guidedController.confirmDialog && guidedController.confirmDialog.visible) || !_anyLocationActionOffered()) {
            return
        }
        if (_panel) {
            _panel.close()
            _panel.destroy()
        }
        _panel = clickPanelComponent.createObject(map, {
            x: position.x, y: position.y, coordinate: coordinate, guidedController: guidedController,
            gotoIndicator: gotoIndicator, orbitIndicator: orbitIndicator })
        _panel.open()
    }

    Component {
        id: clickPanelComponent
        FlyViewMapClickDropPanel { }
    }
}
