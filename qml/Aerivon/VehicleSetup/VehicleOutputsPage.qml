import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// What the vehicle sends to its motors and servos (SERVO_OUTPUT_RAW), and for an ArduSub vehicle
// the thruster layout of its frame (FRAME_CONFIG).
SetupPage {
    id: page

    objectName: "vehicleOutputsPage"
    pageName: qsTr("Outputs")
    pageDescription: qsTr("The values the vehicle sends to its motors and servos.")

    readonly property var _vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property bool _subFrame: !!_vehicle && _vehicle.sub && _vehicle.apmFirmware

    pageComponent: Component {
        RowLayout {
            spacing: ScreenTools.defaultFontPixelWidth * 4

            FactPanelController { id: controller }

            ServoOutputMonitor {
                objectName: "vehicleOutputsPage_monitor"
                Layout.alignment: Qt.AlignTop
            }

            ColumnLayout {
                visible: page._subFrame
                Layout.alignment: Qt.AlignTop

                MOXLabel {
                    text: qsTr("Frame")
                    font.bold: true
                }
                Loader {
                    // The picture is chosen once: made again when the frame parameter arrives.
                    id: frameLoader
                    readonly property var frameFact: page._subFrame && controller.parameterExists(-1, "FRAME_CONFIG")
                                                     ? controller.getParameterFact(-1, "FRAME_CONFIG", false) : null
                    active: frameFact !== null
                    sourceComponent: APMSubMotorDisplay {
                        objectName: "vehicleOutputsPage_subFrame"
                        width: ScreenTools.defaultFontPixelWidth * 30
                        height: width
                        frameType: frameLoader.frameFact ? frameLoader.frameFact.rawValue : 0
                    }
                }
                MOXLabel {
                    visible: !frameLoader.active
                    text: qsTr("Waiting for the frame parameter (FRAME_CONFIG)")
                }
            }
        }
    }
}
