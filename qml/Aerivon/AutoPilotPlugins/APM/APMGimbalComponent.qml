import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The camera mounts of an ArduPilot vehicle: one tab per mount (the second only when the vehicle
// has one), or a notice when the firmware offers no mount parameters.
SetupPage {
    id: gimbalPage

    objectName: "apmGimbalPage"
    pageComponent: pageContent

    Component {
        id: pageContent

        ColumnLayout {
            id: page

            width: gimbalPage.availableWidth

            FactPanelController { id: gimbalController }
            APMGimbalParams { id: firstMount; controller: gimbalController }

            MOXLabel {
                objectName: "apmGimbal_notAvailable"
                visible: firstMount.instanceCount === 0
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                font.pointSize: ScreenTools.largeFontPointSize
                wrapMode: Text.WordWrap
                text: qsTr("Gimbal settings are not available for this firmware version.")
            }

            MOXGroupBox {
                visible: firstMount.instanceCount > 0
                Layout.fillWidth: true

                MOXGroupBoxTab {
                    title: qsTr("Gimbal 1")
                    buttonObjectName: "apmGimbal_tab1"
                    APMGimbalInstance { instance: 1; controller: gimbalController; Layout.fillWidth: true }
                }
                MOXGroupBoxTab {
                    title: qsTr("Gimbal 2")
                    buttonObjectName: "apmGimbal_tab2"
                    tabVisible: firstMount.instanceCount > 1
                    Loader {
                        Layout.fillWidth: true
                        active: firstMount.instanceCount > 1
                        sourceComponent: APMGimbalInstance { instance: 2; controller: gimbalController }
                    }
                }
            }
        }
    }
}
