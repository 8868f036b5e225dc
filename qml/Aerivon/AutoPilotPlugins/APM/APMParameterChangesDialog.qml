import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The changes of a fetched parameter file, for the user to confirm before anything is written:
// each parameter with its current and new value; values the parameter does not accept are listed
// as refused and are not written.
MOXPopupDialog {
    id: dialog

    required property var controller

    objectName: "apmParameterChangesDialog"
    title: qsTr("Apply Parameter File")
    buttons: Dialog.Cancel | Dialog.Ok
    onAccepted: controller.applyParameterChanges()
    onRejected: controller.discardParameterChanges()

    readonly property var _changes: controller.pendingChanges
    readonly property int _refused: _changes.filter(change => change.error !== "").length

    ColumnLayout {
        MOXLabel {
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 60
            wrapMode: Text.WordWrap
            text: qsTr("The file changes %1 parameters. Check them and press Ok to write them to the vehicle.").arg(dialog._changes.length - dialog._refused)
                  + (dialog._refused > 0 ? qsTr(" %1 lines with values the parameter does not accept are not written.").arg(dialog._refused) : "")
        }
        GridLayout {
            columns: 4
            columnSpacing: ScreenTools.defaultFontPixelWidth * 2
            MOXLabel { text: qsTr("Parameter"); font.bold: true }
            MOXLabel { text: qsTr("Current"); font.bold: true }
            MOXLabel { text: qsTr("New"); font.bold: true }
            MOXLabel { text: ""; font.bold: true }
            MOXLayoutRepeater {
                model: dialog._changes
                delegate: MOXLabel {
                    required property var modelData
                    required property int index
                    Layout.row: index + 1
                    Layout.column: 0
                    text: modelData.name
                }
            }
            MOXLayoutRepeater {
                model: dialog._changes
                delegate: MOXLabel { required property var modelData; required property int index; Layout.row: index + 1; Layout.column: 1; text: modelData.currentValue }
            }
            MOXLayoutRepeater {
                model: dialog._changes
                delegate: MOXLabel {
                    required property var modelData
                    required property int index
                    Layout.row: index + 1
                    Layout.column: 2
                    text: modelData.newValue
                    color: modelData.error !== "" ? Aerivon.globalPalette.errorText : (modelData.newValue !== modelData.currentValue ? Aerivon.globalPalette.accent : Aerivon.globalPalette.textPrimary)
                }
            }
            MOXLayoutRepeater {
                model: dialog._changes
                delegate: MOXLabel {
                    required property var modelData
                    required property int index
                    Layout.row: index + 1
                    Layout.column: 3
                    color: Aerivon.globalPalette.errorText
                    text: modelData.error !== "" ? qsTr("refused: %1").arg(modelData.error) : ""
                }
            }
        }
    }
}
