import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls
import "Battery.js" as Battery

// The vehicle's batteries: an icon per shown battery coloured by charge, with the percentage
// and/or the voltage. With several batteries only the lowest is shown while the settings ask
// for that. A click opens the details of every battery; expanded, the page holds the display and
// colour settings and the autopilot's own battery failsafe settings.
RowLayout {
    id: control
    objectName: "toolbar_batteryIndicator"

    property var activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _batteryModel: activeVehicle && activeVehicle.batteries ? activeVehicle.batteries : null
    readonly property bool showIndicator: _batteryModel !== null && _batteryModel.count > 0
    readonly property var _settings: Aerivon.settingsManager ? Aerivon.settingsManager.batteryIndicatorSettings : null
    readonly property int _displayMode: _settings ? Number(_settings.valueDisplay.rawValue) : 0
    readonly property real _threshold1: _settings ? Number(_settings.threshold1.rawValue) : 80
    readonly property real _threshold2: _settings ? Number(_settings.threshold2.rawValue) : 60
    readonly property bool _consolidate: _settings ? _settings.consolidateMultipleBatteries.rawValue === true : true

    // Plain readings of every battery, refreshed a little after the last change (a new list only
    // when a reading differs).
    property var _readings: []
    // The indices of the shown batteries: a new list only when they differ, since a new model
    // makes the repeater build every icon and label again, where new readings only change texts.
    property var _shown: []

    function _updateShown() {
        const shown = Battery.shownBatteries(_readings, _displayMode, _consolidate)
        if (shown.length !== _shown.length || shown.some((index, i) => index !== _shown[i])) {
            _shown = shown
        }
    }
    on_ReadingsChanged: _updateShown()
    on_DisplayModeChanged: _updateShown()
    on_ConsolidateChanged: _updateShown()

    spacing: ScreenTools.defaultFontPixelWidth

    MOXPalette { id: batteryPalette }

    function _read() {
        const readings = []
        const count = _batteryModel ? _batteryModel.count : 0
        for (let i = 0; i < count; i++) {
            const group = _batteryModel.get(i)
            readings.push({
                id: group && group.id ? Number(group.id.rawValue) : i,
                percent: group ? Number(group.percentRemaining.rawValue) : NaN,
                voltage: group ? Number(group.voltage.rawValue) : NaN,
                chargeState: group ? Number(group.chargeState.rawValue) : 0
            })
        }
        if (JSON.stringify(readings) !== JSON.stringify(_readings)) {
            _readings = readings
        }
    }

    // Battery values change many times a second; the icons and texts follow once a second,
    // read on the tick itself.
    Timer {
        objectName: "batteryIndicator_readTick"
        interval: 1000
        running: control.showIndicator
        repeat: true
        triggeredOnStart: true
        onTriggered: control._read()
    }
    on_BatteryModelChanged: _read()
    Connections {
        target: control._batteryModel
        ignoreUnknownSignals: true
        function onCountChanged() { control._read() }
    }

    MOXLayoutRepeater {
        model: control._shown

        delegate: RowLayout {
            required property int modelData
            readonly property var reading: control._readings[modelData]
            readonly property var _icon: Battery.icon(reading, control._threshold1, control._threshold2)
            spacing: 0

            MOXColoredImage {
                objectName: "batteryIndicator_tintedIcon"
                visible: parent._icon.tinted
                Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 1.8
                Layout.preferredWidth: Layout.preferredHeight * 0.7
                source: parent._icon.source
                color: batteryPalette.textPrimary
                sourceSize.height: height
                fillMode: Image.PreserveAspectFit
            }
            Image {
                objectName: "batteryIndicator_icon"
                visible: !parent._icon.tinted
                Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 1.8
                Layout.preferredWidth: Layout.preferredHeight * 0.7
                source: parent._icon.source
                sourceSize.height: height
                fillMode: Image.PreserveAspectFit
            }

            ColumnLayout {
                spacing: 0
                MOXLabel {
                    objectName: "batteryIndicator_percent"
                    visible: control._displayMode !== 1
                    text: Battery.percentText(reading)
                    font.pointSize: control._displayMode === 2 ? ScreenTools.defaultFontPointSize : ScreenTools.mediumFontPointSize
                }
                MOXLabel {
                    objectName: "batteryIndicator_voltage"
                    visible: control._displayMode !== 0
                    text: Battery.voltageText(reading)
                    font.pointSize: control._displayMode === 2 ? ScreenTools.defaultFontPointSize : ScreenTools.mediumFontPointSize
                }
            }
        }
    }

    // Takes the press for itself, so the map under the toolbar never sees the tap.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: mainWindow.showIndicatorDrawer(batteryPage, control)
    }

    Component {
        id: batteryPage

        ToolIndicatorPage {
            objectName: "batteryIndicatorPage"
            showExpand: true
            contentComponent: batteryContent
            expandedComponent: batteryExpanded
        }
    }

    // Every battery of the vehicle with what it reports.
    Component {
        id: batteryContent

        // Of a fixed width: the group boxes take the width they are given.
        Item {
            implicitWidth: ScreenTools.defaultFontPixelWidth * 32
            implicitHeight: batteryColumn.implicitHeight

            ColumnLayout {
                id: batteryColumn
                width: parent.width
                spacing: ScreenTools.defaultFontPixelHeight / 2

                MOXLayoutRepeater {
                    model: control._batteryModel

                    delegate: MOXGroupBox {
                        id: batteryGroup
                        required property var object
                        required property int index
                        readonly property var battery: object
                        objectName: "batteryGroup_" + index
                        Layout.fillWidth: true
                        heading: qsTr("Battery %1").arg(control._batteryModel.count === 1 ? qsTr("Status") : battery.id.rawValue)

                        GridLayout {
                            columns: 2
                            columnSpacing: ScreenTools.defaultFontPixelWidth * 2
                            rowSpacing: 0

                            readonly property var b: batteryGroup.battery
                            readonly property string chargeText: Battery.chargeStateText(b.chargeState.rawValue)
                            readonly property string functionText: Battery.functionText(b.batteryFunction.rawValue)

                            MOXLabel { text: qsTr("Charge State"); visible: parent.chargeText !== "" }
                            MOXLabel { text: parent.chargeText; visible: text !== "" }
                            MOXLabel { text: qsTr("Remaining"); visible: isFinite(Number(parent.b.timeRemaining.rawValue)) }
                            MOXLabel { text: parent.b.timeRemainingStr.valueString; visible: isFinite(Number(parent.b.timeRemaining.rawValue)) }
                            MOXLabel { text: qsTr("Remaining"); visible: isFinite(Number(parent.b.percentRemaining.rawValue)) }
                            MOXLabel {
                                objectName: "batteryPage_percent"
                                text: parent.b.percentRemaining.valueString + parent.b.percentRemaining.units
                                visible: isFinite(Number(parent.b.percentRemaining.rawValue))
                            }
                            MOXLabel { text: qsTr("Voltage") }
                            MOXLabel { text: parent.b.voltage.valueString + " " + parent.b.voltage.units }
                            MOXLabel { text: qsTr("Consumed"); visible: isFinite(Number(parent.b.mahConsumed.rawValue)) }
                            MOXLabel { text: parent.b.mahConsumed.valueString + " " + parent.b.mahConsumed.units; visible: isFinite(Number(parent.b.mahConsumed.rawValue)) }
                            MOXLabel { text: qsTr("Temperature"); visible: isFinite(Number(parent.b.temperature.rawValue)) }
                            MOXLabel { text: parent.b.temperature.valueString + " " + parent.b.temperature.units; visible: isFinite(Number(parent.b.temperature.rawValue)) }
                            MOXLabel { text: qsTr("Function"); visible: parent.functionText !== "" }
                            MOXLabel { text: parent.functionText; visible: text !== "" }
                        }
                    }
                }
            }
        }
    }

    // How the indicator shows the batteries, the colours of the charge levels, the autopilot
    // family's own battery settings (failsafe levels and actions) and the power setup.
    Component {
        id: batteryExpanded

        // Of a fixed width, wide enough for the autopilot's failsafe rows beside their labels.
        Item {
            implicitWidth: ScreenTools.defaultFontPixelWidth * 56
            implicitHeight: expandedColumn.implicitHeight

            ColumnLayout {
                id: expandedColumn
                objectName: "batteryExpandedPage"
                width: parent.width
                spacing: ScreenTools.defaultFontPixelHeight / 2

                MOXGroupBox {
                    objectName: "batteryDisplayGroup"
                    Layout.fillWidth: true
                    heading: qsTr("Battery Display")

                    FactCheckBoxSlider {
                        objectName: "batteryDisplay_consolidate"
                        Layout.fillWidth: true
                        text: qsTr("Only show battery with lowest charge")
                        fact: control._settings ? control._settings.consolidateMultipleBatteries : null
                    }
                    LabelledFactComboBox {
                        objectName: "batteryDisplay_value"
                        Layout.fillWidth: true
                        label: qsTr("Value")
                        fact: control._settings ? control._settings.valueDisplay : null
                        indexModel: false
                    }
                }

                MOXGroupBox {
                    objectName: "batteryColoringGroup"
                    Layout.fillWidth: true
                    heading: qsTr("Coloring")

                    GridLayout {
                        columns: 5
                        columnSpacing: ScreenTools.defaultFontPixelWidth
                        rowSpacing: ScreenTools.defaultFontPixelHeight / 4

                        MOXLayoutRepeater {
                            model: ["/qmlimages/BatteryGreen.svg", "/qmlimages/BatteryYellowGreen.svg", "/qmlimages/BatteryYellow.svg",
                                    "/qmlimages/BatteryOrange.svg", "/qmlimages/BatteryCritical.svg"]
                            Image {
                                required property string modelData
                                Layout.alignment: Qt.AlignHCenter
                                Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 1.8
                                Layout.preferredWidth: Layout.preferredHeight * 0.7
                                source: modelData
                                sourceSize.height: height
                                fillMode: Image.PreserveAspectFit
                            }
                        }

                        MOXLabel { Layout.alignment: Qt.AlignHCenter; text: "100%" }
                        MOXTextField {
                            objectName: "batteryColoring_threshold1"
                            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 6
                            text: String(control._threshold1)
                            inputMethodHints: Qt.ImhDigitsOnly
                            validator: IntValidator { bottom: 0; top: 100 }
                            onEditingFinished: {
                                control._settings.setThreshold1(parseInt(text))
                                text = Qt.binding(() => String(control._threshold1))
                            }
                        }
                        MOXTextField {
                            objectName: "batteryColoring_threshold2"
                            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 6
                            text: String(control._threshold2)
                            inputMethodHints: Qt.ImhDigitsOnly
                            validator: IntValidator { bottom: 0; top: 100 }
                            onEditingFinished: {
                                control._settings.setThreshold2(parseInt(text))
                                text = Qt.binding(() => String(control._threshold2))
                            }
                        }
                        MOXLabel { Layout.alignment: Qt.AlignHCenter; text: qsTr("Low") }
                        MOXLabel { Layout.alignment: Qt.AlignHCenter; text: qsTr("Critical") }
                    }
                }

                // The autopilot family's own battery settings (failsafe levels and actions).
                Loader {
                    objectName: "batteryFirmwarePage"
                    Layout.fillWidth: true
                    Layout.preferredWidth: item ? item.implicitWidth : 0
                    readonly property var _page: control.activeVehicle ? control.activeVehicle.expandedToolbarIndicatorSource("Battery") : undefined
                    active: !!_page && String(_page) !== ""
                    source: active ? _page : ""
                }

                // The vehicle setup's power page, once the vehicle has a setup plugin with one.
                MOXGroupBox {
                    id: powerGroup
                    readonly property int _knownPowerComponent: 4
                    readonly property var _setupPlugin: control.activeVehicle && control.activeVehicle.autopilotPlugin ? control.activeVehicle.autopilotPlugin : null
                    Layout.fillWidth: true
                    visible: !!_setupPlugin && _setupPlugin.knownVehicleComponentAvailable(_knownPowerComponent)
                             && !!Aerivon.corePlugin && Aerivon.corePlugin.showAdvancedUI
                    heading: qsTr("Vehicle Power")
                    MOXButton {
                        text: qsTr("Configure")
                        onClicked: {
                            mainWindow.showKnownVehicleComponentConfigPage(powerGroup._knownPowerComponent)
                            mainWindow.closeIndicatorDrawer()
                        }
                    }
                }
            }
        }
    }
}
