import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX

// The telemetry-log replay bar: choose a .tlog, play or pause it, pick the speed, move the
// playhead, and see where the replay is.
Rectangle {
    id: control

    implicitHeight: row.implicitHeight + ScreenTools.defaultFontPixelHeight / 2
    color: Aerivon.globalPalette ? Aerivon.globalPalette.toolbarBackground : "black"

    readonly property var _speeds: [0.1, 0.25, 0.5, 1, 2, 5, 10]
    readonly property var _app: Aerivon.settingsManager ? Aerivon.settingsManager.appSettings : null
    readonly property var _activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null

    // A replay needs the station to itself: with a vehicle connected it is refused before a file
    // is chosen.
    function loadTelemetryLog() {
        if (_activeVehicle) {
            Aerivon.showMessageDialog(control, qsTr("Log Replay"), qsTr("You must close all connections prior to replaying a log."))
            return
        }
        fileDialog.openForLoad()
    }

    // Ends the replay, lets its vehicle go and hides the bar.
    function closeReplay() {
        if (replay.link) {
            const link = replay.link
            replay.isPlaying = false
            replay.link = null
            Aerivon.linkManager.disconnectLink(link)
        }
        if (_activeVehicle) {
            _activeVehicle.closeVehicle()
        }
        if (Aerivon.settingsManager) {
            Aerivon.settingsManager.flyViewSettings.showLogReplayStatusBar.rawValue = false
        }
    }

    LogReplayLinkController {
        id: replay
    }

    MOXFileDialog {
        id: fileDialog
        objectName: "logReplay_fileDialog"
        title: qsTr("Select Telemetry Log")
        folder: control._app ? control._app.telemetrySavePath : ""
        nameFilters: [qsTr("Telemetry Logs (*.%1)").arg(Aerivon.telemetryFileExtension), qsTr("All Files (*)")]
        onAcceptedForLoad: (file) => {
            replay.link = Aerivon.linkManager.startLogReplay(file)
            if (replay.link) {
                replay.playbackSpeed = control._speeds[speedCombo.currentIndex]
            }
        }
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelHeight / 4
        spacing: ScreenTools.defaultFontPixelWidth

        MOXButton {
            objectName: "logReplay_loadButton"
            text: replay.link ? qsTr("Close") : qsTr("Load Telemetry Log")
            onClicked: replay.link ? control.closeReplay() : control.loadTelemetryLog()
        }
        MOXButton {
            objectName: "logReplay_playButton"
            enabled: replay.link !== null
            text: replay.isPlaying ? qsTr("Pause") : qsTr("Play")
            onClicked: replay.isPlaying = !replay.isPlaying
        }
        MOXComboBox {
            id: speedCombo
            objectName: "logReplay_speedCombo"
            model: control._speeds.map(speed => qsTr("%1x").arg(speed))
            currentIndex: 3
            onActivated: (index) => replay.playbackSpeed = control._speeds[index]
        }
        MOXLabel {
            objectName: "logReplay_playheadTime"
            text: replay.playheadTime
        }
        MOXSlider {
            id: slider
            objectName: "logReplay_slider"
            Layout.fillWidth: true
            enabled: replay.link !== null
            from: 0
            to: 100
            value: replay.percentComplete
            onMoved: replay.percentComplete = value
        }
        MOXLabel {
            objectName: "logReplay_totalTime"
            text: replay.totalTime
        }
    }
}
