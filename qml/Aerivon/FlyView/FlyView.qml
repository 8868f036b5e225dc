import QtQuick
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// The fly view's frame: the flight map under a tool bar. Instruments, telemetry and guided
// actions are added by the fly view module's own work on top of `flyMap`.
Item {
    id: flyView

    property var planMasterController: null
    property var guidedController: null
    // The map of the fly view (a FlightMap; see Aerivon.FlightMap).
    property alias flyMap: flyMap

    // Opens the main status indicator (with its message list when asked).
    function dropMainStatusIndicatorTool(showMessages) {
    }

    FlightMap {
        id: flyMap
        objectName: "flyView_map"
        anchors.fill: parent
        mapName: "FlightDisplayView"
        Component.onCompleted: {
            center = Aerivon.flightMapPosition
            zoomLevel = Aerivon.flightMapZoom
        }
        allowGCSLocationCenter: true
        allowVehicleLocationCenter: true

        onCenterChanged: function() { Aerivon.flightMapPosition = center }
        onZoomLevelChanged: function() { Aerivon.flightMapZoom = zoomLevel }

        // The active vehicle: an arrow on its position, pointing where it heads.
        MapQuickItem {
            id: vehicleMarker
            objectName: "flyView_vehicle"
            readonly property var vehicle: flyPlaceholder.activeVehicle
            readonly property real heading: vehicle && vehicle.vehicle ? vehicle.vehicle.heading.rawValue : 0
            coordinate: vehicle ? vehicle.coordinate : QtPositioning.coordinate()
            visible: vehicle !== null && coordinate.isValid
            anchorPoint.x: arrow.width / 2
            anchorPoint.y: arrow.height / 2
            sourceItem: Canvas {
                id: arrow
                width: 36
                height: 36
                rotation: (isFinite(vehicleMarker.heading) ? vehicleMarker.heading : 0) - flyMap.bearing
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    ctx.beginPath()
                    ctx.moveTo(18, 2)
                    ctx.lineTo(32, 32)
                    ctx.lineTo(18, 25)
                    ctx.lineTo(4, 32)
                    ctx.closePath()
                    ctx.fillStyle = "#e8412c"
                    ctx.strokeStyle = "white"
                    ctx.lineWidth = 2
                    ctx.fill()
                    ctx.stroke()
                }
            }
        }
    }

    ViewPlaceholder {
        id: flyPlaceholder
        anchors.fill: parent
        contentBehind: true
        viewTitle: qsTr("Fly")
        iconSource: "/qmlimages/PaperPlane.svg"
        hint: flyPlaceholder.vehicleConnected
              ? qsTr("Vehicle %1 is connected. The flight display is not available yet.").arg(flyPlaceholder.activeVehicle.id)
              : qsTr("Waiting for a vehicle. Connect one over UDP, TCP or a serial link.")
    }
}
