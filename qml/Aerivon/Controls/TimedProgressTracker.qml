import QtQuick

// Counts down `timeoutSeconds`: `progress` runs from 0 to 1, `progressLabel` shows the seconds
// left with one decimal, and `timeout()` is emitted at the end unless `stop()` came first.
Item {
    id: control

    property real timeoutSeconds: 0
    property string progressLabel: ""
    property bool running: false
    property real progress: 0

    signal timeout()

    visible: false

    function start() {
        running = true
        progress = 0
        timer.interval = Math.max(0, timeoutSeconds * 1000)
        timer.restart()
        progressAnimation.stop()
        progressAnimation.duration = timer.interval
        progressAnimation.start()
        _updateLabel()
    }

    function stop() {
        running = false
        timer.stop()
        progressAnimation.stop()
        progress = 0
        progressLabel = ""
    }

    function _updateLabel() {
        progressLabel = running ? (timeoutSeconds - progress * timeoutSeconds).toFixed(1) : ""
    }

    Timer {
        id: timer
        onTriggered: {
            progressAnimation.stop()
            control.running = false
            control.progress = 0
            control.progressLabel = ""
            control.timeout()
        }
    }

    NumberAnimation {
        id: progressAnimation
        target: control
        property: "progress"
        from: 0
        to: 1
    }

    // The label follows the progress at most ten times a second.
    Timer {
        id: labelThrottle
        interval: 100
        onTriggered: control._updateLabel()
    }
    onProgressChanged: {
        if (!labelThrottle.running) {
            _updateLabel()
            labelThrottle.start()
        }
    }
}
