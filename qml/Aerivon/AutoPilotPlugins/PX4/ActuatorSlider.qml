import QtQuick
import QtQuick.Controls
import Aerivon
import Aerivon.Controls

// One vertical test slider for one actuator. An actuator without a resting value gets a snap
// zone below its minimum: the lower half releases the actuator, the upper half holds it at min.
// While moved, the value is sent at once and then every 50 ms, as the test model needs.
Column {
    id: control

    property var channel
    property alias value: slider.value
    readonly property real _span: channel.max - channel.min
    readonly property bool _snaps: isNaN(channel.defaultValue)
    readonly property real _snapRange: _snaps ? _span * 0.15 : 0
    readonly property real _restValue: _snaps ? channel.min - _snapRange : channel.defaultValue
    property bool _created: false

    signal actuatorValueChanged(real value, real sliderValue)

    function stop() {
        sendTimer.stop()
        _created = false // the move back to rest is not sent
        slider.value = _restValue
        _created = true
    }
    function stopTimer() { sendTimer.stop() }
    function _send() {
        const released = _snaps && slider.value < channel.min - _snapRange / 2
        actuatorValueChanged(released ? channel.defaultValue : slider.value, slider.value)
    }

    spacing: ScreenTools.defaultFontPixelHeight / 4
    width: Math.max(slider.implicitWidth, channelLabel.implicitHeight, ScreenTools.defaultFontPixelWidth * 3)

    Slider {
        id: slider
        objectName: "actuatorSlider"
        orientation: Qt.Vertical
        from: control.channel.min - control._snapRange
        to: control.channel.max
        stepSize: control._span / 100
        value: control._restValue
        height: ScreenTools.defaultFontPixelHeight * 6
        anchors.horizontalCenter: parent.horizontalCenter

        onValueChanged: {
            if (!control._created) {
                return
            }
            if (control._snaps && value < control.channel.min) {
                const lowest = control.channel.min - control._snapRange
                const snapped = value < control.channel.min - control._snapRange / 2 ? lowest : control.channel.min
                if (snapped !== value) {
                    value = snapped
                    return
                }
            }
            control._send()
            sendTimer.restart()
        }
    }

    // The label reads upwards under the slider; its box is the turned text's own extent, so that
    // every slider of the row is as wide as its widest part.
    Item {
        width: channelLabel.implicitHeight
        height: channelLabel.implicitWidth
        anchors.horizontalCenter: parent.horizontalCenter

        MOXLabel {
            id: channelLabel
            objectName: "actuatorSliderLabel"
            anchors.centerIn: parent
            // A function the vehicle's metadata gives no name is named by its number, as the
            // page's summary names it.
            text: control.channel.label !== "" ? control.channel.label : qsTr("Function %1").arg(control.channel.function)
            rotation: -90
        }
    }

    Timer {
        id: sendTimer
        interval: 50
        repeat: true
        onTriggered: control._send()
    }

    Component.onCompleted: _created = true
}
