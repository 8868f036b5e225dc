import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.LogManager

// The live table of the application's own log messages, with level, category and text filters,
// save and clear. The view follows new entries only after "Show Latest".
Rectangle {
    id: page

    objectName: "settingsPage_AppLogViewer"
    color: Aerivon.globalPalette.window

    readonly property var _model: LogManager.model
    readonly property var _app: Aerivon.settingsManager.appSettings
    readonly property var _log: Aerivon.settingsManager.logManagerSettings
    readonly property real _charWidth: ScreenTools.defaultFontPixelWidth
    readonly property real _rowHeight: ScreenTools.defaultFontPixelHeight * 1.6
    property bool following: false
    property bool atBottom: true
    property bool _loaded: false
    // Column widths: compact below 60 character widths; the message column takes the rest.
    function columnWidth(column, tableWidth) {
        const compact = tableWidth < 60 * _charWidth
        const category = (compact ? 14 : 22) * _charWidth
        const timestamp = (compact ? 9 : 12) * _charWidth
        const source = (compact ? 16 : 22) * _charWidth
        switch (column) {
        case LogEntry.CategoryColumn: return category
        case LogEntry.TimestampColumn: return timestamp
        case LogEntry.SourceColumn: return source
        default: return Math.max(40 * _charWidth, tableWidth - category - timestamp - source)
        }
    }

    function levelColor(level) {
        switch (level) {
        case LogEntry.Debug: return Aerivon.globalPalette.colorGrey
        case LogEntry.Warning: return Aerivon.globalPalette.colorOrange
        case LogEntry.Critical:
        case LogEntry.Fatal: return Aerivon.globalPalette.colorRed
        default: return Aerivon.globalPalette.textPrimary
        }
    }

    function _updateAtBottom() {
        if (!_loaded) {
            return
        }
        atBottom = table.contentHeight <= table.height || table.contentY >= table.contentHeight - table.height - _rowHeight
        if (!atBottom) {
            following = false
        }
    }

    function showLatest() {
        following = true
        table.positionViewAtRow(Math.max(0, table.rows - 1), TableView.AlignBottom)
    }

    Component.onCompleted: _loaded = true

    Timer {
        id: followTimer
        interval: 50
        onTriggered: if (page.following && table.rows > 0) table.positionViewAtRow(table.rows - 1, TableView.AlignBottom)
    }
    Connections {
        target: page._model
        function onRowsInserted() { if (page.following) followTimer.restart() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        HorizontalHeaderView {
            id: header
            Layout.fillWidth: true
            syncView: table
            clip: true
        }

        TableView {
            id: table
            objectName: "appLog_table"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page._model
            columnWidthProvider: function(column) { return page.columnWidth(column, table.width) }
            rowHeightProvider: function() { return page._rowHeight }
            onWidthChanged: Qt.callLater(forceLayout)
            onContentYChanged: page._updateAtBottom()
            onContentHeightChanged: page._updateAtBottom()
            onHeightChanged: page._updateAtBottom()
            ScrollBar.vertical: ScrollBar {}

            delegate: Rectangle {
                implicitHeight: page._rowHeight
                color: row % 2 === 0 ? Aerivon.globalPalette.window : Aerivon.globalPalette.windowCard
                Rectangle {
                    visible: column === 0 && level >= LogEntry.Warning
                    width: page._charWidth * 0.4
                    height: parent.height
                    color: page.levelColor(level)
                }
                Text {
                    anchors.fill: parent
                    anchors.leftMargin: page._charWidth
                    verticalAlignment: Text.AlignVCenter
                    text: display !== undefined ? String(display) : ""
                    elide: Text.ElideRight
                    font.family: ScreenTools.fixedFontFamily
                    font.pointSize: ScreenTools.smallFontPointSize
                    color: page.levelColor(level)
                }
            }

            // Over the table itself: its content, which holds the rows, has no size without them.
            MOXLabel {
                parent: table
                anchors.centerIn: parent
                visible: table.rows === 0
                text: qsTr("No log entries")
                color: Aerivon.globalPalette.colorGrey
            }
        }

        Rectangle { Layout.fillWidth: true; height: 1; color: Aerivon.globalPalette.borderSubtle }

        Flickable {
            Layout.fillWidth: true
            Layout.preferredHeight: filterBar.implicitHeight + ScreenTools.defaultFontPixelHeight / 2
            contentWidth: filterBar.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            clip: true

            RowLayout {
                id: filterBar
                y: ScreenTools.defaultFontPixelHeight / 4
                spacing: page._charWidth

                MOXButton {
                    text: qsTr("Categories")
                    onClicked: categoriesDialogFactory.open()
                }
                MOXComboBox {
                    objectName: "appLog_levelCombo"
                    model: [qsTr("All Levels"), qsTr("Debug"), qsTr("Info"), qsTr("Warning"), qsTr("Critical"), qsTr("Fatal")]
                    currentIndex: page._model ? page._model.filterLevel + 1 : 0
                    onActivated: (index) => page._model.filterLevel = index - 1
                }
                MOXComboBox {
                    objectName: "appLog_categoryCombo"
                    sizeToContents: true
                    model: [qsTr("All Categories")].concat(page._model ? page._model.categoriesList : [])
                    currentIndex: 0
                    onActivated: (index) => page._model.filterCategory = index === 0 ? "" : model[index]
                }
                MOXTextField {
                    objectName: "appLog_searchField"
                    Layout.preferredWidth: page._charWidth * 20
                    placeholderText: qsTr("Search…")
                    onTextChanged: page._model.setFilterTextDeferred(text)
                }
                MOXButton {
                    text: ".*"
                    checkable: true
                    checked: page._model ? page._model.filterRegex : false
                    ToolTip.visible: hovered
                    ToolTip.text: qsTr("Regex search")
                    onClicked: page._model.filterRegex = checked
                }
                MOXLabel {
                    objectName: "appLog_diskError"
                    visible: LogManager.hasError
                    text: "\u26A0 " + qsTr("Disk Error")
                    color: "red"
                    font.bold: true
                    MouseArea { anchors.fill: parent; onClicked: LogManager.clearError() }
                }
                MOXButton {
                    text: qsTr("Save")
                    onClicked: {
                        saveDialog.defaultSuffix = Number(page._log.saveFormat.rawValue) === 1 ? "csv" : "txt"
                        saveDialog.openForSave()
                    }
                }
                MOXButton {
                    objectName: "appLog_clear"
                    text: qsTr("Clear")
                    onClicked: page._model.clear()
                }
            }
        }
    }

    MOXButton {
        objectName: "appLog_showLatest"
        anchors.horizontalCenter: parent.horizontalCenter
        y: header.height + ScreenTools.defaultFontPixelHeight / 2
        opacity: 0.75
        visible: page._loaded && !page.atBottom && table.rows > 0
        text: qsTr("Show Latest")
        onClicked: page.showLatest()
    }

    MOXFileDialog {
        id: saveDialog
        title: qsTr("Save app log")
        folder: page._app.logSavePath
        onAcceptedForSave: (file) => LogManager.writeMessages(file)
    }

    MOXPopupDialogFactory {
        id: categoriesDialogFactory
        dialogComponent: LoggingCategoriesDialog {}
    }
}
