import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The named presets of a pattern: apply, delete, and save the current settings under a new
// name (blank names and names with "/" are refused, by the item as well).
ColumnLayout {
    id: root

    required property var missionItem

    readonly property string _nameError: missionItem.presetNameError(presetName.text)

    spacing: ScreenTools.defaultFontPixelHeight / 4

    MOXLabel { text: qsTr("Presets") }
    MOXComboBox {
        id: presetCombo
        objectName: "patternPresets_combo"
        Layout.fillWidth: true
        model: root.missionItem.presetNames
    }
    RowLayout {
        MOXButton {
            text: qsTr("Apply Preset")
            enabled: presetCombo.currentIndex >= 0
            onClicked: root.missionItem.loadPreset(presetCombo.currentText)
        }
        MOXButton {
            text: confirmDelete ? qsTr("Delete '%1'?").arg(presetCombo.currentText) : qsTr("Delete Preset")
            property bool confirmDelete: false
            enabled: presetCombo.currentIndex >= 0
            onClicked: {
                if (confirmDelete) {
                    root.missionItem.deletePreset(presetCombo.currentText)
                }
                confirmDelete = !confirmDelete
            }
        }
    }
    MOXLabel { text: qsTr("Save the current settings as a named preset.") }
    MOXTextField {
        id: presetName
        objectName: "patternPresets_name"
        Layout.fillWidth: true
        placeholderText: qsTr("Enter preset name")
    }
    MOXLabel {
        Layout.fillWidth: true
        visible: presetName.text !== "" && root._nameError !== ""
        text: root._nameError
        wrapMode: Text.WordWrap
        color: Aerivon.globalPalette.warningText
    }
    MOXButton {
        text: qsTr("Save Settings As New Preset")
        enabled: root._nameError === ""
        onClicked: {
            root.missionItem.savePreset(presetName.text.trim())
            presetName.text = ""
        }
    }
}
