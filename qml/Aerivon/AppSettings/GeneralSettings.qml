import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// General preferences: language, palette, voice, scale, save path; vehicle preferences; units.
SettingsPage {
    id: page

    objectName: "settingsPage_General"
    translationContext: "General.SettingsUI.json"

    readonly property var _app: Aerivon.settingsManager.appSettings
    readonly property var _units: Aerivon.settingsManager.unitsSettings
    readonly property bool _advanced: Aerivon.corePlugin ? Aerivon.corePlugin.showAdvancedUI : false

    SettingsSection {
        sectionIndex: 0
        sectionName: "General"
        condition: page.anyVisible([_app.qLocaleLanguage, _app.indoorPalette, _app.followTarget, _app.audioVolume,
                                     _app.androidDontSaveToSDCard, _app.uiScalePercent, _app.savePath, _app.clearSettingsNextBoot])

        SettingsComboRow { fact: _app.qLocaleLanguage }
        SettingsComboRow { fact: _app.indoorPalette }
        SettingsComboRow { fact: _app.followTarget; shown: page._advanced }

        // Voice volume: the enable box is "not muted"; switching on at zero volume restores 75.
        ColumnLayout {
            objectName: "settingsRow_audioVolume"
            Layout.fillWidth: true
            visible: _app.audioVolume.userVisible
            spacing: 0
            FactTextFieldSlider {
                id: volumeSlider
                objectName: "settingsSlider_audioVolume"
                Layout.fillWidth: true
                label: _app.audioVolume.label
                fact: _app.audioVolume
                showEnableCheckbox: true
                allowUsingMinMax: true
                enableCheckBoxChecked: !_app.audioMuted.rawValue
                onEnableCheckboxClicked: page.voiceEnableClicked(_app.audioMuted.rawValue === true)
            }
            // The test button sits under the slider box, beside the description, so that the
            // box keeps the row's whole width for its label, value and units.
            RowLayout {
                Layout.fillWidth: true
                SettingsDescription { text: _app.audioVolume.shortDescription }
                MOXButton {
                    objectName: "settingsButton_testAudio"
                    text: qsTr("Test")
                    enabled: !_app.audioMuted.rawValue && _app.audioVolume.rawValue > 0
                    onClicked: Aerivon.testAudioOutput()
                }
            }
        }

        SettingsCheckRow { fact: _app.androidDontSaveToSDCard; shown: ScreenTools.isMobile }
        ColumnLayout {
            objectName: "settingsRow_uiScalePercent"
            Layout.fillWidth: true
            visible: _app.uiScalePercent.userVisible
            spacing: 0
            LabelledFactIncrementer { fact: _app.uiScalePercent }
            SettingsDescription { text: _app.uiScalePercent.shortDescription }
        }
        LabelledFactBrowse {
            objectName: "settingsBrowse_savePath"
            Layout.fillWidth: true
            visible: _app.savePath.userVisible && !ScreenTools.isMobile
            label: _app.savePath.label
            fact: _app.savePath
        }
        SettingsCheckRow { fact: _app.clearSettingsNextBoot; shown: page._advanced }
    }

    SettingsSection {
        sectionIndex: 1
        sectionName: "Vehicle Preferences"
        condition: page._advanced && page.anyVisible([_app.preferredFirmwareClass, _app.preferredVehicleClass])
        SettingsComboRow { fact: _app.preferredFirmwareClass }
        SettingsComboRow { fact: _app.preferredVehicleClass }
    }

    SettingsSection {
        sectionIndex: 2
        sectionName: "Units"
        condition: _units.userVisible && page.anyVisible([_units.horizontalDistanceUnits, _units.verticalDistanceUnits, _units.areaUnits,
                                                           _units.speedUnits, _units.temperatureUnits, _units.coordinateFormat])
        SettingsComboRow { fact: _units.horizontalDistanceUnits }
        SettingsComboRow { fact: _units.verticalDistanceUnits }
        SettingsComboRow { fact: _units.areaUnits }
        SettingsComboRow { fact: _units.speedUnits }
        SettingsComboRow { fact: _units.temperatureUnits }
        SettingsComboRow { fact: _units.coordinateFormat }
    }

    // The voice enable box was clicked and is now `checked`.
    function voiceEnableClicked(checked) {
        if (checked && _app.audioVolume.rawValue <= 0) {
            _app.audioVolume.rawValue = 75
        }
        _app.audioMuted.rawValue = !checked
    }
}
