import QtQuick
import QtQuick.Controls
import MOX

// One offline tile-set row.
Button {
    id: control

    property var tileSet: null
    property var currentSet: null
    property bool complete: false
    property string tiles: ""
    property string size: ""

    MOXPalette { id: offlinePalette; colorGroupEnabled: control.enabled }

    checkable: true
    autoExclusive: true
    implicitHeight: ScreenTools.defaultFontPixelHeight * 4
    font.pointSize: ScreenTools.defaultFontPointSize
    font.family: ScreenTools.normalFontFamily

    background: Rectangle {
        color: control.checked ? offlinePalette.accentSubtle : offlinePalette.windowCard
        border.color: control.checked ? offlinePalette.accent : offlinePalette.borderSubtle
        radius: ScreenTools.defaultBorderRadius
    }

    contentItem: Row {
        spacing: ScreenTools.defaultFontPixelWidth
        MOXLabel {
            anchors.verticalCenter: parent.verticalCenter
            width: control.availableWidth * 0.4
            text: control.text
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        MOXLabel {
            id: sizeLabel
            anchors.verticalCenter: parent.verticalCenter
            width: control.availableWidth * 0.4
            horizontalAlignment: Text.AlignRight
            text: control.size + (Number(control.tiles) > 0 ? " (" + control.tiles + " tiles)" : "")
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: ScreenTools.defaultFontPixelHeight * 0.75
            height: width
            radius: width / 2
            visible: control.size !== ""
            color: control.complete ? "#31f55b" : "#fc5656"
        }
        MOXColoredImage {
            anchors.verticalCenter: parent.verticalCenter
            width: ScreenTools.defaultFontPixelHeight
            height: width
            source: "/res/buttonRight.svg"
            color: offlinePalette.textPrimary
        }
    }
}
