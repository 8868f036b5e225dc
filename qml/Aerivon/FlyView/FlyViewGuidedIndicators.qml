import QtQuick
import QtPositioning
import MOX
import Aerivon.FlightMap

// What the guided flow shows on the fly view's map, kept apart from how a map engine draws it:
// the go-to target (shown when asked, kept once confirmed until the vehicle leaves its go-to
// flight mode; a cancel returns it to the last confirmed place), the orbit the operator is about
// to ask for (30 m around the clicked place until confirmed or cancelled) and the loiter circle of
// a plane in forward flight at its go-to target (not for PX4, which ignores the commanded radius;
// editable in radius only while the change of loiter radius is being confirmed; a new target
// resets the radius to the setting). Both engines hand these objects to the guided controller.
QtObject {
    id: root

    property var activeVehicle: null

    readonly property alias orbitCircle: orbitCircle

    readonly property QtObject gotoIndicator: QtObject {
        id: gotoIndicator
        property bool visible: false
        property var coordinate: QtPositioning.coordinate()
        property var _committed: QtPositioning.coordinate()

        function show(target) {
            coordinate = target
            visible = true
        }
        function hide() {
            visible = false
            _committed = QtPositioning.coordinate()
        }
        function actionConfirmed() {
            _committed = QtPositioning.coordinate(coordinate.latitude, coordinate.longitude, coordinate.altitude)
            fwdFlightGotoIndicator.actionConfirmed()
        }
        function actionCancelled() {
            if (_committed.isValid) {
                coordinate = _committed
            } else {
                visible = false
            }
            fwdFlightGotoIndicator.actionCancelled()
        }
    }

    property MOXMapCircle _orbitCircle: MOXMapCircle {
        id: orbitCircle
        interactive: true
        showRotation: true
        clockwiseRotation: true
    }

    readonly property QtObject orbitIndicator: QtObject {
        id: orbitIndicator
        readonly property real defaultRadius: 30
        property bool visible: false
        readonly property var center: root._orbitCircle.center
        readonly property real radiusMeters: Number(root._orbitCircle.radius.rawValue)
        property alias clockwiseRotation: orbitCircle.clockwiseRotation
        readonly property var mapCircle: root._orbitCircle

        function show(coordinate) {
            root._orbitCircle.radius.rawValue = defaultRadius
            root._orbitCircle.center = coordinate
            visible = true
        }
        function hide() { visible = false }
        function radius() { return radiusMeters }
        // Sets the radius to the distance from the centre to `target` (at least 5 m).
        function setRadiusToward(target) {
            if (target && target.isValid && root._orbitCircle.center.isValid) {
                root._orbitCircle.radius.rawValue = Math.max(5, root._orbitCircle.center.distanceTo(target))
            }
        }
        function actionConfirmed() { hide() }
        function actionCancelled() { hide() }
    }

    readonly property QtObject fwdFlightGotoIndicator: QtObject {
        id: fwdFlightGotoIndicator
        readonly property var _flyViewSettings: Aerivon.settingsManager ? Aerivon.settingsManager.flyViewSettings : null
        readonly property real defaultRadius: _flyViewSettings ? Number(_flyViewSettings.forwardFlightGoToLocationLoiterRad.rawValue) : 80
        readonly property bool visible: gotoIndicator.visible && root.activeVehicle !== null
                                        && !root.activeVehicle.px4Firmware && root.activeVehicle.inFwdFlight === true
                                        && root.activeVehicle.orbitActive !== true
        readonly property var coordinate: gotoIndicator.coordinate
        property bool clockwiseRotation: true
        property bool editing: false
        property real _committedRadius: defaultRadius
        property QtObject radius: QtObject { property real rawValue: 80 }

        onCoordinateChanged: radius.rawValue = defaultRadius
        onDefaultRadiusChanged: if (!editing) { radius.rawValue = defaultRadius }

        function startLoiterRadiusEdit() { editing = true }
        function actionConfirmed() {
            editing = false
            _committedRadius = radius.rawValue
        }
        function actionCancelled() {
            editing = false
            radius.rawValue = _committedRadius
        }
    }

    property Connections _vehicleConnections: Connections {
        target: root.activeVehicle
        ignoreUnknownSignals: true
        function onFlightModeChanged() {
            if (gotoIndicator.visible && gotoIndicator._committed.isValid && root.activeVehicle.flightMode !== root.activeVehicle.gotoFlightMode) {
                gotoIndicator.hide()
            }
        }
    }

    onActiveVehicleChanged: {
        gotoIndicator.hide()
        orbitIndicator.hide()
    }
}
