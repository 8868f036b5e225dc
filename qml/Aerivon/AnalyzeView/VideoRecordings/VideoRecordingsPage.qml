import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtMultimedia

import MOX
import Aerivon
import Aerivon.AnalyzeView
import Aerivon.Controls

// Plays the recorded videos, newest first, with the telemetry of each recording's subtitle file
// drawn over the picture, and deletes the recordings no longer wanted.
AnalyzePage {
    id: recordingsPage
    objectName: "videoRecordingsPage"
    pageDescription: qsTr("Play the videos Aerivon recorded, with the telemetry recorded alongside them.")
    allowPopout: false

    readonly property real _margin: ScreenTools.defaultFontPixelWidth
    readonly property int _seekStepMs: 5000
    readonly property var _speeds: [0.5, 1, 2]

    // The selected recording's path; empty for none.
    property string selectedPath: ""
    // The selected recording's entry of the list, looked up again whenever the list changes.
    property var selectedRecording: null

    VideoRecordingList {
        id: recordingList
        objectName: "videoRecordingList"
        onRecordingsChanged: recordingsPage._lookUpSelection()
    }

    SubtitleTrack {
        id: subtitleTrack
        objectName: "videoRecordingsSubtitles"
        source: recordingsPage.selectedRecording ? recordingsPage.selectedRecording.subtitles : ""
        position: player.position
    }

    MediaPlayer {
        id: player
        objectName: "videoRecordingsPlayer"
    }

    MOXPalette { id: pagePalette; colorGroupEnabled: true }

    function _findRecording(path) {
        if (path === "") {
            return null
        }
        const list = recordingList.recordings
        for (let i = 0; i < list.length; ++i) {
            if (list[i].path === path) {
                return list[i]
            }
        }
        return null
    }

    function _lookUpSelection() {
        const entry = _findRecording(selectedPath)
        if (!entry && selectedPath !== "") {
            select("")
            return
        }
        selectedRecording = entry
    }

    // Selects a recording by path and starts playing it; an empty path stops playback and
    // releases the file.
    function select(path) {
        const entry = _findRecording(path)
        const newPath = entry ? path : ""
        if (newPath === selectedPath) {
            selectedRecording = entry
            return
        }
        player.stop()
        player.source = ""
        selectedPath = newPath
        selectedRecording = entry
        if (entry) {
            player.source = entry.url
            player.play()
        }
    }

    function togglePlayback() {
        if (!selectedRecording) {
            return
        }
        if (player.playbackState === MediaPlayer.PlayingState) {
            player.pause()
        } else {
            player.play()
        }
    }

    function seekBy(deltaMs) {
        if (!selectedRecording || !player.seekable) {
            return
        }
        player.position = Math.max(0, Math.min(player.duration, player.position + deltaMs))
    }

    function sizeText(bytes) {
        const gib = 1024 * 1024 * 1024
        if (bytes >= gib) {
            return qsTr("%1 GB").arg((bytes / gib).toFixed(1))
        }
        return qsTr("%1 MB").arg((bytes / (1024 * 1024)).toFixed(1))
    }

    function timeText(ms) {
        const totalSeconds = Math.floor(Math.max(0, ms) / 1000)
        const seconds = totalSeconds % 60
        return Math.floor(totalSeconds / 60) + ":" + (seconds < 10 ? "0" : "") + seconds
    }

    function requestDelete() {
        const entry = selectedRecording
        if (!entry) {
            return
        }
        const path = entry.path
        Aerivon.showMessageDialog(recordingsPage, qsTr("Delete Recording"),
                                  qsTr("%1 and its telemetry will be deleted permanently. Is this really what you want?").arg(entry.name),
                                  Dialog.Yes | Dialog.No, function() { recordingsPage.deleteRecording(path) })
    }

    function deleteRecording(path) {
        // Release the file first: some platforms do not delete a file that is open.
        select("")
        if (recordingList.remove(path)) {
            return
        }
        if (recordingList.lastRemoveResult === VideoRecordingList.TelemetryNotDeleted) {
            Aerivon.showMessageDialog(recordingsPage, qsTr("Delete Recording"),
                                      qsTr("The recording was deleted, but its telemetry file could not be deleted."))
        } else {
            Aerivon.showMessageDialog(recordingsPage, qsTr("Delete Recording"), qsTr("The recording could not be deleted."))
        }
    }

    Component.onDestruction: player.stop()

    pageComponent: Component {
        Item {
            id: pageBody
            objectName: "videoRecordingsBody"
            width: recordingsPage.availableWidth
            height: recordingsPage.availableHeight
            focus: true

            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Space) {
                    recordingsPage.togglePlayback()
                    event.accepted = true
                } else if (event.key === Qt.Key_Left) {
                    recordingsPage.seekBy(-recordingsPage._seekStepMs)
                    event.accepted = true
                } else if (event.key === Qt.Key_Right) {
                    recordingsPage.seekBy(recordingsPage._seekStepMs)
                    event.accepted = true
                }
            }

            Component.onCompleted: forceActiveFocus()

            Rectangle {
                id: listFrame
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: ScreenTools.defaultFontPixelWidth * 32
                color: pagePalette.windowCard

                MOXListView {
                    id: recordingView
                    objectName: "videoRecordingsList"
                    anchors.fill: parent
                    anchors.margins: recordingsPage._margin / 2
                    model: recordingList.recordings
                    spacing: recordingsPage._margin / 2

                    delegate: Rectangle {
                        id: entryItem
                        required property var modelData
                        required property int index
                        readonly property bool selected: modelData.path === recordingsPage.selectedPath

                        objectName: "videoRecordingEntry_" + index
                        width: recordingView.width
                        height: entryColumn.implicitHeight + recordingsPage._margin
                        color: selected ? pagePalette.accent : "transparent"
                        radius: recordingsPage._margin / 2

                        Column {
                            id: entryColumn
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.margins: recordingsPage._margin / 2

                            MOXLabel {
                                objectName: "videoRecordingName"
                                width: parent.width
                                text: entryItem.modelData.name
                                textFormat: Text.PlainText
                                elide: Text.ElideMiddle
                                color: entryItem.selected ? pagePalette.accentText : pagePalette.textPrimary
                            }
                            MOXLabel {
                                objectName: "videoRecordingDetails"
                                width: parent.width
                                elide: Text.ElideRight
                                font.pointSize: ScreenTools.smallFontPointSize
                                color: entryItem.selected ? pagePalette.accentText : pagePalette.textPrimary
                                text: recordingsPage.sizeText(entryItem.modelData.size) + "  "
                                      + entryItem.modelData.modified.toLocaleString(Qt.locale(), Locale.ShortFormat)
                                      + (entryItem.modelData.growing ? "  " + qsTr("(being recorded)") : "")
                            }
                        }

                        MouseArea {
                            anchors.fill: parent
                            onClicked: {
                                recordingsPage.select(entryItem.modelData.path)
                                pageBody.forceActiveFocus()
                            }
                        }
                    }
                }

                MOXLabel {
                    objectName: "videoRecordingsEmpty"
                    anchors.fill: parent
                    anchors.margins: recordingsPage._margin
                    visible: recordingView.count === 0
                    text: qsTr("No recordings in %1").arg(recordingList.directory)
                    textFormat: Text.PlainText
                    // At the words, and inside the folder's path only where it is longer than the list.
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }

            ColumnLayout {
                anchors.left: listFrame.right
                anchors.leftMargin: recordingsPage._margin
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                spacing: recordingsPage._margin

                Rectangle {
                    id: videoFrame
                    objectName: "videoRecordingsVideo"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    color: "black"

                    VideoOutput {
                        id: videoOutput
                        objectName: "videoRecordingsOutput"
                        anchors.fill: parent
                        Component.onCompleted: player.videoOutput = videoOutput
                    }

                    SubtitleOverlay {
                        objectName: "videoRecordingsOverlay"
                        track: subtitleTrack
                        x: videoOutput.contentRect.x
                        y: videoOutput.contentRect.y
                        width: videoOutput.contentRect.width
                        height: videoOutput.contentRect.height
                        visible: recordingsPage.selectedRecording !== null && telemetryBox.visible && telemetryBox.checked
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            recordingsPage.togglePlayback()
                            pageBody.forceActiveFocus()
                        }
                    }

                    MOXLabel {
                        objectName: "videoRecordingsHint"
                        anchors.centerIn: parent
                        visible: recordingsPage.selectedRecording === null
                        text: qsTr("Select a recording to play it")
                        color: "white"
                    }

                    MOXLabel {
                        objectName: "videoRecordingsError"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.margins: recordingsPage._margin
                        visible: recordingsPage.selectedRecording !== null && player.error !== MediaPlayer.NoError
                        text: player.errorString
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        color: "white"
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: recordingsPage._margin
                    enabled: recordingsPage.selectedRecording !== null

                    MOXButton {
                        objectName: "videoRecordingsPlay"
                        text: player.playbackState === MediaPlayer.PlayingState && player.error === MediaPlayer.NoError ? qsTr("Pause") : qsTr("Play")
                        onClicked: recordingsPage.togglePlayback()
                    }

                    MOXSlider {
                        id: seekBar
                        objectName: "videoRecordingsSeek"
                        Layout.fillWidth: true
                        from: 0
                        to: Math.max(1, player.duration)
                        stepSize: recordingsPage._seekStepMs
                        enabled: player.seekable
                        onMoved: player.position = value

                        Binding on value {
                            when: !seekBar.pressed
                            value: player.position
                        }
                    }

                    MOXLabel {
                        objectName: "videoRecordingsTime"
                        text: recordingsPage.timeText(player.position) + " / " + recordingsPage.timeText(player.duration)
                    }

                    MOXComboBox {
                        objectName: "videoRecordingsSpeed"
                        model: ["0.5x", "1x", "2x"]
                        currentIndex: 1
                        sizeToContents: true
                        onActivated: (index) => { player.playbackRate = recordingsPage._speeds[index] }
                    }

                    MOXCheckBox {
                        id: telemetryBox
                        objectName: "videoRecordingsTelemetry"
                        text: qsTr("Telemetry")
                        checked: true
                        visible: recordingsPage.selectedRecording !== null && String(recordingsPage.selectedRecording.subtitles) !== ""
                    }

                    MOXButton {
                        objectName: "videoRecordingsDelete"
                        text: qsTr("Delete")
                        enabled: recordingsPage.selectedRecording !== null && !recordingsPage.selectedRecording.growing
                        onClicked: recordingsPage.requestDelete()
                    }
                }
            }
        }
    }
}
