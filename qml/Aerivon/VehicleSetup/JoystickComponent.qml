import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls
import MOX.Joystick

// The joystick page: which joystick is active, whether it flies the active vehicle, what the
// device is, and its button assignments and settings.
SetupPage {
    id: page

    objectName: "joystickPage"
    pageName: qsTr("Joystick")
    pageDescription: qsTr("Configure axis calibration, button assignments, and input settings.")

    readonly property var _manager: Aerivon.joystickManager
    readonly property var _joystick: _manager ? _manager.activeJoystick : null
    // How the device is connected ("Wired", "Wireless", "Unknown"); empty for a device that cannot tell.
    readonly property string _connectionText: _joystick && _joystick.connectionState ? _joystick.connectionState() : ""
    // The last drift check's result; a new joystick has not been checked.
    property string _driftText: ""
    on_JoystickChanged: _driftText = ""

    // Axes that stand off centre while the sticks are left alone, with their share of full travel.
    function checkDrift() {
        const drifting = page._joystick.detectAxisDrift()
        if (drifting.length === 0) {
            page._driftText = qsTr("None at rest")
            return
        }
        // A plain joystick's axes are numbered from 1, as in the raw channel monitor; a gamepad's
        // carry SDL's names.
        const gamepad = page._joystick.isGamepad
        page._driftText = drifting.map(function(entry) {
            const name = gamepad ? entry.label : qsTr("Axis %1").arg(entry.axis + 1)
            return qsTr("%1 %2%").arg(name).arg(entry.percentage)
        }).join(", ")
    }

    readonly property var _managerSettings: Aerivon.settingsManager ? Aerivon.settingsManager.joystickManagerSettings : null
    // A custom build may fix the joystick and hide the choice.
    readonly property bool _selectionAllowed: !(Aerivon.corePlugin && Aerivon.corePlugin.options
                                                && Aerivon.corePlugin.options.allowJoystickSelection === false)
    readonly property bool _driftCheckable: _joystick !== null && typeof _joystick.detectAxisDrift === "function"
    readonly property bool _calibrated: _joystick !== null && _joystick.settings.calibrated.value === true

    function statusText(joystick) {
        if (!joystick) {
            return qsTr("No joystick detected")
        }
        if (joystick.axisCount === 0) {
            return qsTr("Buttons only")
        }
        if (!joystick.requiresCalibration) {
            return qsTr("Ready")
        }
        return joystick.settings.calibrated.value ? qsTr("Calibrated") : qsTr("Needs calibration")
    }

    // Once a calibration is stored: offer to fly the active vehicle with the joystick.
    function offerEnable() {
        if (!_manager || !_joystick || !_vehicle || _manager.activeJoystickEnabledForActiveVehicle) {
            return
        }
        const manager = _manager
        Aerivon.showMessageDialog(page, qsTr("Enable Joystick"), qsTr("%1 calibration is complete. Enable it now?").arg(_joystick.name),
                                  Dialog.Yes | Dialog.No, function() { manager.activeJoystickEnabledForActiveVehicle = true })
    }

    function hex4(value) {
        return ("0000" + value.toString(16).toUpperCase()).slice(-4)
    }

    pageComponent: Component {
        ColumnLayout {
            width: page.availableWidth
            spacing: ScreenTools.defaultFontPixelHeight / 2

            MOXLabel {
                objectName: "joystickPage_none"
                Layout.fillWidth: true
                visible: !page._joystick
                wrapMode: Text.WordWrap
                text: qsTr("No joysticks or gamepads detected.")
            }

            RowLayout {
                visible: page._joystick !== null
                spacing: ScreenTools.defaultFontPixelWidth * 2

                MOXComboBox {
                    id: joystickCombo
                    objectName: "joystickPage_selector"
                    sizeToContents: true
                    visible: page._managerSettings !== null && page._managerSettings.activeJoystickName.value !== ""
                             && page._selectionAllowed
                    model: {
                        const names = page._manager ? page._manager.availableJoystickNames.slice() : []
                        const active = page._managerSettings ? page._managerSettings.activeJoystickName.value : ""
                        if (active !== "" && names.indexOf(active) < 0) {
                            names.push(active)
                        }
                        return names
                    }
                    currentIndex: {
                        const active = page._managerSettings ? page._managerSettings.activeJoystickName.value : ""
                        const index = model.indexOf(active)
                        if (index < 0 && active !== "") {
                            console.warn("Internal error: Active joystick name not in combo")
                        }
                        return index
                    }
                    onActivated: (index) => page._managerSettings.activeJoystickName.value = textAt(index)
                }
                MOXCheckBox {
                    objectName: "joystickPage_enable"
                    text: qsTr("Enable")
                    enabled: page._calibrated && page._vehicle !== null
                    checked: page._manager ? page._manager.activeJoystickEnabledForActiveVehicle : false
                    onClicked: {
                        page._manager.activeJoystickEnabledForActiveVehicle = checked
                        checked = Qt.binding(function() { return page._manager ? page._manager.activeJoystickEnabledForActiveVehicle : false })
                    }
                }
                MOXLabel {
                    objectName: "joystickPage_calibrationState"
                    enabled: !page._calibrated
                    text: page._calibrated ? qsTr("Calibrated") : qsTr("Requires Calibration")
                }
            }

            MOXLabel {
                Layout.fillWidth: true
                visible: page._joystick !== null && !page._vehicle
                wrapMode: Text.WordWrap
                font.pointSize: ScreenTools.smallFontPointSize
                text: qsTr("Connect a vehicle to enable the joystick for it.")
            }

            GridLayout {
                objectName: "joystickPage_summary"
                columns: 2
                columnSpacing: ScreenTools.defaultFontPixelWidth * 2
                rowSpacing: 0

                MOXLabel { text: qsTr("Status") }
                MOXLabel { objectName: "joystickPage_status"; text: page.statusText(page._joystick) }
                MOXLabel { visible: page._joystick !== null; text: qsTr("Type") }
                MOXLabel {
                    visible: page._joystick !== null
                    text: page._joystick ? (page._joystick.isGamepad ? (page._joystick.gamepadType !== "" ? page._joystick.gamepadType : qsTr("Gamepad")) : qsTr("Joystick")) : ""
                }
                MOXLabel { visible: page._connectionText !== ""; text: qsTr("Connection") }
                MOXLabel { objectName: "joystickPage_connection"; visible: page._connectionText !== ""; text: page._connectionText }
                MOXLabel { visible: page._joystick !== null; text: qsTr("Inputs") }
                MOXLabel {
                    visible: page._joystick !== null
                    text: {
                        if (!page._joystick) {
                            return ""
                        }
                        const parts = []
                        if (page._joystick.axisCount > 0) parts.push(qsTr("%1 axes").arg(page._joystick.axisCount))
                        if (page._joystick.buttonCount > 0) parts.push(qsTr("%1 buttons").arg(page._joystick.buttonCount))
                        if (page._joystick.ballCount > 0) parts.push(qsTr("%1 balls").arg(page._joystick.ballCount))
                        if (page._joystick.touchpadCount() > 0) parts.push(qsTr("%1 touchpads").arg(page._joystick.touchpadCount()))
                        return parts.join(", ")
                    }
                }
                MOXLabel { visible: page._joystick !== null && page._joystick.batteryPercent >= 0; text: qsTr("Battery") }
                MOXLabel {
                    visible: page._joystick !== null && page._joystick.batteryPercent >= 0
                    color: page._joystick && page._joystick.batteryPercent < 20 ? Aerivon.globalPalette.colorRed : Aerivon.globalPalette.textPrimary
                    text: page._joystick ? (page._joystick.batteryPercent + "%" + (page._joystick.powerState !== "" ? " (" + page._joystick.powerState + ")" : "")) : ""
                }
                MOXLabel { visible: page._joystick !== null && page._joystick.vendorId > 0; text: qsTr("Device ID") }
                MOXLabel {
                    objectName: "joystickPage_deviceId"
                    visible: page._joystick !== null && page._joystick.vendorId > 0
                    text: page._joystick ? "0x" + page.hex4(page._joystick.vendorId) + ":0x" + page.hex4(page._joystick.productId) : ""
                }
                MOXLabel { visible: page._joystick !== null && page._joystick.isVirtual; text: qsTr("Virtual") }
                MOXLabel { visible: page._joystick !== null && page._joystick.isVirtual; text: qsTr("Yes") }
                MOXLabel { visible: page._driftCheckable; text: qsTr("Drift") }
                RowLayout {
                    visible: page._driftCheckable
                    spacing: ScreenTools.defaultFontPixelWidth
                    MOXButton {
                        objectName: "joystickPage_checkDrift"
                        text: qsTr("Check")
                        // The axes are read while the page polls the device (not while armed).
                        enabled: !(page._vehicle && page._vehicle.armed)
                        onClicked: page.checkDrift()
                    }
                    MOXLabel {
                        objectName: "joystickPage_drift"
                        text: page._driftText !== "" ? page._driftText : qsTr("Leave the sticks at rest, then check")
                    }
                }
            }

            // The calibration view, made afresh for the active joystick each time the loader
            // activates (never while the vehicle is armed: the sticks are flying it).
            Loader {
                objectName: "joystickPage_calibrationLoader"
                Layout.fillWidth: true
                active: page._joystick !== null && !(page._vehicle && page._vehicle.armed)
                sourceComponent: Component {
                    Item {
                        implicitWidth: calibrationView.implicitWidth
                        implicitHeight: calibrationView.implicitHeight

                        JoystickConfigController {
                            id: controller
                            joystick: page._joystick
                            statusText: calibrationView.statusText
                            cancelButton: calibrationView.cancelButton
                            nextButton: calibrationView.nextButton
                            joystickMode: true
                            onCalibrationCompleted: page.offerEnable()
                        }

                        RemoteControlCalibration {
                            id: calibrationView
                            width: parent.width
                            controller: controller
                            useDeadband: page._joystick !== null && page._joystick.settings.useDeadband.value === true
                            additionalSetupComponent: Component {
                                MOXGroupBox {
                                    showDividers: false
                                    enabled: !controller.calibrating

                                    MOXGroupBoxTab {
                                        title: qsTr("Buttons")
                                        buttonObjectName: "joystickPage_buttonsTab"
                                        JoystickComponentButtons { joystick: page._joystick; Layout.fillWidth: true }
                                    }
                                    MOXGroupBoxTab {
                                        title: qsTr("Settings")
                                        buttonObjectName: "joystickPage_settingsTab"
                                        JoystickComponentSettings { joystick: page._joystick; Layout.fillWidth: true }
                                    }
                                }
                            }
                            additionalMonitorComponent: Component {
                                JoystickComponentButtonMonitor {
                                    width: ScreenTools.defaultFontPixelWidth * 40
                                    joystick: page._joystick
                                }
                            }
                            Component.onCompleted: controller.start()
                        }
                    }
                }
            }
        }
    }
}
