import QtQuick
import QtPositioning
import MOX

// Keeps the active vehicle in view on the fly view's tile map: hard-centred when the setting
// asks for it or the map is the small picture, otherwise brought back (with a 1 s animation)
// whenever it leaves the viewport or hides under one of the widgets over the map. While the
// map is measuring, following is off.
Item {
    id: root

    property var map: null
    property bool pipMode: false
    property bool measuring: false
    property rect viewportRect: Qt.rect(0, 0, 0, 0)
    property var occluders: []

    readonly property var _tracker: map ? map.positionTracker : null
    readonly property var _vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _flyViewSettings: Aerivon.settingsManager ? Aerivon.settingsManager.flyViewSettings : null
    readonly property bool recentering: recenterAnimation.running

    property real _latitude: 0
    property real _longitude: 0

    visible: false

    function stop() { recenterAnimation.stop() }

    // Moves the centre so that the vehicle lands on `target` (map pixels).
    function recenterVehicleTo(target) {
        if (!map || !_vehicle || !_vehicle.coordinate.isValid) {
            return
        }
        const vehiclePoint = map.fromCoordinate(_vehicle.coordinate, false)
        const centrePoint = Qt.point(map.width / 2, map.height / 2)
        const newCentre = map.toCoordinate(Qt.point(vehiclePoint.x + centrePoint.x - target.x, vehiclePoint.y + centrePoint.y - target.y), false)
        if (!isFinite(vehiclePoint.x) || !newCentre.isValid) {
            return
        }
        recenterAnimation.stop()
        latitudeAnimation.from = map.center.latitude
        latitudeAnimation.to = newCentre.latitude
        longitudeAnimation.from = map.center.longitude
        longitudeAnimation.to = newCentre.longitude
        recenterAnimation.start()
    }

    on_LatitudeChanged: if (recenterAnimation.running) map.center = QtPositioning.coordinate(_latitude, _longitude)
    on_LongitudeChanged: if (recenterAnimation.running) map.center = QtPositioning.coordinate(_latitude, _longitude)

    ParallelAnimation {
        id: recenterAnimation
        NumberAnimation { id: latitudeAnimation; target: root; property: "_latitude"; duration: 1000; easing.type: Easing.InOutQuad }
        NumberAnimation { id: longitudeAnimation; target: root; property: "_longitude"; duration: 1000; easing.type: Easing.InOutQuad }
    }

    Binding {
        target: root._tracker
        when: root._tracker !== null
        property: "keepVehicleCentered"
        value: root.pipMode || (root._flyViewSettings ? root._flyViewSettings.keepMapCenteredOnVehicle.rawValue === true : false)
    }
    Binding {
        target: root._tracker
        when: root._tracker !== null
        property: "animating"
        value: recenterAnimation.running
    }
    // Measuring turns the tracker off; the map's own binding comes back afterwards.
    Binding {
        target: root._tracker
        when: root._tracker !== null && root.measuring
        property: "active"
        value: false
        restoreMode: Binding.RestoreBindingOrValue
    }

    Timer {
        interval: 500
        repeat: true
        running: root.map !== null && root.map.visible && root._vehicle !== null && !root.measuring
        onTriggered: {
            const vehicle = root._vehicle
            if (!vehicle || !vehicle.coordinate.isValid || !root._tracker) {
                return
            }
            const point = root.map.fromCoordinate(vehicle.coordinate, false)
            if (isFinite(point.x) && isFinite(point.y)) {
                root._tracker.evaluateOccluderFollow(point, root.viewportRect, root.occluders)
            }
        }
    }

    Connections {
        target: root._tracker
        function onRecenterVehicleTo(screenPoint) { root.recenterVehicleTo(screenPoint) }
    }
}
