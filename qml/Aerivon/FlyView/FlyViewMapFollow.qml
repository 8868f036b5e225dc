import QtQuick
import QtPositioning
import MOX

// Keeps the active vehicle in view on the fly view's tile map: hard-centred when the setting
// asks for it or the map is the small picture, otherwise brought back (with a 1 s animation)
// whenever it leaves the viewport or hides under one of the widgets over the map (looked at
// after a change, not on a clock). While the map is measuring, following is off.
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

    // Whether the vehicle is kept in view: the check runs half a second after something it looks
    // at has changed (the vehicle's position, the map's camera or size, the viewport, the widgets
    // over the map, the tracker's state: a gesture, an animation, a pause that ends). While they
    // keep changing it runs twice a second; while everything stands still nothing runs.
    readonly property bool _following: map !== null && map.visible && _vehicle !== null && !measuring
    function _followInputChanged() {
        if (_following && !followCheck.running) {
            followCheck.start()
        }
    }
    on_FollowingChanged: _following ? followCheck.start() : followCheck.stop()
    Component.onCompleted: _followInputChanged()
    on_VehicleChanged: _followInputChanged()
    onViewportRectChanged: _followInputChanged()
    onOccludersChanged: _followInputChanged()

    Timer {
        id: followCheck
        objectName: "flyViewMap_followCheck"
        interval: 500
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
        target: root._vehicle
        function onDisplayedCoordinateChanged() { root._followInputChanged() }
    }
    Connections {
        target: root.map
        function onCenterChanged() { root._followInputChanged() }
        function onZoomLevelChanged() { root._followInputChanged() }
        function onBearingChanged() { root._followInputChanged() }
        function onTiltChanged() { root._followInputChanged() }
        function onWidthChanged() { root._followInputChanged() }
        function onHeightChanged() { root._followInputChanged() }
    }
    Connections {
        target: root._tracker
        function onRecenterVehicleTo(screenPoint) { root.recenterVehicleTo(screenPoint) }
        function onActiveChanged() { root._followInputChanged() }
        function onKeepVehicleCenteredChanged() { root._followInputChanged() }
        function onUserInteractingChanged() { root._followInputChanged() }
        function onAnimatingChanged() { root._followInputChanged() }
        function onFollowPausedChanged() { root._followInputChanged() }
        function onFirstVehiclePositionReceivedChanged() { root._followInputChanged() }
    }
}
