import QtQuick
import QtQuick.Controls
import MOX

// Segmented bar of mutually exclusive buttons. Clicking another button emits activated(index);
// the bar never writes currentIndex itself, so an owner's binding on it stays intact.
Rectangle {
    id: control

    property var model: []
    property int currentIndex: 0

    signal activated(int index)

    MOXPalette { id: barPalette; colorGroupEnabled: control.enabled }

    radius: ScreenTools.defaultBorderRadius * 2
    color: "transparent"
    border.color: barPalette.borderSubtle
    implicitWidth: barRow.implicitWidth + 2
    implicitHeight: barRow.implicitHeight + 2

    Row {
        id: barRow
        anchors.centerIn: parent

        Repeater {
            id: barRepeater
            model: control.model

            AbstractButton {
                id: segment
                objectName: "radioButtonBar_button" + index

                readonly property bool _checked: index === control.currentIndex
                readonly property bool _first: index === 0
                readonly property bool _last: index === barRepeater.count - 1

                hoverEnabled: !ScreenTools.isMobile
                leftPadding: ScreenTools.defaultFontPixelWidth * 1.5
                rightPadding: leftPadding
                topPadding: ScreenTools.defaultFontPixelHeight * 0.3
                bottomPadding: topPadding
                font.pointSize: ScreenTools.defaultFontPointSize
                font.family: ScreenTools.normalFontFamily
                font.bold: true
                text: modelData

                onClicked: if (index !== control.currentIndex) control.activated(index)

                background: Item {
                    clip: true
                    // Only the bar's outer corners are rounded.
                    Rectangle {
                        x: segment._first ? 0 : -radius
                        width: parent.width + (segment._first ? 0 : radius) + (segment._last ? 0 : radius)
                        height: parent.height
                        radius: control.radius
                        color: segment._checked ? barPalette.borderSubtle
                                                : (segment.hovered ? barPalette.windowCard : "transparent")
                    }
                }
                contentItem: Text {
                    text: segment.text
                    font: segment.font
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: segment._checked ? barPalette.textPrimary : barPalette.textSecondary
                }
            }
        }
    }
}
