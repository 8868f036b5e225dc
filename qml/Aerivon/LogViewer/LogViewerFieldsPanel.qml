import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The list of a log's fields, grouped by message and searchable; switching a field on charts it.
Rectangle {
    id: root

    required property var logParser
    required property var logViewerController

    signal clearSelectedRequested()

    property var displayRows: []
    property real _widestRow: 0
    readonly property string _query: searchField.text.trim().toLowerCase()
    readonly property bool _firmwareLog: !!logViewerController
                                         && (logViewerController.sourceType === LogViewerController.Bin
                                             || logViewerController.sourceType === LogViewerController.ULog)
    readonly property var _settings: Aerivon.settingsManager ? Aerivon.settingsManager.logViewerSettings : null

    implicitWidth: Math.max(headerColumn.implicitWidth, _widestRow) + ScreenTools.defaultFontPixelWidth * 2
    color: Aerivon.globalPalette.windowPanel

    function rebuildGroupedFields() {
        logViewerController.setPlottableFields(logParser.plottableFields)
        applyFilter()
    }

    function _split(fieldName) {
        const dot = fieldName.indexOf(".")
        return dot >= 1 ? { group: fieldName.substring(0, dot), shortName: fieldName.substring(dot + 1) }
                        : { group: qsTr("Other"), shortName: fieldName }
    }

    function applyFilter() {
        if (!logViewerController) {
            return
        }
        const query = _query
        if (query === "") {
            displayRows = logViewerController.fieldRows
            return
        }
        const groups = []
        const members = ({})
        const fields = logViewerController.plottableFields
        for (let i = 0; i < fields.length; ++i) {
            const parts = _split(fields[i])
            const haystack = (fields[i] + " " + parts.group + " " + parts.shortName).toLowerCase()
            if (haystack.indexOf(query) < 0) {
                continue
            }
            if (members[parts.group] === undefined) {
                groups.push(parts.group)
                members[parts.group] = []
            }
            members[parts.group].push({ rowType: "field", group: parts.group, shortName: parts.shortName, fullName: fields[i] })
        }
        const rows = []
        for (let i = 0; i < groups.length; ++i) {
            rows.push({ rowType: "group", group: groups[i] })
            for (let j = 0; j < members[groups[i]].length; ++j) {
                rows.push(members[groups[i]][j])
            }
        }
        displayRows = rows
    }

    Timer {
        id: filterTimer
        interval: 250
        onTriggered: root.applyFilter()
    }

    Connections {
        target: root.logViewerController
        function onFieldRowsChanged() {
            const position = fieldList.contentY
            root.applyFilter()
            fieldList.contentY = position
        }
    }

    ColumnLayout {
        id: headerColumn
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: ScreenTools.defaultFontPixelWidth
        spacing: ScreenTools.defaultFontPixelHeight / 4

        MOXLabel {
            objectName: "logViewerFields_counts"
            visible: root._firmwareLog
            text: qsTr("Fields: %1  Parameters: %2  Events: %3").arg(root.logParser.plottableFields.length)
                  .arg(root.logParser.parameters.length).arg(root.logParser.eventCount)
        }
        RowLayout {
            readonly property var _start: root.logParser.startTime
            visible: root._firmwareLog && _start !== null && _start !== undefined && !isNaN(_start.getTime()) && _start.getTime() > 0
            MOXLabel { text: qsTr("X axis:") }
            MOXRadioButton {
                text: qsTr("Elapsed")
                checked: root._settings ? !root._settings.xAxisShowLocalTime.rawValue : true
                onClicked: if (root._settings) root._settings.xAxisShowLocalTime.rawValue = false
            }
            MOXRadioButton {
                text: qsTr("Local time")
                checked: root._settings ? root._settings.xAxisShowLocalTime.rawValue : false
                onClicked: if (root._settings) root._settings.xAxisShowLocalTime.rawValue = true
            }
        }
        MOXLabel { text: qsTr("Fields"); font.bold: true }
        MOXTextField {
            id: searchField
            objectName: "logViewerFields_search"
            Layout.fillWidth: true
            placeholderText: qsTr("Search fields")
            onTextEdited: text === "" ? root.applyFilter() : filterTimer.restart()
            onAccepted: { filterTimer.stop(); root.applyFilter() }
        }
        MOXButton {
            objectName: "logViewerFields_clearSelected"
            text: qsTr("Clear Selected")
            enabled: !!root.logViewerController && root.logViewerController.selectedFields.length > 0
            onClicked: {
                root.logViewerController.clearSelection()
                root.applyFilter()
                root.clearSelectedRequested()
            }
        }
    }

    ListView {
        id: fieldList
        objectName: "logViewerFields_list"
        // No highlight: the default one would be animated after the current row at every layout.
        highlightFollowsCurrentItem: false
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: headerColumn.bottom
        anchors.bottom: parent.bottom
        anchors.margins: ScreenTools.defaultFontPixelWidth
        clip: true
        model: root.displayRows
        boundsBehavior: Flickable.StopAtBounds

        delegate: Loader {
            id: rowLoader
            required property var modelData
            width: fieldList.width
            sourceComponent: modelData.rowType === "group" ? groupRow : fieldRow
            onImplicitWidthChanged: root._widestRow = Math.max(root._widestRow, implicitWidth)

            Component {
                id: groupRow
                MouseArea {
                    objectName: "logViewerFields_group_" + rowLoader.modelData.group
                    implicitWidth: groupContent.implicitWidth
                    implicitHeight: groupContent.implicitHeight + ScreenTools.defaultFontPixelHeight / 4
                    onClicked: if (root._query === "") root.logViewerController.toggleGroupExpanded(rowLoader.modelData.group)

                    RowLayout {
                        id: groupContent
                        anchors.verticalCenter: parent.verticalCenter
                        MOXColoredImage {
                            width: ScreenTools.defaultFontPixelHeight * 0.8
                            height: width
                            source: "/qmlimages/arrow-down.png"
                            color: Aerivon.globalPalette.textPrimary
                            rotation: root._query !== "" || root.logViewerController.isGroupExpanded(rowLoader.modelData.group) ? 0 : -90
                        }
                        MOXLabel { text: rowLoader.modelData.group; font.bold: true; textFormat: Text.PlainText }
                    }
                }
            }
            Component {
                id: fieldRow
                MOXCheckBoxSlider {
                    objectName: "logViewerFields_field_" + rowLoader.modelData.fullName
                    text: " " + rowLoader.modelData.shortName
                    checked: root.logViewerController.selectedFields.indexOf(rowLoader.modelData.fullName) >= 0
                    onClicked: root.logViewerController.setFieldSelected(rowLoader.modelData.fullName, checked)
                }
            }
        }
    }
}
