import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon
import Aerivon.Controls

// CAN device presets of the active aircraft: the operator picks a device, CAN port, protocol
// driver and instance, previews the parameters it changes and applies them; each parameter is
// read, written and read back before the next one.
Item {
    id: page
    objectName: "drovi_deviceSetupView"

    readonly property real _margin: ScreenTools.defaultFontPixelHeight

    function _shown(value) {
        return value === undefined || value === null ? "—" : String(value)
    }

    DroviDeviceSetupController {
        id: controller
        objectName: "drovi_deviceSetupController"
    }

    MOXFlickable {
        anchors.fill: parent
        clip: true
        contentHeight: form.height + 2 * page._margin
        contentWidth: width

        ColumnLayout {
            id: form
            x: page._margin
            y: page._margin
            width: Math.max(0, Math.min(page.width - 2 * x, ScreenTools.defaultFontPixelWidth * 90))
            spacing: page._margin

            MOXLabel {
                objectName: "drovi_deviceSetupAircraft"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                font.bold: true
                text: controller.vehicle ? qsTr("Aircraft %1 — device interfaces").arg(controller.vehicle.id)
                                         : qsTr("Connect an aircraft to configure device interfaces.")
            }
            MOXLabel {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: qsTr("ArduPilot DroneCAN interface presets. Select the CAN port according to the flight controller wiring diagram. Power connector routing depends on the board.")
            }

            GridLayout {
                Layout.fillWidth: true
                columns: 2
                columnSpacing: ScreenTools.defaultFontPixelWidth
                rowSpacing: ScreenTools.defaultFontPixelWidth / 2

                MOXLabel { text: qsTr("Device") }
                MOXComboBox {
                    id: profileCombo
                    objectName: "drovi_deviceProfile"
                    Layout.fillWidth: true
                    enabled: !controller.busy
                    model: [qsTr("Corvane / Corvane Air"), qsTr("DroneCAN GPS / RTK")]
                    onActivated: controller.clearPreview()
                }
                MOXLabel { text: qsTr("CAN port") }
                MOXComboBox {
                    id: portCombo
                    objectName: "drovi_devicePort"
                    Layout.fillWidth: true
                    enabled: !controller.busy
                    model: ["CAN 1", "CAN 2", "CAN 3"]
                    onActivated: controller.clearPreview()
                }
                MOXLabel { text: qsTr("Protocol driver") }
                MOXComboBox {
                    id: driverCombo
                    objectName: "drovi_deviceDriver"
                    Layout.fillWidth: true
                    enabled: !controller.busy
                    model: ["1", "2", "3"]
                    onActivated: controller.clearPreview()
                }
                MOXLabel { text: profileCombo.currentIndex === 0 ? qsTr("Battery monitor") : qsTr("GPS receiver") }
                MOXComboBox {
                    id: instanceCombo
                    objectName: "drovi_deviceInstance"
                    Layout.fillWidth: true
                    enabled: !controller.busy
                    model: ["1", "2"]
                    onActivated: controller.clearPreview()
                }
            }

            MOXLabel {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: qsTr("A protocol driver can serve several CAN ports. Its protocol change affects every port assigned to it. Each parameter is checked, written and read back before the next one.")
            }

            RowLayout {
                spacing: ScreenTools.defaultFontPixelWidth

                MOXButton {
                    objectName: "drovi_devicePreview"
                    text: qsTr("Preview parameters")
                    enabled: controller.available && !controller.busy
                    onClicked: controller.preview(profileCombo.currentIndex, portCombo.currentIndex + 1,
                                                  driverCombo.currentIndex + 1, instanceCombo.currentIndex + 1)
                }
                MOXButton {
                    objectName: "drovi_deviceApply"
                    text: qsTr("Apply preset")
                    enabled: controller.canApply
                    onClicked: controller.apply(controller.generation)
                }
                MOXButton {
                    objectName: "drovi_deviceStop"
                    text: qsTr("Stop")
                    enabled: controller.busy
                    onClicked: controller.stop()
                }
            }

            MOXLabel {
                objectName: "drovi_deviceStatus"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: controller.message !== "" ? controller.message
                                                : qsTr("Connect a disarmed aircraft and wait for its parameters, then prepare a preview.")
            }
            MOXLabel {
                objectName: "drovi_devicePlanAircraft"
                Layout.fillWidth: true
                visible: controller.rows.length > 0
                font.bold: true
                text: qsTr("Preview and results for aircraft %1").arg(controller.planAircraft)
            }

            MOXLayoutRepeater {
                model: controller.rows
                delegate: MOXGroupBox {
                    id: rowBox
                    required property var modelData
                    required property int index
                    objectName: "drovi_deviceRow_" + index
                    Layout.fillWidth: true
                    heading: modelData.name

                    MOXLabel {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: qsTr("Preview value %1   →   Target %2   ·   Readback %3")
                              .arg(page._shown(rowBox.modelData.before)).arg(rowBox.modelData.target).arg(page._shown(rowBox.modelData.observed))
                    }
                    MOXLabel {
                        objectName: "drovi_deviceRowStatus_" + rowBox.index
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: rowBox.modelData.status
                    }
                }
            }

            MOXLabel {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: qsTr("These presets configure flight-controller interface parameters. DroneCAN module cell-count and antenna parameters use the module's device-node configuration. Follow any restart notice after writes complete.")
            }
        }
    }
}
