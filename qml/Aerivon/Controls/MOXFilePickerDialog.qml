import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX

// The station's own file chooser on a desktop: walks folders, lists the files of the chosen name
// filter and answers with a full path.
//  - "open": a file is taken by a click and Open, by a double-click, or by a typed name;
//  - "save": a typed name (relative to the folder shown, or absolute) or a clicked file; the
//    filter's extension is added when the name has none of it; an existing file is replaced only
//    after a second Save;
//  - "folder": the folder selected in the list, or the one shown.
MOXPopupDialog {
    id: picker

    property string mode: "open"
    property string folder
    property var nameFilters: []
    property string defaultSuffix: ""

    signal chosen(string path)
    signal cancelled()

    readonly property bool _forSave: mode === "save"
    readonly property bool _forFolder: mode === "folder"
    property string _currentFolder: _startFolder(folder)
    property string _selectedName: ""
    property bool _selectedIsFolder: false
    property string _problem: ""
    property string _overwritePath: ""
    property var _folders: []
    property var _files: []
    readonly property real _rowHeight: Math.round(ScreenTools.defaultFontPixelHeight * 1.6)
    // Wide enough for the longest file type beside its label (the dialog widens for it rather
    // than cutting it), within the window.
    readonly property real _filterRowWidth: filterCombo.visible ? filterLabel.implicitWidth + ScreenTools.defaultFontPixelWidth + filterCombo.implicitWidth : 0
    readonly property real _contentWidth: Math.min(Math.max(ScreenTools.defaultFontPixelWidth * 64, Math.ceil(_filterRowWidth)),
                                                   maxContentAvailableWidth - ScreenTools.defaultFontPixelWidth * 2)

    buttons: Dialog.Cancel | (_forSave ? Dialog.Save : Dialog.Open)
    acceptButtonEnabled: _forFolder || nameField.text.trim() !== ""

    // The patterns of a filter: the text in its trailing parentheses, split at spaces.
    function patternsOf(filter) {
        const text = String(filter)
        const match = text.match(/\(([^()]*)\)\s*$/)
        return (match ? match[1] : text).split(" ").filter(pattern => pattern !== "")
    }

    function _currentPatterns() {
        if (nameFilters.length === 0) {
            return ["*"]
        }
        const index = Math.max(0, Math.min(filterCombo.currentIndex, nameFilters.length - 1))
        return patternsOf(nameFilters[index])
    }

    // Where an opening starts: the folder given, the folder of a file given, else the home folder.
    function _startFolder(path) {
        if (MOXFileDialogController.folderExists(path)) {
            return MOXFileDialogController.resolvedPath("", path)
        }
        const parent = MOXFileDialogController.parentFolder(path)
        if (path !== "" && MOXFileDialogController.folderExists(parent)) {
            return MOXFileDialogController.resolvedPath("", parent)
        }
        return MOXFileDialogController.resolvedPath("", "~")
    }

    function _refresh() {
        _folders = MOXFileDialogController.getFolders(_currentFolder)
        _files = _forFolder ? [] : MOXFileDialogController.getFiles(_currentFolder, _currentPatterns())
    }

    function enterFolder(path) {
        _currentFolder = path
        _selectedName = ""
        _selectedIsFolder = false
        _problem = ""
        _overwritePath = ""
        _refresh()
    }

    function selectEntry(name, isFolder) {
        _selectedName = name
        _selectedIsFolder = isFolder
        if (!isFolder && !_forFolder) {
            nameField.text = name
        }
    }

    function _joined(name) {
        return MOXFileDialogController.resolvedPath(_currentFolder, name)
    }

    // The file a save writes: the typed name resolved, with the filter's extension when it has none.
    function saveTarget(typedName) {
        const path = MOXFileDialogController.resolvedPath(_currentFolder, typedName)
        if (path === "") {
            return ""
        }
        const directory = MOXFileDialogController.parentFolder(path)
        const name = path.substring(path.lastIndexOf("/") + 1)
        const extensions = _currentPatterns().filter(pattern => pattern.startsWith("*.") && pattern !== "*.*")
        let file = extensions.length > 0 ? MOXFileDialogController.fullyQualifiedFilename(directory, name, extensions)
                                         : directory + "/" + name
        if (extensions.length === 0 && defaultSuffix !== "" && name.indexOf(".") < 0) {
            file += "." + defaultSuffix
        }
        return MOXFileDialogController.resolvedPath("", file)
    }

    function _acceptChoice() {
        _problem = ""
        if (_forFolder) {
            return _selectedIsFolder && _selectedName !== "" ? _joined(_selectedName) : _currentFolder
        }
        const typed = nameField.text.trim()
        if (typed === "") {
            return ""
        }
        const typedPath = _joined(typed)
        if (MOXFileDialogController.folderExists(typedPath)) {
            nameField.text = ""
            enterFolder(typedPath)
            return ""
        }
        if (!_forSave) {
            if (MOXFileDialogController.fileExists(typedPath)) {
                return typedPath
            }
            _problem = qsTr("The file %1 does not exist.").arg(typed)
            return ""
        }
        const target = saveTarget(typed)
        const targetFolder = MOXFileDialogController.parentFolder(target)
        if (!MOXFileDialogController.folderExists(targetFolder)) {
            _problem = qsTr("The folder %1 does not exist.").arg(targetFolder)
            return ""
        }
        if (MOXFileDialogController.folderExists(target)) {
            _problem = qsTr("%1 is a folder.").arg(target)
            return ""
        }
        if (MOXFileDialogController.fileExists(target) && _overwritePath !== target) {
            _overwritePath = target
            _problem = qsTr("The file %1 exists. Click Save again to replace it.").arg(target.substring(target.lastIndexOf("/") + 1))
            return ""
        }
        return target
    }

    onAccepted: {
        const path = _acceptChoice()
        if (path === "") {
            preventClose = true
            return
        }
        chosen(path)
    }
    onRejected: cancelled()
    Component.onCompleted: _refresh()

    ColumnLayout {
        width: picker._contentWidth
        spacing: ScreenTools.defaultFontPixelHeight / 2

        RowLayout {
            Layout.fillWidth: true
            spacing: ScreenTools.defaultFontPixelWidth

            MOXButton {
                objectName: "filePicker_up"
                text: qsTr("Up")
                enabled: picker.parentFolderOfCurrent !== picker._currentFolder
                onClicked: picker.enterFolder(MOXFileDialogController.parentFolder(picker._currentFolder))
            }
            MOXTextField {
                id: folderField
                objectName: "filePicker_folder"
                Layout.fillWidth: true
                text: picker._currentFolder
                Keys.onReturnPressed: goThere()
                Keys.onEnterPressed: goThere()
                function goThere() {
                    const path = MOXFileDialogController.resolvedPath(picker._currentFolder, text)
                    if (MOXFileDialogController.folderExists(path)) {
                        picker.enterFolder(path)
                    } else {
                        picker._problem = qsTr("The folder %1 does not exist.").arg(text)
                    }
                    text = Qt.binding(() => picker._currentFolder)
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(picker._rowHeight * 4,
                                             Math.min(picker._rowHeight * 12, picker.maxContentAvailableHeight - picker._rowHeight * 6))
            color: "transparent"
            border.color: Aerivon.globalPalette.borderSubtle
            border.width: 1

            ListView {
                id: entryList
                objectName: "filePicker_entries"
                // No highlight: the default one would be animated after the current row at every layout.
                highlightFollowsCurrentItem: false
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: picker._folders.map(name => ({ name: name, isFolder: true }))
                       .concat(picker._files.map(name => ({ name: name, isFolder: false })))
                ScrollBar.vertical: ScrollBar { policy: entryList.contentHeight > entryList.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

                delegate: Rectangle {
                    required property var modelData
                    readonly property bool selected: modelData.name === picker._selectedName && modelData.isFolder === picker._selectedIsFolder
                    objectName: "filePicker_entry_" + modelData.name
                    width: entryList.width - (entryList.ScrollBar.vertical.visible ? entryList.ScrollBar.vertical.width : 0)
                    height: picker._rowHeight
                    color: selected ? Aerivon.globalPalette.accent : "transparent"

                    MOXLabel {
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.leftMargin: ScreenTools.defaultFontPixelWidth
                        anchors.rightMargin: ScreenTools.defaultFontPixelWidth
                        elide: Text.ElideMiddle
                        text: modelData.isFolder ? modelData.name + "/" : modelData.name
                        font.bold: modelData.isFolder
                        color: parent.selected ? Aerivon.globalPalette.accentText : Aerivon.globalPalette.textPrimary
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: picker.selectEntry(modelData.name, modelData.isFolder)
                        onDoubleClicked: {
                            if (modelData.isFolder) {
                                picker.enterFolder(picker._joined(modelData.name))
                            } else {
                                picker.selectEntry(modelData.name, false)
                                picker._accept()
                            }
                        }
                    }
                }
            }
            MOXLabel {
                anchors.centerIn: parent
                visible: entryList.count === 0
                text: picker._forFolder ? qsTr("No folders") : qsTr("No files")
            }
        }

        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: ScreenTools.defaultFontPixelWidth
            rowSpacing: ScreenTools.defaultFontPixelHeight / 2

            MOXLabel {
                visible: !picker._forFolder
                text: qsTr("File name:")
            }
            MOXTextField {
                id: nameField
                objectName: "filePicker_name"
                visible: !picker._forFolder
                Layout.fillWidth: true
                focus: !picker._forFolder
                onTextChanged: {
                    picker._overwritePath = ""
                    picker._problem = ""
                }
                // Taken here so that one Return is one answer.
                Keys.onReturnPressed: picker._accept()
                Keys.onEnterPressed: picker._accept()
            }
            MOXLabel {
                id: filterLabel
                visible: filterCombo.visible
                text: qsTr("Files of type:")
            }
            MOXComboBox {
                id: filterCombo
                objectName: "filePicker_filter"
                visible: !picker._forFolder && picker.nameFilters.length > 1
                Layout.fillWidth: true
                // Measured on its longest entry: the dialog widens for it (see _contentWidth).
                sizeToContents: true
                model: picker.nameFilters
                onCurrentIndexChanged: picker._refresh()
            }
        }

        MOXLabel {
            objectName: "filePicker_problem"
            Layout.fillWidth: true
            visible: picker._problem !== ""
            wrapMode: Text.WordWrap
            color: Aerivon.globalPalette.warningText
            text: picker._problem
        }
    }

    readonly property string parentFolderOfCurrent: MOXFileDialogController.parentFolder(_currentFolder)
}
