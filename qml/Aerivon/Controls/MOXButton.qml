import QtQuick
import QtQuick.Controls
import MOX

// The standard push button: an optional icon left of the text (or centred alone).
Button {
    id: control

    property bool primary: false
    property bool showBorder: true
    property real backRadius: ScreenTools.defaultBorderRadius
    property real heightFactor: small ? 0.2 : 0.3
    property string iconSource: ""
    property int fontWeight: Font.Normal
    property real pointSize: small ? ScreenTools.smallFontPointSize : ScreenTools.defaultFontPointSize
    property bool small: false
    property int wrapMode: Text.NoWrap
    property int horizontalAlignment: Text.AlignHCenter
    property color backgroundColor: primary ? buttonPalette.accent : buttonPalette.windowCard
    property color textColor: primary ? buttonPalette.accentText : buttonPalette.textPrimary

    readonly property bool _highlighted: enabled && (pressed || checked)
    readonly property bool _hovered: !ScreenTools.isMobile && enabled && hovered
    readonly property bool _solidFill: primary || !Qt.colorEqual(backgroundColor, buttonPalette.windowCard)
    readonly property int _textPadding: Math.round(ScreenTools.defaultFontPixelHeight * heightFactor)
    readonly property real _textOnlyHeight: Math.max(small ? 0 : ScreenTools.implicitButtonHeight,
                                                     buttonTextMetrics.height + 2 * _textPadding)
    readonly property int _iconHeight: Math.round(0.75 * _textOnlyHeight)
    readonly property int _verticalPadding: iconSource === "" ? _textPadding
                                                              : Math.max(0, Math.round((_textOnlyHeight - _iconHeight) / 2))

    MOXPalette { id: buttonPalette; colorGroupEnabled: control.enabled }
    FontMetrics { id: buttonTextMetrics; font: control.font }

    hoverEnabled: !ScreenTools.isMobile
    focusPolicy: Qt.ClickFocus
    font.pointSize: pointSize
    font.family: ScreenTools.normalFontFamily
    font.weight: fontWeight
    leftPadding: ScreenTools.defaultFontPixelWidth * (small ? 1 : 2)
    rightPadding: leftPadding
    topPadding: _verticalPadding
    bottomPadding: _verticalPadding
    // In whole pixels, rounded up: layouts put their items on the pixel grid, and a button given
    // its text's width less a fraction of a pixel elides the label's last character.
    implicitWidth: Math.ceil(small ? implicitContentWidth + leftPadding + rightPadding
                                   : Math.max(ScreenTools.implicitButtonWidth, implicitContentWidth + leftPadding + rightPadding))
    implicitHeight: small ? implicitContentHeight + topPadding + bottomPadding
                          : Math.max(ScreenTools.implicitButtonHeight, implicitContentHeight + topPadding + bottomPadding)

    background: Rectangle {
        radius: control.backRadius
        border.width: control.showBorder ? 1 : 0
        border.color: (control.primary || control._highlighted || control._hovered) ? buttonPalette.accent
                                                                                   : buttonPalette.borderSubtle
        color: control._highlighted && !control._solidFill ? buttonPalette.accentSubtle : control.backgroundColor

        // A solid fill shows its state with a light overlay instead of changing colour.
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            visible: control._solidFill && opacity > 0
            color: buttonPalette.accentText
            opacity: control._highlighted ? 0.25 : (control._hovered ? 0.12 : 0)
        }
    }

    contentItem: Item {
        // From the parts' natural sizes: the row's own width follows the label, whose width is
        // limited by the button, so it cannot give the button its size.
        implicitWidth: (control.iconSource !== "" ? control._iconHeight : 0)
                       + (control.iconSource !== "" && control.text !== "" ? contentRow.spacing : 0)
                       + (control.text !== "" ? buttonLabel.implicitWidth : 0)
        implicitHeight: contentRow.implicitHeight

        Row {
            id: contentRow
            anchors.verticalCenter: parent.verticalCenter
            x: control.horizontalAlignment === Text.AlignLeft ? 0
               : (control.horizontalAlignment === Text.AlignRight ? parent.width - width : (parent.width - width) / 2)
            width: Math.min(implicitWidth, parent.width)
            spacing: ScreenTools.defaultFontPixelWidth

            MOXColoredImage {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.iconSource !== ""
                width: visible ? control._iconHeight : 0
                height: width
                source: control.iconSource
                color: buttonLabel.color
            }
            Text {
                id: buttonLabel
                anchors.verticalCenter: parent.verticalCenter
                visible: text !== ""
                width: Math.min(implicitWidth, control.availableWidth - (control.iconSource !== "" ? control._iconHeight + contentRow.spacing : 0))
                text: control.text
                font: control.font
                color: control.textColor
                wrapMode: control.wrapMode
                horizontalAlignment: control.horizontalAlignment
                elide: control.wrapMode === Text.NoWrap ? Text.ElideRight : Text.ElideNone
            }
        }
    }
}
