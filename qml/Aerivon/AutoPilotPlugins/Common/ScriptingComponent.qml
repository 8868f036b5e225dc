import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The vehicle's Lua scripts ("/APM/scripts/") over MAVLink FTP: list, upload, download, delete,
// and the switch of onboard scripting.
SetupPage {
    id: scriptingPage

    objectName: "scriptingPage"
    pageComponent: pageContent

    Component {
        id: pageContent

        ColumnLayout {
            id: content

            width: scriptingPage.availableWidth
            spacing: ScreenTools.defaultFontPixelHeight

            readonly property var _component: typeof vehicleComponent !== "undefined" ? vehicleComponent : null
            readonly property var _scrEnable: controller.getParameterFact(-1, "SCR_ENABLE", false)
            readonly property bool _enabled: _scrEnable !== null && _scrEnable.rawValue != 0
            readonly property string _folder: "/APM/scripts/"
            readonly property string _saveFolder: Aerivon.settingsManager ? Aerivon.settingsManager.appSettings.missionSavePath : ""
            property string status: ftp.errorString
            property string selected: ""
            readonly property var scripts: _component ? _component.scriptNames(ftp.directoryEntries) : []

            function refresh() {
                if (_enabled && !ftp.busy) {
                    ftp.listDirectory(_folder)
                }
            }

            FactPanelController { id: controller }
            FTPController {
                id: ftp
                onUploadComplete: (remotePath, error) => {
                    content.status = error !== "" ? error : qsTr("Upload succeeded: %1").arg(remotePath)
                    if (error === "") content.refresh()
                }
                onDownloadComplete: (filePath, error) => content.status = error !== "" ? error : qsTr("Download succeeded: %1").arg(filePath)
                onDeleteComplete: (remotePath, error) => {
                    content.status = error !== "" ? error : qsTr("Delete succeeded: %1").arg(remotePath)
                    if (error === "") content.refresh()
                }
            }
            Connections {
                target: content._scrEnable
                function onRawValueChanged() {
                    if (content._enabled) {
                        content.refresh()
                    } else {
                        content.status = ""
                    }
                }
            }
            Component.onCompleted: refresh()

            MOXFileDialog {
                id: uploadDialog
                title: qsTr("Select Lua script to upload")
                folder: content._saveFolder
                nameFilters: [qsTr("Lua Scripts (*.lua)"), qsTr("All Files (*)")]
                onAcceptedForLoad: (file) => {
                    const name = content._component ? content._component.uploadName(file) : ""
                    if (name !== "" && !ftp.uploadFile(file, content._folder + name)) {
                        Aerivon.showMessageDialog(scriptingPage, qsTr("Lua Upload"), ftp.errorString !== "" ? ftp.errorString : qsTr("Upload failed"))
                    }
                }
            }
            MOXFileDialog {
                id: downloadDialog
                title: qsTr("Save Lua Script")
                selectFolder: true
                defaultSuffix: "lua"
                folder: content._saveFolder
                nameFilters: [qsTr("Lua Scripts (*.lua)"), qsTr("All Files (*)")]
                onAcceptedForLoad: (folderPath) => {
                    if (folderPath === "" || !content._component) {
                        return
                    }
                    if (!content._component.downloadScript(ftp, content.selected, folderPath)) {
                        Aerivon.showMessageDialog(scriptingPage, qsTr("Lua Download"), ftp.errorString !== "" ? ftp.errorString : qsTr("Download failed"))
                    }
                }
            }

            MOXCheckBoxSlider {
                objectName: "scripting_enable"
                enabled: content._scrEnable !== null
                checked: content._enabled
                text: qsTr("Enable Scripting")
                onClicked: if (content._scrEnable) content._scrEnable.rawValue = checked ? 1 : 0
            }

            // Two lines kept for the status whatever it says, so the buttons below stay where the
            // operator's pointer is as messages come and go; a longer one ends in an ellipsis and
            // shows whole in its tool tip.
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: twoLines.implicitHeight

                MOXLabel {
                    id: twoLines
                    visible: false
                    text: "X\nX"
                }
                MOXLabel {
                    id: statusLabel
                    objectName: "scripting_status"
                    width: parent.width
                    wrapMode: Text.Wrap  // a path without spaces breaks anywhere
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    text: content.status

                    HoverHandler { id: statusHover }
                    ToolTip.visible: statusHover.hovered && statusLabel.truncated
                    ToolTip.text: content.status
                }
            }

            Flow {
                Layout.fillWidth: true
                spacing: ScreenTools.defaultFontPixelWidth
                enabled: !ftp.busy && content._enabled

                MOXButton {
                    objectName: "scripting_upload"
                    text: qsTr("Upload")
                    iconSource: "/res/Upload.svg"
                    enabled: !ftp.busy
                    onClicked: uploadDialog.openForLoad()
                }
                Repeater {
                    model: content.scripts
                    // A checked script grows its download and delete icons on either side. Their
                    // room is kept while they are hidden: the script's button does not slide away
                    // from the pointer that checked it, and a second click does not land on them.
                    delegate: RowLayout {
                        id: scriptRow
                        required property string modelData
                        readonly property bool _checked: content.selected === modelData
                        MOXButton {
                            objectName: "scripting_download_" + scriptRow.modelData
                            iconSource: "/res/Download.svg"
                            opacity: scriptRow._checked ? 1 : 0
                            enabled: scriptRow._checked
                            Accessible.name: qsTr("Download")
                            ToolTip.visible: hovered
                            ToolTip.text: qsTr("Download %1").arg(scriptRow.modelData)
                            onClicked: {
                                downloadDialog.title = qsTr("Download %1").arg(scriptRow.modelData)
                                downloadDialog.openForLoad()
                            }
                        }
                        MOXButton {
                            objectName: "scripting_script_" + scriptRow.modelData
                            text: scriptRow.modelData
                            checkable: true
                            checked: scriptRow._checked
                            onClicked: content.selected = checked ? scriptRow.modelData : ""
                        }
                        MOXButton {
                            objectName: "scripting_delete_" + scriptRow.modelData
                            iconSource: "/res/TrashCan.svg"
                            opacity: scriptRow._checked ? 1 : 0
                            enabled: scriptRow._checked
                            Accessible.name: qsTr("Delete")
                            ToolTip.visible: hovered
                            ToolTip.text: qsTr("Delete %1").arg(scriptRow.modelData)
                            onClicked: deleteFactory.open({ scriptName: scriptRow.modelData })
                        }
                    }
                }
            }

            RowLayout {
                visible: ftp.busy
                Layout.fillWidth: true
                MOXButton { text: qsTr("Cancel Operation"); onClicked: ftp.cancelActiveOperation() }
                Item { Layout.fillWidth: true }
                MOXLabel { text: qsTr("Transferring... %1%").arg(Math.round(ftp.progress * 100)) }
            }

            MOXPopupDialogFactory {
                id: deleteFactory
                dialogComponent: Component {
                    MOXPopupDialog {
                        property string scriptName
                        title: qsTr("Delete Lua Script")
                        buttons: Dialog.Ok | Dialog.Cancel
                        onAccepted: {
                            if (!ftp.deleteFile(content._folder + scriptName)) {
                                Aerivon.showMessageDialog(scriptingPage, qsTr("Lua Delete"), ftp.errorString !== "" ? ftp.errorString : qsTr("Delete failed"))
                            }
                        }
                        MOXLabel { text: qsTr("Are you sure you want to delete the script \"%1\"? This action cannot be undone.").arg(scriptName) }
                    }
                }
            }

            Rectangle {
                visible: content._scrEnable === null
                Layout.fillWidth: true
                Layout.preferredHeight: scriptingPage.availableHeight
                color: Aerivon.globalPalette.window
                MOXLabel {
                    anchors.centerIn: parent
                    text: qsTr("Scripting is not supported by this version of firmware.")
                }
            }
        }
    }
}
