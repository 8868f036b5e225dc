import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The vehicle's flight mode. A click opens a drawer with one button per mode of the vehicle;
// activating one (held, while the settings ask for confirmation) sets that mode. Modes the
// operator hid are left out unless the list is being edited.
RowLayout {
    id: control

    property var activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _flightModeSettings: Aerivon.settingsManager ? Aerivon.settingsManager.flightModeSettings : null
    // The setting that keeps the hidden modes of this vehicle's firmware and class, or null.
    readonly property var hiddenModesFact: {
        if (!activeVehicle || !_flightModeSettings) {
            return null
        }
        const prefix = activeVehicle.px4Firmware ? "px4HiddenFlightModes" : (activeVehicle.apmFirmware ? "apmHiddenFlightModes" : "")
        if (prefix === "") {
            return null
        }
        const fact = _flightModeSettings[prefix + activeVehicle.vehicleClassInternalName()]
        return fact ? fact : null
    }
    readonly property var hiddenModes: hiddenModesFact && hiddenModesFact.rawValue ? String(hiddenModesFact.rawValue).split(",").filter((m) => m !== "") : []
    readonly property bool _requireConfirmation: _flightModeSettings ? _flightModeSettings.requireModeChangeConfirmation.rawValue === true : true
    readonly property string modeText: activeVehicle ? (activeVehicle.flightMode ? activeVehicle.flightMode : qsTr("Unknown")) : qsTr("N/A")

    spacing: ScreenTools.defaultFontPixelWidth / 2

    MOXPalette { id: modePalette }

    MOXColoredImage {
        Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 1.5
        Layout.preferredWidth: Layout.preferredHeight
        source: "/qmlimages/FlightModesComponentIcon.svg"
        color: modePalette.textPrimary
        sourceSize.height: height
    }

    MOXLabel {
        objectName: "flightModeIndicator_text"
        text: control.modeText
        font.pointSize: ScreenTools.largeFontPointSize
    }

    MOXLabel {
        visible: control.activeVehicle && control.activeVehicle.vtol
        text: control.activeVehicle && control.activeVehicle.vtolInFwdFlight ? qsTr("FW\nVTOL") : qsTr("MR\nVTOL")
        font.pointSize: ScreenTools.smallFontPointSize
    }

    // Takes the press for itself, so the map under the toolbar never sees the tap.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: mainWindow.showIndicatorDrawer(modePage, control)
    }

    // Stores the hidden list from the modes whose switch is off.
    function storeHiddenModes(list) {
        if (hiddenModesFact) {
            hiddenModesFact.rawValue = list.join(",")
        }
    }

    Component {
        id: modePage

        ColumnLayout {
            id: page
            objectName: "flightModePage"
            property bool expanded: false
            property bool editing: false
            readonly property bool _showExpand: true
            readonly property var vehicle: control.activeVehicle

            onExpandedChanged: if (!expanded) editing = false
            spacing: ScreenTools.defaultFontPixelHeight / 4

            // A VTOL in the air changes between hovering and forward flight.
            MOXDelayButton {
                objectName: "flightModeVtolTransitionButton"
                Layout.fillWidth: true
                visible: !!page.vehicle && page.vehicle.vtol === true && page.vehicle.airborne === true
                text: page.vehicle && page.vehicle.vtolInFwdFlight ? qsTr("Transition to Multi-Rotor") : qsTr("Transition to Fixed Wing")
                onActivated: {
                    page.vehicle.vtolInFwdFlight = !page.vehicle.vtolInFwdFlight
                    mainWindow.closeIndicatorDrawer()
                }
            }

            MOXLayoutRepeater {
                model: page.vehicle ? page.vehicle.flightModes : []

                delegate: RowLayout {
                    required property string modelData
                    readonly property bool hidden: control.hiddenModes.indexOf(modelData) >= 0
                    visible: page.editing || !hidden
                    Layout.fillWidth: true

                    MOXDelayButton {
                        objectName: "flightModeButton_" + parent.modelData
                        text: parent.modelData
                        delay: control._requireConfirmation && !page.editing ? defaultDelay : 0
                        Layout.fillWidth: true
                        onActivated: {
                            if (page.editing) {
                                modeSwitch.checked = !modeSwitch.checked
                                return
                            }
                            page.vehicle.flightMode = parent.modelData
                            mainWindow.closeIndicatorDrawer()
                        }
                    }

                    MOXCheckBoxSlider {
                        id: modeSwitch
                        objectName: "flightModeSwitch_" + parent.modelData
                        visible: page.editing
                        checked: !parent.hidden
                        onCheckedChanged: {
                            if (!page.editing) {
                                return
                            }
                            const name = parent.modelData
                            let list = control.hiddenModes.filter((m) => m !== name)
                            if (!checked) {
                                list.push(name)
                            }
                            control.storeHiddenModes(list)
                        }
                    }
                }
            }

            MOXLabel {
                text: qsTr("Some Modes Hidden")
                visible: control.hiddenModes.length > 0 && !page.editing
                font.pointSize: ScreenTools.smallFontPointSize
            }

            ColumnLayout {
                visible: page.expanded

                MOXCheckBoxSlider {
                    text: qsTr("Click and Hold to Confirm Mode Change")
                    checked: control._requireConfirmation
                    onClicked: if (control._flightModeSettings) control._flightModeSettings.requireModeChangeConfirmation.rawValue = checked
                }
                MOXCheckBoxSlider {
                    objectName: "flightModeEditSwitch"
                    text: qsTr("Edit Displayed Flight Modes")
                    enabled: control.hiddenModesFact !== null
                    checked: page.editing
                    onClicked: page.editing = checked
                }
                // The vehicle setup's flight modes page, once the vehicle has a setup plugin with one.
                RowLayout {
                    id: configureModes
                    readonly property int _knownFlightModesComponent: 1
                    readonly property var _setupPlugin: page.vehicle && page.vehicle.autopilotPlugin ? page.vehicle.autopilotPlugin : null
                    visible: !!_setupPlugin && _setupPlugin.knownVehicleComponentAvailable(_knownFlightModesComponent)
                             && !!Aerivon.corePlugin && Aerivon.corePlugin.showAdvancedUI
                    MOXLabel { Layout.fillWidth: true; text: qsTr("Flight Modes") }
                    MOXButton {
                        text: qsTr("Configure")
                        onClicked: {
                            mainWindow.showKnownVehicleComponentConfigPage(configureModes._knownFlightModesComponent)
                            mainWindow.closeIndicatorDrawer()
                        }
                    }
                }
                // The autopilot family's own settings beside the modes (return altitude, geofence).
                Loader {
                    objectName: "flightModeFirmwarePage"
                    Layout.fillWidth: true
                    readonly property var _page: page.vehicle ? page.vehicle.expandedToolbarIndicatorSource("FlightMode") : undefined
                    active: page.expanded && !!_page && String(_page) !== ""
                    source: active ? _page : ""
                }
            }
        }
    }
}
