import QtQuick
import QtQuick.Layouts
import MOX

// A heading over a card with an optional icon and a column of content.
ColumnLayout {
    id: control

    property string heading
    property string iconSource
    default property alias contentItem: sectionContent.data

    MOXPalette { id: sectionPalette; colorGroupEnabled: control.enabled }

    spacing: ScreenTools.defaultFontPixelHeight / 3

    MOXLabel {
        visible: control.heading !== ""
        text: control.heading
        font.pointSize: ScreenTools.largeFontPointSize
    }
    Rectangle {
        Layout.fillWidth: true
        implicitWidth: sectionRow.implicitWidth + ScreenTools.defaultFontPixelHeight
        implicitHeight: sectionRow.implicitHeight + ScreenTools.defaultFontPixelHeight
        color: sectionPalette.windowCard
        radius: ScreenTools.defaultFontPixelHeight / 4

        RowLayout {
            id: sectionRow
            anchors.fill: parent
            anchors.margins: ScreenTools.defaultFontPixelHeight / 2
            MOXColoredImage {
                visible: control.iconSource !== ""
                Layout.preferredWidth: ScreenTools.defaultFontPixelHeight * 3
                Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 1.5
                source: control.iconSource
                color: sectionPalette.textPrimary
            }
            ColumnLayout {
                id: sectionContent
                Layout.fillWidth: true
                spacing: ScreenTools.defaultFontPixelHeight / 2
            }
        }
    }
}
