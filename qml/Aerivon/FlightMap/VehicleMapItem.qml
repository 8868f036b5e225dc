import QtQuick
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// A vehicle on a map: its firmware's vehicle image turned to its heading (a drawn arrow while
// that image is not available, a disc while the heading is unknown), full opacity for the
// active vehicle and half for the others, with "Vehicle <id>" below it while more than one
// vehicle is connected. Hidden while its position is unknown. Behind the marker, the azimuth
// wedge of each of the vehicle's gimbals.
MapQuickItem {
    id: root

    property var vehicle: null
    property var map: null
    property real size: ScreenTools.defaultFontPixelHeight * 3
    // The vehicle's heading in degrees from north, NaN when unknown.
    property real heading: vehicle && vehicle.heading ? Number(vehicle.heading.rawValue) : NaN
    // The vehicle's gimbal controller (null while the vehicle has none).
    property var gimbalController: vehicle && vehicle.gimbalController !== undefined ? vehicle.gimbalController : null

    // Known from the plain numbers: each read of the coordinate itself makes a script object, and
    // with a hundred vehicles moving those add up to a good part of the GUI thread's work.
    readonly property real _latitude: vehicle ? vehicle.latitude : NaN
    readonly property real _longitude: vehicle ? vehicle.longitude : NaN
    readonly property bool positionKnown: Math.abs(_latitude) <= 90 && Math.abs(_longitude) <= 180
    readonly property bool headingKnown: isFinite(heading) && Math.abs(heading) <= 720
    readonly property var _multiVehicleManager: Aerivon.multiVehicleManager
    readonly property bool isActive: vehicle !== null && _multiVehicleManager !== null && vehicle === _multiVehicleManager.activeVehicle
    readonly property bool _manyVehicles: _multiVehicleManager !== null && _multiVehicleManager.vehicles.count > 1
    readonly property real _rotation: (headingKnown ? heading : 0) - (map ? map.bearing : 0)

    visible: positionKnown
    coordinate: positionKnown ? vehicle.coordinate : QtPositioning.coordinate()
    anchorPoint: Qt.point(icon.width / 2, icon.height / 2)
    z: Aerivon.zOrderVehicles

    sourceItem: Item {
        id: icon
        width: root.size
        height: root.size
        opacity: root.isActive ? 1.0 : 0.5

        GimbalAzimuthIndicator {
            objectName: "vehicleMapItem_gimbalAzimuth"
            z: -1
            anchors.fill: parent
            gimbalController: root.gimbalController
            markerSize: root.size
            mapBearing: root.map ? root.map.bearing : 0
        }

        Image {
            id: vehicleImage
            objectName: "vehicleMapItem_image"
            anchors.fill: parent
            source: root.vehicle && root.vehicle.vehicleImageOpaque ? root.vehicle.vehicleImageOpaque : ""
            sourceSize.width: width
            sourceSize.height: height
            fillMode: Image.PreserveAspectFit
            mipmap: true
            visible: status === Image.Ready && root.headingKnown
            rotation: root._rotation
        }

        Canvas {
            objectName: "vehicleMapItem_drawn"
            anchors.fill: parent
            visible: !vehicleImage.visible
            rotation: root._rotation
            readonly property bool arrow: root.headingKnown
            onArrowChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                const w = width, h = height
                ctx.fillStyle = "#EE3424"
                ctx.strokeStyle = "white"
                ctx.lineWidth = 2
                ctx.beginPath()
                if (arrow) {
                    ctx.moveTo(w / 2, h * 0.05)
                    ctx.lineTo(w * 0.9, h * 0.9)
                    ctx.lineTo(w / 2, h * 0.7)
                    ctx.lineTo(w * 0.1, h * 0.9)
                    ctx.closePath()
                } else {
                    ctx.arc(w / 2, h / 2, w * 0.3, 0, 2 * Math.PI)
                }
                ctx.fill()
                ctx.stroke()
            }
        }

        MOXLabel {
            objectName: "vehicleMapItem_label"
            anchors.top: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root._manyVehicles
            text: root.vehicle ? qsTr("Vehicle %1").arg(root.vehicle.id) : ""
            font.pointSize: ScreenTools.smallFontPointSize
            font.bold: true
        }
    }
}
