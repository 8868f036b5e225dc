import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// One row of a row page: a status dot, the title and its parameter names on the left, the cells
// on the right (wrapping instead of widening the page).
//
// The left column is a positioner of a fixed width, not a layout: a wrapped text in a layout gets
// its width while the layout is being arranged, and the taller text it then makes is not always
// taken into the row's height, so the lines were drawn over one another. Here every wrapped text
// (those the page adds included) has the column's width before the column is measured, and the
// column, and so the row, grows with the lines.
ColumnLayout {
    id: row

    property string title
    property var params: []
    property bool active: false
    property color activeColor: rowPalette.colorGreen
    property bool showSeparator: false
    default property alias identityData: identityColumn.data
    property alias cellsData: cellFlow.data

    readonly property real _identityWidth: ScreenTools.defaultFontPixelWidth * 30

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

        Item {
            objectName: "configRowIdentity"
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: ScreenTools.defaultFontPixelWidth * 1.5
            Layout.minimumWidth: row._identityWidth
            Layout.preferredWidth: row._identityWidth
            Layout.maximumWidth: row._identityWidth
            implicitWidth: row._identityWidth
            implicitHeight: identityColumn.height

            Column {
                id: identityColumn
                width: parent.width
                spacing: ScreenTools.defaultFontPixelHeight / 4

                // Wrapped texts the page puts in the column take its width; other items keep theirs.
                onChildrenChanged: {
                    for (let i = 0; i < children.length; i++) {
                        const child = children[i]
                        if (child.wrapMode !== undefined && child.wrapMode !== Text.NoWrap) {
                            child.width = Qt.binding(function() { return identityColumn.width })
                        }
                    }
                }

                Row {
                    width: parent.width
                    spacing: ScreenTools.defaultFontPixelWidth

                    Rectangle {
                        id: dot
                        objectName: "configRowDot"
                        readonly property bool active: row.active
                        // Centred on the title's first line.
                        y: Math.max(0, (titleLabel.lineCount > 0 ? titleLabel.height / titleLabel.lineCount : titleLabel.height) / 2 - height / 2)
                        width: ScreenTools.defaultFontPixelHeight / 2
                        height: width
                        radius: width / 2
                        color: row.active ? row.activeColor : "transparent"
                        border.color: row.active ? row.activeColor : rowPalette.textSecondary
                    }
                    MOXLabel {
                        id: titleLabel
                        width: parent.width - dot.width - parent.spacing
                        text: row.title.toUpperCase()
                        font.bold: true
                        font.letterSpacing: ScreenTools.defaultFontPixelWidth * 0.1
                        wrapMode: Text.WordWrap
                    }
                }
                MOXLabel {
                    width: parent.width
                    visible: row.params.length > 0
                    text: row.params.join("  ")
                    wrapMode: Text.Wrap
                    font.family: ScreenTools.fixedFontFamily
                    font.pointSize: ScreenTools.smallFontPointSize
                    color: rowPalette.textSecondary
                }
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
