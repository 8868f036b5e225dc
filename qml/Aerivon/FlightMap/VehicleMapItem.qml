import QtQuick
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// A vehicle on a map: its firmware's vehicle image turned to its heading (north up while the
// heading is unknown; while the image is not available a drawn arrow, or a disc without a
// heading), full opacity for the active vehicle and half for the others, with "Vehicle <id>"
// below it while more than one vehicle is connected (unless the map left the name out because
// it would cover another vehicle or name). Hidden while its position is unknown.
// Behind the marker, the azimuth wedge of each of the vehicle's gimbals. The icon and label are
// drawn by the marker itself (VehicleMarker), a few scene nodes per vehicle however many
// vehicles fly.
VehicleMarker {
    id: root

    property var vehicle: null
    property var map: null
    property real size: ScreenTools.defaultFontPixelHeight * 3
    // The vehicle's gimbal controller (null while the vehicle has none).
    property var gimbalController: vehicle && vehicle.gimbalController !== undefined ? vehicle.gimbalController : null

    // Told by the vehicle only when it turns: a new position runs no binding here but the
    // coordinate's (each read of the coordinate makes a script object, and with a hundred
    // vehicles moving those add up to a good part of the GUI thread's work).
    readonly property bool positionKnown: vehicle ? vehicle.coordinateValid : false
    readonly property var _multiVehicleManager: Aerivon.multiVehicleManager
    readonly property bool isActive: vehicle !== null && _multiVehicleManager !== null && vehicle === _multiVehicleManager.activeVehicle
    readonly property bool _manyVehicles: _multiVehicleManager !== null && _multiVehicleManager.vehicles.count > 1

    MOXPalette { id: labelPalette }

    // The vehicle's heading in degrees from north, NaN when unknown.
    heading: vehicle && vehicle.heading ? Number(vehicle.heading.rawValue) : NaN
    imageSource: vehicle && vehicle.vehicleImageOpaque ? Qt.resolvedUrl(vehicle.vehicleImageOpaque) : ""
    /// Set by the map that places the vehicles' names together with their markers: whether this
    /// name is shown, and how many names it stands for (itself included; "+n" tells of the rest).
    property bool labelShown: true
    property int labelCount: 1
    labelText: _manyVehicles && vehicle && labelShown ? qsTr("Vehicle %1").arg(vehicle.id) + (labelCount > 1 ? " +" + (labelCount - 1) : "") : ""
    labelFont.family: ScreenTools.normalFontFamily
    labelFont.pointSize: ScreenTools.smallFontPointSize
    labelFont.bold: true
    labelColor: labelPalette.textPrimary

    visible: positionKnown
    coordinate: positionKnown ? vehicle.coordinate : QtPositioning.coordinate()
    anchorPoint: Qt.point(size / 2, size / 2)
    z: Aerivon.zOrderVehicles
    opacity: isActive ? 1.0 : 0.5

    sourceItem: GimbalAzimuthIndicator {
        objectName: "vehicleMapItem_gimbalAzimuth"
        z: -1
        width: root.size
        height: root.size
        gimbalController: root.gimbalController
        markerSize: root.size
        mapBearing: root.map ? root.map.bearing : 0
    }
}
