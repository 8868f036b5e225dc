import QtQuick
import QtTest
import MOX
import Aerivon
import Aerivon.Controls
import Aerivon.FirstRunPromptDialogs

// The initial setup prompt: the system of units sets every shown unit at once, accepting carries
// the preferred firmware and vehicle into offline editing, and closing records the prompt as shown.
Item {
    id: harness
    width: 1000
    height: 900

    QtObject {
        id: globals
        property int validationErrorCount: 0
        property string navigationBlockedReason: ""
    }

    Component {
        id: promptComponent
        InitialSetupPrompt { }
    }

    TestCase {
        name: "FirstRunPrompt"
        when: windowShown

        readonly property var units: Aerivon.settingsManager.unitsSettings
        readonly property var app: Aerivon.settingsManager.appSettings

        function _unitValues() {
            return [units.horizontalDistanceUnits.rawValue, units.verticalDistanceUnits.rawValue, units.areaUnits.rawValue,
                    units.speedUnits.rawValue, units.temperatureUnits.rawValue].map(Number)
        }

        function test_unitSystems_data() {
            return [
                { tag: "imperial", metric: false, values: [0, 0, 0, 0, 1] },
                { tag: "metric", metric: true, values: [1, 1, 1, 1, 0] },
            ]
        }

        function test_unitSystems(data) {
            const prompt = createTemporaryObject(promptComponent, harness)
            verify(prompt)
            prompt.chooseUnitSystem(data.metric)
            compare(_unitValues(), data.values)
        }

        function test_acceptCarriesPreferences_data() {
            return [
                { tag: "ArduPilot rover", firmware: 3, vehicle: 10, expectFirmware: 3, expectVehicle: 10 },
                { tag: "no preference keeps offline editing", firmware: 0, vehicle: 0, expectFirmware: -1, expectVehicle: -1 },
            ]
        }

        function test_acceptCarriesPreferences(data) {
            app.offlineEditingFirmwareClass.rawValue = 12
            app.offlineEditingVehicleClass.rawValue = 2
            app.preferredFirmwareClass.rawValue = data.firmware
            app.preferredVehicleClass.rawValue = data.vehicle
            const prompt = createTemporaryObject(promptComponent, harness)
            prompt.accepted()
            compare(Number(app.offlineEditingFirmwareClass.rawValue), data.expectFirmware < 0 ? 12 : data.expectFirmware)
            compare(Number(app.offlineEditingVehicleClass.rawValue), data.expectVehicle < 0 ? 2 : data.expectVehicle)
        }

        // The operator picks a system of units with the pointer and answers with Return: the list
        // keeps the focus, and Return still presses Ok.
        function test_returnTakesOkAfterAListChoice() {
            units.horizontalDistanceUnits.rawValue = 1
            const prompt = createTemporaryObject(promptComponent, harness)
            let accepts = 0
            prompt.accepted.connect(() => ++accepts)
            prompt.destroyOnClose = false
            prompt.open()
            tryCompare(prompt, "opened", true)
            const content = findChild(prompt.contentItem, "popupDialog_content")
            tryVerify(() => content.height >= content.contentHeight)
            const combo = findChild(prompt.contentItem, "initialSetupUnitSystem").comboBox
            mouseClick(combo)
            tryCompare(combo.popup, "opened", true)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tryCompare(combo.popup, "visible", false)
            verify(combo.activeFocus)
            compare(Number(units.horizontalDistanceUnits.rawValue), 0)
            compare(accepts, 0)
            keyClick(Qt.Key_Return)
            compare(accepts, 1)
            tryCompare(prompt, "visible", false)
        }

        function test_closingMarksShown() {
            app.firstRunPromptIdsShown.rawValue = ""
            verify(Aerivon.corePlugin.firstRunPromptsToShow().indexOf(3) >= 0)
            const prompt = createTemporaryObject(promptComponent, harness)
            prompt.open()
            tryCompare(prompt, "visible", true)
            prompt.close()
            tryVerify(() => String(app.firstRunPromptIdsShown.rawValue).split(",").indexOf("3") >= 0)
            compare(Aerivon.corePlugin.firstRunPromptsToShow().indexOf(3), -1)
        }
    }
}
