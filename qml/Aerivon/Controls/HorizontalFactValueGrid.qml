import QtQuick
import QtQuick.Layouts
import MOX

// A user-editable grid of telemetry values: columns side by side, each with its captions on the
// left and its values on the right. While `settingsUnlocked` the edit buttons add and remove
// columns and rows, and a click on a cell opens its editor. Given a `maximumWidth`, columns that
// do not fit beside each other continue on a further line.
HorizontalFactValueGridTemplate {
    id: control

    property bool settingsUnlocked: false
    // 0: no limit, all columns on one line.
    property real maximumWidth: 0
    // The width of all columns side by side, whatever the limit.
    readonly property real naturalWidth: {
        let width = 0
        let count = 0
        for (let i = 0; i < columnRepeater.count; i++) {
            const column = columnRepeater.itemAt(i)
            if (column) {
                width += column.implicitWidth
                count++
            }
        }
        return width + Math.max(0, count - 1) * _columnSpacing
    }
    readonly property real _editButtonsWidth: settingsUnlocked ? columnButtons.width + _columnSpacing : 0

    implicitWidth: contentRow.width
    implicitHeight: contentRow.height

    readonly property real _columnSpacing: ScreenTools.defaultFontPixelWidth * 1.25
    readonly property real _editButtonSize: ScreenTools.minTouchPixels
    readonly property int shrinkIntervalMs: 30 * 1000

    // Opens the editor of the cell under a point of the grid; null when no cell is there.
    function openEditorAt(position) {
        if (!visible || !isFinite(position.x) || !isFinite(position.y)) {
            return null
        }
        const point = control.mapToItem(columnsRow, position.x, position.y)
        const column = columnsRow.childAt(point.x, point.y)
        if (!column) {
            return null
        }
        const inColumn = columnsRow.mapToItem(column, point.x, point.y)
        let item = column.childAt(inColumn.x, inColumn.y)
        while (item && item !== column) {
            if (item.instrumentValueData !== undefined && item.instrumentValueData !== null) {
                return editDialogFactory.open({ instrumentValueData: item.instrumentValueData, valueGrid: control })
            }
            item = item.parent
        }
        return null
    }

    MOXPopupDialogFactory {
        id: editDialogFactory
        parent: control.Window.window ? control.Window.window.contentItem : control
        dialogComponent: Component { InstrumentValueEditDialog {} }
    }

    Item {
        id: contentRow
        width: columnsBlock.width + (control.settingsUnlocked ? columnButtons.width + control._columnSpacing : 0)
        height: columnsBlock.height + (control.settingsUnlocked ? rowButtons.height : 0)

        Item {
            id: columnsBlock
            width: columnsRow.childrenRect.width
            height: columnsRow.height

            Flow {
                id: columnsRow
                objectName: "valueGridColumns"
                // A hair over the natural width so that rounding never breaks a line that fits.
                width: (control.maximumWidth > 0 ? Math.min(control.naturalWidth, control.maximumWidth - control._editButtonsWidth)
                                                 : control.naturalWidth) + 0.5
                spacing: control._columnSpacing

                Repeater {
                    id: columnRepeater
                    model: control.columns

                    delegate: GridLayout {
                        id: columnItem
                        required property var object
                        property real maxWidth: 0
                        property real _lastShrinkCheck: Date.now()

                        flow: GridLayout.TopToBottom
                        rows: Math.max(1, object.count)
                        rowSpacing: 0
                        columnSpacing: ScreenTools.defaultFontPixelWidth / 4

                        function valueWidthChanged(contentWidth) {
                            maxWidth = Math.max(maxWidth, contentWidth)
                            const now = Date.now()
                            if (now - _lastShrinkCheck > control.shrinkIntervalMs) {
                                _lastShrinkCheck = now
                                let largest = 0
                                for (let i = 0; i < valueRepeater.count; i++) {
                                    const cell = valueRepeater.itemAt(i)
                                    if (cell) {
                                        largest = Math.max(largest, cell.contentWidth)
                                    }
                                }
                                maxWidth = Math.min(maxWidth, largest)
                            }
                        }

                        MOXLayoutRepeater {
                            model: columnItem.object
                            delegate: InstrumentValueLabel {
                                required property var object
                                Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                                instrumentValueData: object
                            }
                        }

                        MOXLayoutRepeater {
                            id: valueRepeater
                            model: columnItem.object
                            delegate: InstrumentValueValue {
                                required property var object
                                objectName: object && object.factName ? "telemetryValue_" + object.factName.charAt(0).toLowerCase() + object.factName.slice(1) : "valueGridValue"
                                Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                                Layout.preferredWidth: columnItem.maxWidth
                                instrumentValueData: object
                                settingsUnlocked: control.settingsUnlocked
                                fontSizeIndex: control.fontSize
                                onContentWidthChanged: columnItem.valueWidthChanged(contentWidth)
                                Component.onCompleted: columnItem.valueWidthChanged(contentWidth)
                            }
                        }
                    }
                }
            }

            MouseArea {
                objectName: "valueGridEditArea"
                anchors.fill: parent
                visible: control.settingsUnlocked
                cursorShape: Qt.PointingHandCursor
                onClicked: (mouse) => control.openEditorAt(mapToItem(control, mouse.x, mouse.y))
            }
        }

        Column {
            id: columnButtons
            anchors.left: columnsBlock.right
            anchors.leftMargin: control._columnSpacing
            anchors.verticalCenter: columnsBlock.verticalCenter
            visible: control.settingsUnlocked
            spacing: ScreenTools.defaultFontPixelWidth / 2

            MOXButton {
                objectName: "valueGridAddColumn"
                text: "+"
                width: control._editButtonSize
                padding: 0
                enabled: control.width + 2 * (control._editButtonSize + ScreenTools.defaultFontPixelWidth / 2) < ScreenTools.screenWidth
                onClicked: control.appendColumn()
            }
            MOXButton {
                objectName: "valueGridDeleteColumn"
                text: "-"
                width: control._editButtonSize
                padding: 0
                enabled: control.columns.count > 1
                onClicked: control.deleteLastColumn()
            }
        }

        Row {
            id: rowButtons
            anchors.top: columnsBlock.bottom
            anchors.horizontalCenter: columnsBlock.horizontalCenter
            visible: control.settingsUnlocked
            spacing: ScreenTools.defaultFontPixelWidth / 2

            MOXButton {
                objectName: "valueGridAddRow"
                text: "+"
                width: control._editButtonSize
                padding: 0
                enabled: control.height + 2 * (control._editButtonSize / 2 + ScreenTools.defaultFontPixelWidth / 2) < ScreenTools.screenHeight - ScreenTools.toolbarHeight
                onClicked: control.appendRow()
            }
            MOXButton {
                objectName: "valueGridDeleteRow"
                text: "-"
                width: control._editButtonSize
                padding: 0
                enabled: control.rowCount > 1
                onClicked: control.deleteLastRow()
            }
        }
    }
}
