import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The active vehicle's files over MAVLink FTP: browse folders, download a file into a local
// folder, upload a local file into the current folder and delete a file.
Item {
    id: page

    objectName: "vehicleFiles"

    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2
    readonly property var _appSettings: Aerivon.settingsManager ? Aerivon.settingsManager.appSettings : null
    property string path: "/"
    property string status: ""

    function _join(name) {
        return (path.endsWith("/") ? path : path + "/") + name
    }

    function refresh() {
        if (!ftp.listDirectory(path)) {
            status = ftp.errorString
        }
    }

    function openFolder(name) {
        path = name === ".." ? (path.lastIndexOf("/") > 0 ? path.substring(0, path.lastIndexOf("/")) : "/") : _join(name)
        refresh()
    }

    FTPController {
        id: ftp
        onDownloadComplete: (filePath, error) => page.status = error === "" ? qsTr("Saved %1").arg(filePath) : error
        onUploadComplete: (remotePath, error) => { page.status = error === "" ? qsTr("Uploaded %1").arg(remotePath) : error; page.refresh() }
        onDeleteComplete: (remotePath, error) => { page.status = error === "" ? qsTr("Deleted %1").arg(remotePath) : error; page.refresh() }
        onErrorStringChanged: if (errorString !== "") page.status = errorString
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: page._margin

        RowLayout {
            Layout.fillWidth: true
            MOXLabel { text: qsTr("Folder:") }
            MOXLabel { objectName: "vehicleFiles_path"; text: page.path; Layout.fillWidth: true; elide: Text.ElideMiddle }
            MOXButton { text: qsTr("Up"); enabled: page.path !== "/" && !ftp.busy; onClicked: page.openFolder("..") }
            MOXButton { objectName: "vehicleFiles_refresh"; text: qsTr("Refresh"); enabled: !ftp.busy; onClicked: page.refresh() }
            MOXButton { text: qsTr("Upload..."); enabled: !ftp.busy; onClicked: uploadDialog.openForLoad() }
            MOXButton { text: qsTr("Cancel"); visible: ftp.busy; onClicked: ftp.cancelActiveOperation() }
        }

        ProgressBar {
            Layout.fillWidth: true
            visible: ftp.busy
            value: ftp.progress
        }

        MOXLabel {
            objectName: "vehicleFiles_status"
            Layout.fillWidth: true
            visible: text !== ""
            wrapMode: Text.WordWrap
            text: page.status
        }

        ListView {
            id: list
            objectName: "vehicleFiles_list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: ftp.directoryEntries
            spacing: 2

            delegate: RowLayout {
                width: list.width
                readonly property bool isFile: modelData.charAt(0) === "F"
                readonly property string entryName: modelData.substring(1).split("\t")[0]
                readonly property string entrySize: isFile && modelData.indexOf("\t") >= 0 ? modelData.split("\t")[1] : ""

                MOXLabel {
                    Layout.fillWidth: true
                    text: (isFile ? "" : "📁 ") + entryName
                    MouseArea {
                        anchors.fill: parent
                        enabled: !isFile && !ftp.busy
                        onClicked: page.openFolder(entryName)
                    }
                }
                MOXLabel { visible: isFile; text: entrySize }
                MOXButton {
                    visible: isFile
                    enabled: !ftp.busy
                    text: qsTr("Download")
                    onClicked: {
                        const folder = page._appSettings ? page._appSettings.savePath.rawValue : ""
                        if (!ftp.downloadFile(page._join(entryName), folder)) {
                            page.status = ftp.errorString
                        }
                    }
                }
                MOXButton {
                    visible: isFile
                    enabled: !ftp.busy
                    text: qsTr("Delete")
                    onClicked: if (!ftp.deleteFile(page._join(entryName))) page.status = ftp.errorString
                }
            }
        }
    }

    MOXFileDialog {
        id: uploadDialog
        title: qsTr("Upload File")
        folder: page._appSettings ? page._appSettings.savePath.rawValue : ""
        nameFilters: [qsTr("All Files (*)")]
        onAcceptedForLoad: (file) => {
            const name = file.substring(file.lastIndexOf("/") + 1)
            if (!ftp.uploadFile(file, page._join(name))) {
                page.status = ftp.errorString
            }
        }
    }

    Component.onCompleted: refresh()
}
