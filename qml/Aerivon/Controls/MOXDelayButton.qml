import QtQuick
import QtQuick.Controls
import MOX

// Hold-to-confirm button: `activated` is emitted only after the button was held for `delay`.
DelayButton {
    id: control

    property bool primary: false
    property bool showBorder: true
    property real backRadius: ScreenTools.defaultBorderRadius
    property real heightFactor: 0.3
    property int fontWeight: Font.Normal
    property real pointSize: ScreenTools.defaultFontPointSize
    property int wrapMode: Text.NoWrap
    property int horizontalAlignment: Text.AlignHCenter
    property color backgroundColor: primary ? delayPalette.accent : delayPalette.windowCard
    property color textColor: primary ? delayPalette.accentText : delayPalette.textPrimary
    property int defaultDelay: 500
    property bool alwaysShowHelp: false

    readonly property string helpText: qsTr("Hold to Confirm")
    property bool _activated: false
    property bool _showHelp: false
    readonly property bool _highlighted: enabled && pressed
    readonly property bool _hovered: !ScreenTools.isMobile && enabled && hovered
    readonly property bool _solidFill: primary || !Qt.colorEqual(backgroundColor, delayPalette.windowCard)
    readonly property int _textPadding: Math.round(ScreenTools.defaultFontPixelHeight * heightFactor)
    readonly property real _textWidth: Math.ceil(Math.max(textMetrics.advanceWidth, helpMetrics.advanceWidth))

    MOXPalette { id: delayPalette; colorGroupEnabled: control.enabled }
    TextMetrics { id: textMetrics; font: control.font; text: control.text }
    TextMetrics { id: helpMetrics; font: control.font; text: control.helpText }
    FontMetrics { id: smallMetrics; font.pointSize: ScreenTools.smallFontPointSize; font.family: ScreenTools.normalFontFamily }

    delay: defaultDelay
    hoverEnabled: !ScreenTools.isMobile
    focusPolicy: Qt.ClickFocus
    font.pointSize: pointSize
    font.family: ScreenTools.normalFontFamily
    font.weight: fontWeight
    // The progress chevrons rest at the left edge: the text starts after them, so that they never
    // cover its first letters.
    readonly property real _chevronSize: Math.max(ScreenTools.implicitButtonHeight, textMetrics.height + topPadding + bottomPadding)
                                         - ScreenTools.defaultFontPixelWidth
    leftPadding: Math.max(ScreenTools.defaultFontPixelWidth * 2, _chevronSize + ScreenTools.defaultFontPixelWidth / 2)
    rightPadding: ScreenTools.defaultFontPixelWidth * 2
    topPadding: _textPadding
    bottomPadding: _textPadding + (alwaysShowHelp ? smallMetrics.height : 0)
    implicitWidth: Math.max(ScreenTools.implicitButtonWidth, _textWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(ScreenTools.implicitButtonHeight, textMetrics.height + topPadding + bottomPadding)

    Timer {
        id: helpTimer
        objectName: "delayButton_helpTimer"
        interval: 3000
        onTriggered: control._showHelp = false
    }

    onPressedChanged: {
        if (pressed) {
            _activated = false
        } else if (!_activated) {
            _showHelp = true
            helpTimer.restart()
        } else {
            helpTimer.stop()
        }
    }
    onActivated: {
        _activated = true
        _showHelp = false
    }

    background: Rectangle {
        radius: control.backRadius
        border.width: control.showBorder ? 1 : 0
        border.color: (control.primary || control._highlighted || control._hovered) ? delayPalette.accent : delayPalette.borderSubtle
        color: control._highlighted && !control._solidFill ? delayPalette.accentSubtle : control.backgroundColor
        clip: true

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            visible: control._solidFill && opacity > 0
            color: delayPalette.accentText
            opacity: control._highlighted ? 0.25 : (control._hovered ? 0.12 : 0)
        }

        // Progress chevrons slide from the left edge to the right edge while held.
        MOXColoredImage {
            id: progressImage
            objectName: "delayButton_progress"
            height: parent.height - ScreenTools.defaultFontPixelWidth
            width: height
            y: ScreenTools.defaultFontPixelWidth / 2
            x: (parent.width - width) * control.progress
            source: "qrc:/res/chevron-double-right.svg"
            color: control.primary ? delayPalette.accentText : (control.pressed ? delayPalette.accent : delayPalette.textPrimary)
            opacity: control.pressed ? 1 : (control.primary ? 0.4 : 0.2)
        }
    }

    contentItem: Item {
        Text {
            objectName: "delayButton_text"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width)
            text: control._showHelp && !control.alwaysShowHelp ? control.helpText : control.text
            font: control.font
            color: control.textColor
            wrapMode: control.wrapMode
            horizontalAlignment: control.horizontalAlignment
            elide: Text.ElideRight
        }
    }

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: control._textPadding / 2
        visible: control.alwaysShowHelp
        text: control.helpText
        font.pointSize: ScreenTools.smallFontPointSize
        font.family: ScreenTools.normalFontFamily
        color: control.textColor
    }
}
