import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX

// The one file chooser: the station's own file and folder chooser on a desktop (each opening a
// fresh one that starts in `folder`), or touch-friendly pickers when the core plugin asks for the
// mobile file dialog.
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

    // The desktop chooser of the current opening, if one is open.
    property var _picker: null

    function _openPicker(mode) {
        _closePicker()
        _picker = desktopPickerFactory.open({ mode: mode, folder: folder, nameFilters: nameFilters,
                                              defaultSuffix: defaultSuffix, title: title })
    }

    function _closePicker() {
        if (_picker) {
            const picker = _picker
            _picker = null
            picker.close()
        }
    }

    function openForLoad() {
        _openForLoad = true
        if (_useMobilePicker && folder !== "") {
            mobileFileOpenDialogFactory.open()
        } else {
            _openPicker(selectFolder ? "folder" : "open")
        }
    }

    function openForSave() {
        _openForLoad = false
        if (_useMobilePicker && folder !== "") {
            mobileFileSaveDialogFactory.open()
        } else {
            _openPicker("save")
        }
    }

    function close() {
        _closePicker()
    }

    onNameFiltersChanged: _updateExtensions()
    Component.onCompleted: _updateExtensions()
    Component.onDestruction: _closePicker()

    MOXPopupDialogFactory {
        id: desktopPickerFactory
        dialogComponent: desktopPickerComponent
    }

    Component {
        id: desktopPickerComponent

        MOXFilePickerDialog {
            id: desktopPicker
            objectName: "moxFileDialog_picker"
            onChosen: (path) => {
                if (control._picker === desktopPicker) {
                    control._picker = null
                }
                if (mode === "save") {
                    control.acceptedForSave(path)
                } else {
                    control.acceptedForLoad(path)
                }
            }
            onCancelled: {
                if (control._picker === desktopPicker) {
                    control._picker = null
                }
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
                MOXLayoutRepeater {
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
                MOXLayoutRepeater {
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
