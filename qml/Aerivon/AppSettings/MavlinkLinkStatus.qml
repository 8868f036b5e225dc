import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Message counts, loss and signing state of the active vehicle's link.
MOXGroupBox {
    id: control

    objectName: "mavlinkLinkStatus"
    heading: qsTr("Link Status (Current Vehicle)")

    property var vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _signing: vehicle && vehicle.signingController ? vehicle.signingController.signingStatus : null
    readonly property bool _signingEnabled: _signing ? _signing.enabled === true : false
    readonly property string _notConnected: qsTr("Not Connected")

    function _value(text) {
        return vehicle ? text : _notConnected
    }

    // A count the vehicle does not report (yet) reads "--", never "undefined" or "NaN".
    function _count(value) {
        return (value === undefined || value === null || isNaN(value)) ? "--" : String(value)
    }

    GridLayout {
        columns: 2
        columnSpacing: ScreenTools.defaultFontPixelWidth * 2
        rowSpacing: 0
        Layout.fillWidth: true

        MOXLabel { text: qsTr("Total messages sent (computed)"); Layout.fillWidth: true }
        MOXLabel { objectName: "linkStatus_sent"; text: control._value(control.vehicle ? control._count(control.vehicle.mavlinkSentCount) : "") }
        MOXLabel { text: qsTr("Total messages received"); Layout.fillWidth: true }
        MOXLabel { objectName: "linkStatus_received"; text: control._value(control.vehicle ? control._count(control.vehicle.mavlinkReceivedCount) : "") }
        MOXLabel { text: qsTr("Total message loss"); Layout.fillWidth: true }
        MOXLabel { objectName: "linkStatus_loss"; text: control._value(control.vehicle ? control._count(control.vehicle.mavlinkLossCount) : "") }
        MOXLabel { text: qsTr("Loss rate"); Layout.fillWidth: true }
        MOXLabel {
            objectName: "linkStatus_lossRate"
            text: control._value(control.vehicle ? (isNaN(Number(control.vehicle.mavlinkLossPercent)) ? "--" : Number(control.vehicle.mavlinkLossPercent).toFixed(0) + "%") : "")
        }
        MOXLabel { text: qsTr("Signing"); Layout.fillWidth: true }
        MOXLabel { objectName: "linkStatus_signing"; text: control._value(control._signing ? control._signing.statusText : "--") }
        MOXLabel { text: qsTr("Signing key"); Layout.fillWidth: true; visible: control._signingEnabled }
        MOXLabel {
            visible: control._signingEnabled
            text: control._value(control._signing && control._signing.keyName !== "" ? control._signing.keyName : qsTr("None"))
        }
        MOXLabel { text: qsTr("Signing streams"); Layout.fillWidth: true; visible: control._signingEnabled }
        MOXLabel { visible: control._signingEnabled; text: control._value(control._signing ? String(control._signing.streamCount) : "") }
    }
}
