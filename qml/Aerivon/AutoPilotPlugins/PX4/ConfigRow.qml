import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// One row of a row page: a status dot, the title and its parameter names on the left, the cells
// on the right (wrapping instead of widening the page).
ColumnLayout {
    id: row

    property string title
    property var params: []
    property bool active: false
    property color activeColor: rowPalette.colorGreen
    property bool showSeparator: false
    default property alias identityData: identityColumn.data
    property alias cellsData: cellFlow.data

    MOXPalette { id: rowPalette }

    Layout.fillWidth: true
    spacing: ScreenTools.defaultFontPixelHeight / 4

    Rectangle {
        objectName: "configRowSeparator"
        visible: row.showSeparator
        Layout.fillWidth: true
        implicitHeight: 1
        color: rowPalette.borderSubtle
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: ScreenTools.defaultFontPixelWidth * 2

        ColumnLayout {
            id: identityColumn
            objectName: "configRowIdentity"
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: ScreenTools.defaultFontPixelWidth * 1.5
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 30
            Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 30

            RowLayout {
                Layout.fillWidth: true
                Rectangle {
                    objectName: "configRowDot"
                    readonly property bool active: row.active
                    implicitWidth: ScreenTools.defaultFontPixelHeight / 2
                    implicitHeight: implicitWidth
                    radius: width / 2
                    color: row.active ? row.activeColor : "transparent"
                    border.color: row.active ? row.activeColor : rowPalette.textSecondary
                }
                MOXLabel {
                    Layout.fillWidth: true
                    text: row.title.toUpperCase()
                    font.bold: true
                    font.letterSpacing: ScreenTools.defaultFontPixelWidth * 0.1
                    wrapMode: Text.WordWrap
                }
            }
            MOXLabel {
                Layout.fillWidth: true
                visible: row.params.length > 0
                text: row.params.join("  ")
                wrapMode: Text.Wrap
                font.family: ScreenTools.fixedFontFamily
                font.pointSize: ScreenTools.smallFontPointSize
                color: rowPalette.textSecondary
            }
        }

        Flow {
            id: cellFlow
            objectName: "configRowCells"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            Layout.minimumWidth: _widest
            Layout.preferredWidth: _widest
            spacing: ScreenTools.defaultFontPixelWidth

            readonly property real _widest: {
                let widest = 0
                for (let i = 0; i < children.length; i++) {
                    if (children[i].visible) {
                        widest = Math.max(widest, children[i].implicitWidth)
                    }
                }
                return widest
            }
        }
    }
}
