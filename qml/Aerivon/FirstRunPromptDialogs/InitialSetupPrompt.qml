import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls
import "UnitSystems.js" as UnitSystems

// The first-start prompt: the firmware and vehicle type the operator usually flies (they become
// the offline-editing vehicle) and the measurement units.
FirstRunPrompt {
    id: prompt
    objectName: "initialSetupPrompt"

    title: qsTr("Preferences")
    promptId: Aerivon.corePlugin ? Aerivon.corePlugin.initialSetupPromptId : 3

    readonly property var _appSettings: Aerivon.settingsManager ? Aerivon.settingsManager.appSettings : null
    readonly property var _units: Aerivon.settingsManager ? Aerivon.settingsManager.unitsSettings : null
    readonly property bool _showVehicle: Aerivon.corePlugin ? Aerivon.corePlugin.showInitialSetupVehiclePreferences : false
    readonly property bool _showUnits: Aerivon.corePlugin ? Aerivon.corePlugin.showInitialSetupMeasurementUnits : true
    // This program flies ArduPilot and PX4, each with several vehicle classes: both choices are
    // always offered while vehicle preferences are shown.
    readonly property bool _multipleFirmware: true
    readonly property bool _multipleVehicleClasses: true

    // Sets every shown unit to the chosen system and rebuilds the unit boxes.
    function chooseUnitSystem(useMetric) {
        UnitSystems.apply(_units, useMetric)
        unitRepeater.model = 0
        unitRepeater.model = prompt._unitRows
    }

    onAccepted: {
        if (!_appSettings) {
            return
        }
        const firmware = Number(_appSettings.preferredFirmwareClass.rawValue)
        const vehicle = Number(_appSettings.preferredVehicleClass.rawValue)
        if (firmware !== 0) {
            _appSettings.offlineEditingFirmwareClass.rawValue = firmware
        }
        if (vehicle !== 0) {
            _appSettings.offlineEditingVehicleClass.rawValue = vehicle
        }
    }

    readonly property var _unitRows: [
        { label: qsTr("Horizontal Distance"), name: "horizontalDistanceUnits" },
        { label: qsTr("Vertical Distance"), name: "verticalDistanceUnits" },
        { label: qsTr("Area"), name: "areaUnits" },
        { label: qsTr("Speed"), name: "speedUnits" },
        { label: qsTr("Temperature"), name: "temperatureUnits" }
    ]

    ColumnLayout {
        spacing: ScreenTools.defaultFontPixelHeight

        MOXGroupBox {
            objectName: "initialSetupVehiclePreferences"
            Layout.fillWidth: true
            visible: prompt._showVehicle
            heading: qsTr("Vehicle Preferences")
            headingDescription: qsTr("Select the firmware and vehicle type you typically use.")

            LabelledFactComboBox {
                Layout.fillWidth: true
                label: qsTr("Preferred Firmware")
                fact: prompt._appSettings ? prompt._appSettings.preferredFirmwareClass : null
                visible: prompt._multipleFirmware
                indexModel: false
            }
            LabelledFactComboBox {
                Layout.fillWidth: true
                label: qsTr("Preferred Vehicle")
                fact: prompt._appSettings ? prompt._appSettings.preferredVehicleClass : null
                visible: prompt._multipleVehicleClasses
                indexModel: false
            }
        }

        MOXGroupBox {
            objectName: "initialSetupMeasurementUnits"
            Layout.fillWidth: true
            visible: prompt._showUnits
            heading: qsTr("Measurement Units")
            headingDescription: qsTr("Choose the measurement units you want to use. You can also change it later in General Settings.")

            LabelledComboBox {
                objectName: "initialSetupUnitSystem"
                Layout.fillWidth: true
                label: qsTr("System of units")
                model: [qsTr("Metric System"), qsTr("Imperial System")]
                currentIndex: UnitSystems.isMetric(prompt._units) ? 0 : 1
                onActivated: function(index) { prompt.chooseUnitSystem(index === 0) }
            }
            Repeater {
                id: unitRepeater
                model: prompt._unitRows
                delegate: LabelledFactComboBox {
                    required property var modelData
                    Layout.fillWidth: true
                    label: modelData.label
                    fact: prompt._units ? prompt._units[modelData.name] : null
                    visible: fact !== null && fact.userVisible !== false
                    indexModel: false
                }
            }
        }
    }
}
