import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The active vehicle's files over MAVLink FTP: browse folders, download a file into a local
// folder, upload a local file into the current folder and delete a file. A downloaded archive
// (or any local one) can be looked into and extracted next to it.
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

    // A listing the operator asks for clears what an earlier one reported; one that follows an
    // upload or a delete keeps that operation's message.
    function refresh(keepStatus) {
        if (!keepStatus) {
            status = ""
        }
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
        onUploadComplete: (remotePath, error) => { page.status = error === "" ? qsTr("Uploaded %1").arg(remotePath) : error; page.refresh(true) }
        onDeleteComplete: (remotePath, error) => { page.status = error === "" ? qsTr("Deleted %1").arg(remotePath) : error; page.refresh(true) }
        onErrorStringChanged: if (errorString !== "") page.status = errorString
        onExtractionComplete: (outputDir, error) => page.status = error === "" ? qsTr("Extracted into %1").arg(outputDir) : error
    }

    function browseArchive(path) {
        if (ftp.browseArchive(path)) {
            page.archivePath = path
        } else {
            page.status = ftp.errorString
        }
    }

    function extractArchive(path) {
        if (ftp.extractArchive(path)) {
            page.status = qsTr("Extracting %1").arg(path)
        } else {
            page.status = ftp.errorString
        }
    }

    property string archivePath: ""

    ColumnLayout {
        anchors.fill: parent
        spacing: page._margin

        RowLayout {
            Layout.fillWidth: true
            MOXLabel { text: qsTr("Folder:") }
            MOXLabel { objectName: "vehicleFiles_path"; text: page.path; Layout.fillWidth: true; elide: Text.ElideMiddle }
            // Left of the others, which keep their places when it comes and goes (it takes its
            // room from the folder's name).
            MOXButton { text: qsTr("Cancel"); visible: ftp.busy; onClicked: ftp.cancelActiveOperation() }
            MOXButton { text: qsTr("Up"); enabled: page.path !== "/" && !ftp.busy; onClicked: page.openFolder("..") }
            MOXButton { objectName: "vehicleFiles_refresh"; text: qsTr("Refresh"); enabled: !ftp.busy; onClicked: page.refresh() }
            MOXButton { text: qsTr("Upload..."); enabled: !ftp.busy; onClicked: uploadDialog.openForLoad() }
            MOXButton { objectName: "vehicleFiles_openArchive"; text: qsTr("Open Archive..."); onClicked: archiveDialog.openForLoad() }
        }

        // The rows below never move while the operator points at them or presses one of their
        // buttons: the bar's place is kept while no transfer runs, and whatever comes and goes
        // with a download, an archive or a message sits under the list, each new part taking its
        // room from the list and not from the parts below it.
        Item {
            Layout.fillWidth: true
            implicitHeight: transferBar.implicitHeight

            // A listing or a delete has no size to count against: the bar shows the wait instead.
            MOXProgressBar {
                id: transferBar
                objectName: "vehicleFiles_progress"
                width: parent.width
                visible: ftp.busy
                indeterminate: ftp.listInProgress || ftp.deleteInProgress
                value: ftp.progress
            }
        }

        ListView {
            id: list
            objectName: "vehicleFiles_list"
            // No highlight: the default one would be animated after the current row at every layout.
            highlightFollowsCurrentItem: false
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
                    // Folders end in "/" (no glyph of a font the system may lack).
                    text: isFile ? entryName : entryName + "/"
                    font.bold: !isFile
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

        RowLayout {
            Layout.fillWidth: true
            visible: ftp.extracting
            MOXLabel { text: qsTr("Extracting") }
            MOXProgressBar {
                objectName: "vehicleFiles_extractionProgress"
                Layout.fillWidth: true
                value: ftp.extractionProgress
            }
            MOXButton {
                objectName: "vehicleFiles_cancelExtraction"
                text: qsTr("Cancel")
                onClicked: ftp.cancelExtraction()
            }
        }

        // The entries of the archive being looked into.
        ColumnLayout {
            objectName: "vehicleFiles_archive"
            Layout.fillWidth: true
            visible: page.archivePath !== ""
            spacing: 2

            RowLayout {
                Layout.fillWidth: true
                MOXLabel {
                    Layout.fillWidth: true
                    elide: Text.ElideMiddle
                    font.bold: true
                    text: qsTr("%1: %2 files, %3").arg(page.archivePath.substring(page.archivePath.lastIndexOf("/") + 1))
                                                .arg(ftp.archiveModel.fileCount).arg(ftp.archiveModel.formatSize(ftp.archiveModel.totalSize))
                }
                MOXButton {
                    text: qsTr("Extract")
                    enabled: !ftp.extracting
                    onClicked: page.extractArchive(page.archivePath)
                }
                MOXButton {
                    objectName: "vehicleFiles_closeArchive"
                    text: qsTr("Close")
                    onClicked: page.archivePath = ""
                }
            }
            ListView {
                id: archiveList
                objectName: "vehicleFiles_archiveList"
                // No highlight: the default one would be animated after the current row at every layout.
                highlightFollowsCurrentItem: false
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(contentHeight, ScreenTools.defaultFontPixelHeight * 8)
                clip: true
                model: ftp.archiveModel
                delegate: RowLayout {
                    required property string name
                    required property string formattedSize
                    required property bool isDirectory
                    width: archiveList.width
                    MOXLabel { Layout.fillWidth: true; elide: Text.ElideMiddle; text: name; font.bold: isDirectory }
                    MOXLabel { visible: !isDirectory; text: formattedSize }
                }
            }
        }

        // The last download, when it is an archive.
        RowLayout {
            objectName: "vehicleFiles_downloadedArchive"
            Layout.fillWidth: true
            visible: ftp.lastDownloadIsArchive && ftp.lastDownloadFile !== ""
            MOXLabel {
                Layout.fillWidth: true
                elide: Text.ElideMiddle
                text: qsTr("Archive downloaded: %1").arg(ftp.lastDownloadFile)
            }
            MOXButton {
                objectName: "vehicleFiles_browseArchive"
                text: qsTr("Browse")
                onClicked: page.browseArchive(ftp.lastDownloadFile)
            }
            MOXButton {
                objectName: "vehicleFiles_extractArchive"
                text: qsTr("Extract")
                enabled: !ftp.extracting
                onClicked: page.extractArchive(ftp.lastDownloadFile)
            }
        }

        // The last operation's outcome, on one line at the foot of the page.
        MOXLabel {
            objectName: "vehicleFiles_status"
            Layout.fillWidth: true
            elide: Text.ElideMiddle
            text: page.status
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

    MOXFileDialog {
        id: archiveDialog
        title: qsTr("Open Archive")
        folder: page._appSettings ? page._appSettings.savePath.rawValue : ""
        nameFilters: [qsTr("Archives (*.zip *.tar *.tar.gz *.tgz *.tar.xz *.tar.zst *.tar.bz2 *.7z)"), qsTr("All Files (*)")]
        onAcceptedForLoad: (file) => page.browseArchive(file)
    }

    Component.onCompleted: refresh()
}
