import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// Forwarding of this station's MAVLink traffic to a support engineer: the host, Connect and
// Disconnect, and while it runs where the traffic goes.
SetupPage {
    id: supportPage

    objectName: "apmRemoteSupportPage"
    pageComponent: pageContent

    Component {
        id: pageContent

        ColumnLayout {
            id: supportContent
            width: supportPage.availableWidth

            readonly property var _hostFact: Aerivon.settingsManager ? Aerivon.settingsManager.mavlinkSettings.forwardMavlinkAPMSupportHostName : null
            readonly property bool _forwarding: Aerivon.linkManager ? Aerivon.linkManager.mavlinkSupportForwardingEnabled : false

            MOXGroupBox {
                Layout.fillWidth: true
                heading: qsTr("Remote Support")

                GridLayout {
                    columns: 2

                    MOXLabel { text: qsTr("Host name:"); visible: supportContent._hostFact ? supportContent._hostFact.userVisible : false }
                    FactTextField {
                        objectName: "remoteSupport_host"
                        Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 40
                        visible: fact ? fact.userVisible : false
                        enabled: !supportContent._forwarding
                        fact: supportContent._hostFact
                    }
                    MOXButton {
                        objectName: "remoteSupport_connect"
                        text: qsTr("Connect")
                        enabled: !supportContent._forwarding && supportContent._hostFact !== null && String(supportContent._hostFact.rawValue).trim() !== ""
                        onClicked: Aerivon.linkManager.createMavlinkForwardingSupportLink()
                    }
                    MOXButton {
                        objectName: "remoteSupport_disconnect"
                        text: qsTr("Disconnect")
                        enabled: supportContent._forwarding
                        onClicked: if (typeof vehicleComponent !== "undefined" && vehicleComponent) vehicleComponent.stopForwarding()
                    }
                    MOXLabel {
                        objectName: "remoteSupport_status"
                        Layout.columnSpan: 2
                        visible: supportContent._forwarding
                        color: Aerivon.globalPalette.warningText
                        text: qsTr("Forwarding traffic: all of this station's MAVLink traffic is sent unencrypted to %1 until you press Disconnect.")
                                  .arg(supportContent._hostFact ? supportContent._hostFact.rawValue : "")
                    }
                }
            }
        }
    }
}
