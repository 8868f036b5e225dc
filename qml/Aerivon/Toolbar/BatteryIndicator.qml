import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import "Battery.js" as Battery

// The vehicle's batteries: an icon per shown battery coloured by charge, with the percentage
// and/or the voltage. With several batteries only the lowest is shown while the settings ask
// for that. A click opens the details of every battery.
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

    // Plain readings of every battery, refreshed a little after the last change.
    property var _readings: []
    readonly property var _shown: Battery.shownBatteries(_readings, _displayMode, _consolidate)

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
        _readings = readings
    }

    Timer {
        id: readTimer
        interval: 50
        onTriggered: control._read()
    }
    // Battery values change many times a second; the icons follow at most every 50 ms.
    Timer {
        interval: 1000
        running: control.showIndicator
        repeat: true
        triggeredOnStart: true
        onTriggered: readTimer.restart()
    }
    on_BatteryModelChanged: _read()
    Connections {
        target: control._batteryModel
        ignoreUnknownSignals: true
        function onCountChanged() { control._read() }
    }

    Repeater {
        model: control._shown

        delegate: RowLayout {
            required property int modelData
            readonly property var reading: control._readings[modelData]
            spacing: 0

            MOXColoredImage {
                Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 1.8
                Layout.preferredWidth: Layout.preferredHeight * 0.7
                source: "/qmlimages/Battery.svg"
                color: batteryPalette[Battery.colorName(reading, control._threshold1, control._threshold2)]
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

    TapHandler {
        onTapped: mainWindow.showIndicatorDrawer(batteryPage, control)
    }

    Component {
        id: batteryPage

        ColumnLayout {
            spacing: ScreenTools.defaultFontPixelHeight / 2
            Repeater {
                model: control._readings
                delegate: GridLayout {
                    required property var modelData
                    columns: 2
                    columnSpacing: ScreenTools.defaultFontPixelWidth * 2
                    MOXLabel {
                        Layout.columnSpan: 2
                        font.bold: true
                        text: qsTr("Battery %1").arg(control._readings.length === 1 ? qsTr("Status") : modelData.id)
                    }
                    MOXLabel { text: qsTr("Charge State"); visible: Battery.chargeStateText(modelData.chargeState) !== "" }
                    MOXLabel { text: Battery.chargeStateText(modelData.chargeState); visible: text !== "" }
                    MOXLabel { text: qsTr("Remaining") }
                    MOXLabel { text: isFinite(modelData.percent) ? Battery.percentText(modelData) : "--" }
                    MOXLabel { text: qsTr("Voltage") }
                    MOXLabel { text: Battery.voltageText(modelData) }
                }
            }
            // The autopilot family's own battery settings (failsafe levels and actions).
            Loader {
                objectName: "batteryFirmwarePage"
                Layout.fillWidth: true
                readonly property var _page: control.activeVehicle ? control.activeVehicle.expandedToolbarIndicatorSource("Battery") : undefined
                active: !!_page && String(_page) !== ""
                source: active ? _page : ""
            }
        }
    }
}
