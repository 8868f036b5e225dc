import QtQuick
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

        onCenterChanged: Aerivon.flightMapPosition = center
        onZoomLevelChanged: Aerivon.flightMapZoom = zoomLevel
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
