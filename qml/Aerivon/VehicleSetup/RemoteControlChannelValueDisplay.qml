import QtQuick
import MOX
import Aerivon.Controls

// One channel as a horizontal bar: a centre line, an optional dead-band band and a round
// indicator at the value. In mapped mode an unmapped channel reads "Not Mapped".
Item {
    id: display

    enum Mode { RawValue, MappedValue }

    required property int channelValueMin
    required property int channelValueMax
    required property int mode
    property bool channelMapped: false
    property int channelValue: channelValueMin + Math.floor((channelValueMax - channelValueMin) / 2)
    property int deadbandValue: 0
    property bool deadbandEnabled: false

    // The bar reaches a fifth of half the range beyond each end.
    readonly property int _halfRange: Math.floor((channelValueMax - channelValueMin) / 2)
    readonly property real _barMin: channelValueMin - _halfRange * 0.2
    readonly property real _barMax: channelValueMax + _halfRange * 0.2
    readonly property real _usableWidth: width / 1.2
    readonly property bool _showIndicator: mode === RemoteControlChannelValueDisplay.RawValue || channelMapped

    implicitWidth: ScreenTools.defaultFontPixelWidth * 30
    implicitHeight: ScreenTools.defaultFontPixelHeight

    onChannelMappedChanged: {
        if (mode === RemoteControlChannelValueDisplay.RawValue && channelMapped) {
            console.warn("RemoteControlChannelValueDisplay: channelMapped should not be true in Raw Value mode")
            channelMapped = false
        }
    }

    Rectangle {
        objectName: "channelValue_bar"
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: parent.height / 2
        radius: height / 2
        color: Aerivon.globalPalette.windowInset
        border.color: Aerivon.globalPalette.borderSubtle
    }

    Rectangle {
        objectName: "channelValue_deadband"
        anchors.centerIn: parent
        visible: display.deadbandEnabled && display.deadbandValue > 0
        width: Math.min(1, 2 * display.deadbandValue / Math.max(1, display.channelValueMax - display.channelValueMin)) * display._usableWidth
        height: parent.height / 2
        color: Aerivon.globalPalette.accent
        opacity: 0.35
    }

    // The centre line; not drawn through the "Not Mapped" text.
    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        visible: display._showIndicator
        width: 1
        height: parent.height
        color: Aerivon.globalPalette.textPrimary
    }

    MOXLabel {
        objectName: "channelValue_notMapped"
        anchors.centerIn: parent
        visible: !display._showIndicator
        text: qsTr("Not Mapped")
    }

    Rectangle {
        objectName: "channelValue_indicator"
        visible: display._showIndicator
        width: parent.height
        height: width
        radius: width / 2
        anchors.verticalCenter: parent.verticalCenter
        color: Aerivon.globalPalette.accent
        x: {
            const value = Math.max(display._barMin, Math.min(display._barMax, display.channelValue))
            return (value - display._barMin) / (display._barMax - display._barMin) * (display.width - width)
        }
    }
}
