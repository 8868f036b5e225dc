import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Edits a copy of a link configuration (or a new one) with the form of its link type; Save hands
// it to the link manager, Cancel discards it. A form may refuse to save with a message
// (`validationError()`); the dialog then stays open and nothing is stored.
MOXPopupDialog {
    id: dialog

    objectName: "linkEditorDialog"
    title: storedConfig ? qsTr("Edit Link") : qsTr("Add New Link")
    buttons: Dialog.Save | Dialog.Cancel
    acceptButtonEnabled: nameField.text.trim() !== "" && formLoader.status === Loader.Ready

    property var editingConfig: null
    property var storedConfig: null
    property var linkManager: Aerivon.linkManager
    property string errorText: ""
    property bool _finished: false

    readonly property alias nameField: nameField
    readonly property alias typeCombo: typeCombo
    readonly property alias form: formLoader.item

    readonly property real firstColumnWidth: ScreenTools.defaultFontPixelWidth * 12
    readonly property real secondColumnWidth: ScreenTools.defaultFontPixelWidth * 30
    readonly property real rowSpacing: ScreenTools.defaultFontPixelHeight / 2
    readonly property real columnSpacing: ScreenTools.defaultFontPixelWidth / 2

    function formUrl(config) {
        if (!config) {
            return ""
        }
        const url = config.settingsURL
        return url.indexOf(":") >= 0 ? url : "qrc:/qml/Aerivon/AppSettings/" + url
    }

    function changeType(newType) {
        if (!editingConfig || newType === editingConfig.linkType) {
            return
        }
        const replacement = linkManager.createConfiguration(newType, nameField.text)
        if (!replacement) {
            errorText = qsTr("This link type is not available.")
            typeCombo.currentIndex = editingConfig.linkType
            return
        }
        const previous = editingConfig
        editingConfig = replacement
        linkManager.cancelConfigurationEditing(previous)
        errorText = ""
    }

    // Stores the link; false (dialog stays open) when the form refuses its input.
    function save() {
        if (!editingConfig || nameField.text.trim() === "") {
            errorText = qsTr("The link needs a name.")
            return false
        }
        const form = formLoader.item
        if (form && typeof form.validationError === "function") {
            const error = form.validationError()
            if (error !== "") {
                errorText = error
                return false
            }
        }
        if (form && typeof form.saveSettings === "function") {
            form.saveSettings()
        }
        editingConfig.name = nameField.text.trim()
        if (storedConfig) {
            linkManager.endConfigurationEditing(storedConfig, editingConfig)
        } else {
            editingConfig.dynamic = false
            linkManager.endCreateConfiguration(editingConfig)
        }
        _finished = true
        errorText = ""
        return true
    }

    function cancel() {
        if (!_finished && editingConfig) {
            _finished = true
            const config = editingConfig
            editingConfig = null
            linkManager.cancelConfigurationEditing(config)
        }
    }

    onAccepted: {
        if (!save()) {
            preventClose = true
        }
    }
    onRejected: cancel()
    Component.onDestruction: cancel()

    ColumnLayout {
        spacing: dialog.rowSpacing
        width: Math.max(implicitWidth, dialog.firstColumnWidth + dialog.secondColumnWidth)

        GridLayout {
            columns: 2
            rowSpacing: dialog.rowSpacing
            columnSpacing: dialog.columnSpacing

            MOXLabel { text: qsTr("Name"); Layout.preferredWidth: dialog.firstColumnWidth }
            MOXTextField {
                id: nameField
                objectName: "linkEditor_nameField"
                Layout.preferredWidth: dialog.secondColumnWidth
                placeholderText: qsTr("Enter name")
                text: dialog.editingConfig ? dialog.editingConfig.name : ""
                onTextChanged: dialog.errorText = ""
            }
        }

        MOXCheckBoxSlider {
            objectName: "linkEditor_autoConnect"
            Layout.fillWidth: true
            text: qsTr("Automatically Connect on Start")
            checked: dialog.editingConfig ? dialog.editingConfig.autoConnect : false
            onCheckedChanged: if (dialog.editingConfig) dialog.editingConfig.autoConnect = checked
        }
        MOXCheckBoxSlider {
            objectName: "linkEditor_highLatency"
            Layout.fillWidth: true
            text: qsTr("High Latency")
            checked: dialog.editingConfig ? dialog.editingConfig.highLatency : false
            onCheckedChanged: if (dialog.editingConfig) dialog.editingConfig.highLatency = checked
        }

        GridLayout {
            columns: 2
            rowSpacing: dialog.rowSpacing
            columnSpacing: dialog.columnSpacing

            MOXLabel { text: qsTr("Type"); Layout.preferredWidth: dialog.firstColumnWidth }
            MOXComboBox {
                id: typeCombo
                objectName: "linkEditor_typeCombo"
                Layout.preferredWidth: dialog.secondColumnWidth
                model: dialog.linkManager ? dialog.linkManager.linkTypeStrings : []
                enabled: !dialog.storedConfig
                Component.onCompleted: currentIndex = dialog.editingConfig ? dialog.editingConfig.linkType : 0
                onActivated: (index) => dialog.changeType(index)
            }
        }

        Loader {
            id: formLoader
            objectName: "linkEditor_formLoader"
            Layout.fillWidth: true
            asynchronous: true
            source: dialog.formUrl(dialog.editingConfig)
            onStatusChanged: {
                if (status === Loader.Error) {
                    console.warn("Failed to load link settings page:", source)
                }
            }
            onLoaded: {
                item.subEditConfig = Qt.binding(function() { return dialog.editingConfig })
                item.firstColumnWidth = dialog.firstColumnWidth
                item.secondColumnWidth = dialog.secondColumnWidth
                item.rowSpacing = dialog.rowSpacing
                item.columnSpacing = dialog.columnSpacing
            }
        }

        MOXLabel {
            objectName: "linkEditor_error"
            Layout.fillWidth: true
            Layout.maximumWidth: dialog.firstColumnWidth + dialog.secondColumnWidth
            visible: dialog.errorText !== ""
            text: dialog.errorText
            wrapMode: Text.WordWrap
            color: Aerivon.globalPalette.errorText
        }
    }
}
