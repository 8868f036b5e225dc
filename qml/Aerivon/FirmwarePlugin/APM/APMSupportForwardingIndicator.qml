import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Toolbar indicator shown while MAVLink traffic is forwarded to the ArduPilot support server.
Item {
    id: control

    objectName: "apmSupportForwardingIndicator"
    property bool showIndicator: Aerivon.linkManager ? Aerivon.linkManager.mavlinkSupportForwardingEnabled : false

    visible: showIndicator
    width: forwardingIcon.width * 1.1
    anchors.top: parent ? parent.top : undefined
    anchors.bottom: parent ? parent.bottom : undefined

    Image {
        id: forwardingIcon
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: height
        sourceSize.height: height
        fillMode: Image.PreserveAspectFit
        source: "/qmlimages/ForwardingSupportIconGreen.svg"
    }

    Component {
        id: pageComponent

        ColumnLayout {
            spacing: ScreenTools.defaultFontPixelHeight / 2

            MOXGroupBox {
                Layout.fillWidth: true
                heading: qsTr("Mavlink traffic is being forwarded to a support server")

                LabelledLabel {
                    Layout.fillWidth: true
                    label: qsTr("Server name:")
                    labelText: Aerivon.settingsManager.mavlinkSettings.forwardMavlinkAPMSupportHostName.value
                }
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: {
            const window = control.Window.window
            if (window && window.showIndicatorDrawer) {
                window.showIndicatorDrawer(pageComponent, control)
            }
        }
    }
}
