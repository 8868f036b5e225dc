import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import MOX

// The one file chooser: the platform's file or folder dialog, or touch-friendly pickers when the
// core plugin asks for the mobile file dialog.
Item {
    id: control

    property string folder
    property var nameFilters: []
    property string title
    property bool selectFolder: false
    property string defaultSuffix: ""

    property bool _openForLoad: true
    property var _extensions: []
    property string _mobileShortPath: ScreenTools.isMobile ? MOXFileDialogController.fullFolderPathToShortMobilePath(folder) : ""
    property bool _importPending: false
    readonly property bool _useMobilePicker: Aerivon.corePlugin !== null && Aerivon.corePlugin.options.useMobileFileDialog
    // What Qt shows for a file or a folder dialog where the platform has no dialog of its own.
    // It is checked before each opening: Qt's dialog crashes when its implementation did not load.
    property string _fileDialogImplementation: "qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/qml/FileDialog.qml"
    property string _folderDialogImplementation: "qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/qml/FolderDialog.qml"

    signal acceptedForLoad(string file)
    signal acceptedForSave(string file)
    signal rejected()
    signal fileImportedNotify()

    visible: false

    // The patterns of the name filters: the text in each filter's trailing parentheses, split at
    // spaces; "*" and "*.*" are left out for the touch pickers, which list real extensions only.
    function extensionsFromFilters(filters, mobilePicker) {
        const result = []
        for (let i = 0; i < filters.length; i++) {
            const filter = String(filters[i])
            const match = filter.match(/\(([^()]*)\)\s*$/)
            const patterns = (match ? match[1] : filter).split(" ")
            for (let j = 0; j < patterns.length; j++) {
                const pattern = patterns[j]
                if (pattern === "") {
                    continue
                }
                if (mobilePicker && (pattern === "*" || pattern === "*.*")) {
                    continue
                }
                result.push(pattern)
            }
        }
        return result
    }

    function _updateExtensions() {
        _extensions = extensionsFromFilters(nameFilters, _useMobilePicker)
    }

    // False, with a message to the user and `rejected`, when the dialog cannot be shown.
    function _implementationUsable(folderDialog) {
        const problem = MOXFileDialogController.componentProblem(folderDialog ? _folderDialogImplementation : _fileDialogImplementation)
        if (problem === "") {
            return true
        }
        console.warn("MOXFileDialog: the dialog cannot be shown:", problem)
        Aerivon.showMessageDialog(control, title !== "" ? title : qsTr("File Dialog"),
                                  qsTr("The file dialog cannot be shown because a part of it is not installed:\n%1").arg(problem))
        rejected()
        return false
    }

    // Each opening gets a dialog of its own, so that nothing of an earlier one (the folder the
    // user went to, a typed name) carries over: every opening starts in `folder`.
    property var _nativeDialog: null

    function _openNative(component, properties) {
        _closeNative()
        _nativeDialog = component.createObject(control, properties)
        _nativeDialog.open()
    }

    function _closeNative() {
        if (_nativeDialog) {
            const dialog = _nativeDialog
            _nativeDialog = null
            dialog.close()
            dialog.destroy()
        }
    }

    function _finishNative(dialog) {
        if (_nativeDialog === dialog) {
            _nativeDialog = null
        }
        dialog.destroy()
    }

    function openForLoad() {
        _openForLoad = true
        if (_useMobilePicker && folder !== "") {
            mobileFileOpenDialogFactory.open()
        } else if (selectFolder) {
            if (_implementationUsable(true)) {
                _openNative(folderDialogComponent, { currentFolder: MOXFileDialogController.localFileToUrl(folder) })
            }
        } else if (_implementationUsable(false)) {
            _openNative(fileDialogComponent, { fileMode: FileDialog.OpenFile, currentFolder: MOXFileDialogController.localFileToUrl(folder) })
        }
    }

    function openForSave() {
        _openForLoad = false
        if (_useMobilePicker && folder !== "") {
            mobileFileSaveDialogFactory.open()
        } else if (_implementationUsable(false)) {
            _openNative(fileDialogComponent, { fileMode: FileDialog.SaveFile, currentFolder: MOXFileDialogController.localFileToUrl(folder) })
        }
    }

    function close() {
        _closeNative()
    }

    onNameFiltersChanged: _updateExtensions()
    Component.onCompleted: _updateExtensions()
    Component.onDestruction: _closeNative()

    Component {
        id: fileDialogComponent

        FileDialog {
            id: fileDialog
            objectName: "moxFileDialog_file"
            title: control.title
            nameFilters: control.nameFilters
            defaultSuffix: control.defaultSuffix
            onAccepted: {
                const file = MOXFileDialogController.urlToLocalFile(selectedFile)
                const forLoad = fileMode === FileDialog.OpenFile
                control._finishNative(fileDialog)
                if (forLoad) {
                    control.acceptedForLoad(file)
                } else {
                    control.acceptedForSave(file)
                }
            }
            onRejected: {
                control._finishNative(fileDialog)
                control.rejected()
            }
        }
    }

    Component {
        id: folderDialogComponent

        FolderDialog {
            id: folderDialog
            objectName: "moxFileDialog_folder"
            title: control.title
            onAccepted: {
                const folder = MOXFileDialogController.urlToLocalFile(selectedFolder)
                control._finishNative(folderDialog)
                control.acceptedForLoad(folder)
            }
            onRejected: {
                control._finishNative(folderDialog)
                control.rejected()
            }
        }
    }

    Connections {
        target: control._importPending ? MOXFileDialogController : null
        function onFileImported(filePath) {
            control._importPending = false
            control.fileImportedNotify()
        }
        function onImportFailed(errorMessage) {
            control._importPending = false
            Aerivon.showMessageDialog(control, qsTr("Import"), errorMessage)
        }
    }

    MOXPopupDialogFactory {
        id: mobileFileOpenDialogFactory
        dialogComponent: mobileFileOpenDialogComponent
    }
    MOXPopupDialogFactory {
        id: mobileFileSaveDialogFactory
        dialogComponent: mobileFileSaveDialogComponent
    }

    Component {
        id: mobileFileOpenDialogComponent

        MOXPopupDialog {
            id: openDialog
            title: control.title
            buttons: Dialog.Cancel

            property var _files: MOXFileDialogController.getFiles(control.folder, control._extensions)
            function _refresh() { _files = MOXFileDialogController.getFiles(control.folder, control._extensions) }

            Connections {
                target: control
                function onFileImportedNotify() { openDialog._refresh() }
            }

            ColumnLayout {
                width: ScreenTools.defaultFontPixelWidth * 40
                spacing: ScreenTools.defaultFontPixelHeight / 2

                MOXLabel { text: qsTr("Path: %1").arg(control._mobileShortPath) }
                Repeater {
                    model: openDialog._files
                    FileButton {
                        Layout.fillWidth: true
                        text: modelData
                        highlight: openMenu.visible
                        onClicked: {
                            openDialog.close()
                            control.acceptedForLoad(MOXFileDialogController.fullyQualifiedFilename(control.folder, modelData))
                        }
                        onHamburgerClicked: openMenu.popup()
                        MOXMenu {
                            id: openMenu
                            MOXMenuItem {
                                text: qsTr("Delete")
                                onTriggered: {
                                    MOXFileDialogController.deleteFile(MOXFileDialogController.fullyQualifiedFilename(control.folder, modelData))
                                    openDialog._refresh()
                                }
                            }
                        }
                    }
                }
                MOXLabel { text: qsTr("No files"); visible: openDialog._files.length === 0 }
                MOXButton {
                    text: qsTr("Import")
                    visible: ScreenTools.isAndroid
                    onClicked: {
                        control._importPending = true
                        MOXFileDialogController.importFromNativePicker()
                    }
                }
            }
        }
    }

    Component {
        id: mobileFileSaveDialogComponent

        MOXPopupDialog {
            id: saveDialog
            title: control.title
            buttons: Dialog.Cancel | Dialog.Ok

            property var _files: MOXFileDialogController.getFiles(control.folder, control._extensions)
            function _refresh() { _files = MOXFileDialogController.getFiles(control.folder, control._extensions) }

            onAccepted: {
                const name = fileNameField.text
                if (name === "") {
                    preventClose = true
                    return
                }
                const fullPath = MOXFileDialogController.fullyQualifiedFilename(control.folder, name, control._extensions)
                if (!existsWarning.visible && MOXFileDialogController.fileExists(fullPath)) {
                    existsWarning.visible = true
                    preventClose = true
                    return
                }
                control.acceptedForSave(fullPath)
            }

            ColumnLayout {
                width: ScreenTools.defaultFontPixelWidth * 40
                spacing: ScreenTools.defaultFontPixelHeight / 2

                MOXLabel { text: qsTr("New file name:") }
                MOXTextField {
                    id: fileNameField
                    objectName: "fileDialog_saveName"
                    Layout.fillWidth: true
                    onTextChanged: existsWarning.visible = false
                }
                MOXLabel {
                    id: existsWarning
                    objectName: "fileDialog_existsWarning"
                    Layout.fillWidth: true
                    visible: false
                    wrapMode: Text.WordWrap
                    color: Aerivon.globalPalette.warningText
                    text: qsTr("The file %1 exists. Click Save again to replace it.").arg(fileNameField.text)
                }
                SectionHeader { Layout.fillWidth: true; text: qsTr("Save to existing file:") }
                Repeater {
                    model: saveDialog._files
                    FileButton {
                        Layout.fillWidth: true
                        text: modelData
                        highlight: saveMenu.visible
                        onClicked: {
                            saveDialog.close()
                            control.acceptedForSave(MOXFileDialogController.fullyQualifiedFilename(control.folder, modelData))
                        }
                        onHamburgerClicked: saveMenu.popup()
                        MOXMenu {
                            id: saveMenu
                            MOXMenuItem {
                                text: qsTr("Delete")
                                onTriggered: {
                                    MOXFileDialogController.deleteFile(MOXFileDialogController.fullyQualifiedFilename(control.folder, modelData))
                                    saveDialog._refresh()
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
