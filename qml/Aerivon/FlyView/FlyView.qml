import QtQuick
import MOX
import Aerivon.Controls

// The fly view's frame. The map, instruments, telemetry and guided actions are added by the fly
// view module's own work; until then the view keeps the interface the main window relies on.
Item {
    id: flyView

    property var planMasterController: null
    property var guidedController: null

    // Opens the main status indicator (with its message list when asked).
    function dropMainStatusIndicatorTool(showMessages) {
    }

    ViewPlaceholder {
        id: flyPlaceholder
        anchors.fill: parent
        viewTitle: qsTr("Fly")
        iconSource: "/qmlimages/PaperPlane.svg"
        hint: flyPlaceholder.vehicleConnected
              ? qsTr("Vehicle %1 is connected. The flight display is not available yet.").arg(flyPlaceholder.activeVehicle.id)
              : qsTr("Waiting for a vehicle. Connect one over UDP, TCP or a serial link.")
    }
}
