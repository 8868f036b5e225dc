import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.AnalyzeView

// The MAVLink inspector: every message stream of the chosen system with its rate, the fields of
// the selected stream, a rate request for it and two live charts. The controller (and with it all
// per-message work) exists only while this page does. Everything a vehicle sent is plain text.
AnalyzePage {
    id: inspectorPage

    objectName: "mavlinkInspectorPage"
    headerComponent: headerComponent
    pageComponent: pageComponent
    allowPopout: true

    readonly property var controller: inspectorController
    readonly property var curSystem: inspectorController.activeSystem
    // The selected message; changes only when another message is selected, so the field table is
    // not rebuilt when a new stream arrives.
    property var curMessage: null
    // Component filter: 0 shows every component.
    property int curCompID: 0
    property real maxButtonWidth: 0
    property real maxNameWidth: 0

    function _passesFilter(message) {
        return message !== null && (curCompID === 0 || message.compId === curCompID)
    }

    function _updateCurMessage() {
        const system = curSystem
        let message = null
        if (system && system.selected >= 0 && system.selected < system.messages.count) {
            message = system.messages.get(system.selected)
        }
        if (message !== curMessage) {
            curMessage = message
        }
    }

    onCurSystemChanged: _updateCurMessage()

    MAVLinkInspectorController {
        id: inspectorController
        onActiveSystemChanged: inspectorPage.curCompID = 0
    }

    Connections {
        target: inspectorPage.curSystem
        function onSelectedChanged() { inspectorPage._updateCurMessage() }
    }
    Connections {
        target: inspectorPage.curSystem ? inspectorPage.curSystem.messages : null
        function onCountChanged() { inspectorPage._updateCurMessage() }
    }

    MOXPalette { id: inspectorPalette }

    // The plot box of one field for one chart (a row of the field table, in the chart's column):
    // checked while the field is drawn on that chart.
    component PlotBox: MOXCheckBox {
        required property var object
        required property int index
        required property var chart
        readonly property int _chartIndex: chart ? chart.chartIndex : -1
        // Bumped by the table after each plot click, so that `enabled` is worked out again.
        property int plotRevision: 0
        signal plotToggled()

        function _canPlot(revision) {
            return object !== null && object.selectable && !object.series && chart !== null && chart.hasRoom
        }

        objectName: "mavlinkInspector_plot" + (_chartIndex + 1) + "_" + (object ? object.name : "")
        Layout.row: index + 1
        Layout.column: 3 + _chartIndex
        readonly property bool onThisChart: object !== null && object.series !== null && object.chartIndex === _chartIndex
        checked: onThisChart
        // From the field, not from `checked`: a click flips `checked` before it is delivered.
        enabled: onThisChart || _canPlot(plotRevision)
        onClicked: {
            if (checked) {
                chart.addField(object)
            } else {
                chart.removeField(object)
            }
            plotToggled()
            checked = Qt.binding(() => onThisChart)
        }
    }

    Component {
        id: headerComponent

        RowLayout {
            width: parent ? parent.width : implicitWidth
            spacing: ScreenTools.defaultFontPixelWidth

            MOXLabel {
                objectName: "mavlinkInspector_header"
                Layout.fillWidth: true
                text: qsTr("Inspect real time MAVLink messages.")
                wrapMode: Text.WordWrap
            }
            MOXComboBox {
                id: systemCombo
                objectName: "mavlinkInspector_systemChoice"
                visible: inspectorController.systemNames.length > 1
                model: inspectorController.systemNames
                sizeToContents: true
                onActivated: (index) => {
                    const system = inspectorController.systems.get(index)
                    if (system) {
                        inspectorController.setActiveSystem(system.id)
                    }
                }
                function _follow() {
                    for (let i = 0; i < inspectorController.systems.count; ++i) {
                        if (inspectorController.systems.get(i) === inspectorController.activeSystem) {
                            currentIndex = i
                            return
                        }
                    }
                }
                Component.onCompleted: _follow()
                Connections {
                    target: inspectorController
                    function onActiveSystemChanged() { systemCombo._follow() }
                    function onSystemsChanged() { systemCombo._follow() }
                }
            }
            MOXComboBox {
                objectName: "mavlinkInspector_componentChoice"
                visible: inspectorPage.curSystem !== null && inspectorPage.curSystem.compIDsStr.length > 2
                model: inspectorPage.curSystem ? inspectorPage.curSystem.compIDsStr : []
                currentIndex: {
                    if (!inspectorPage.curSystem || inspectorPage.curCompID === 0) {
                        return 0
                    }
                    return inspectorPage.curSystem.compIDs.indexOf(inspectorPage.curCompID) + 1
                }
                sizeToContents: true
                onActivated: (index) => {
                    inspectorPage.curCompID = index === 0 ? 0 : inspectorPage.curSystem.compIDs[index - 1]
                }
            }
        }
    }

    Component {
        id: pageComponent

        Item {
            id: body
            objectName: "mavlinkInspector_body"
            width: inspectorPage.availableWidth
            height: inspectorPage.availableHeight

            // Messages of the current system.
            MOXFlickable {
                id: buttonGrid
                objectName: "mavlinkInspector_messageList"
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                width: inspectorPage.maxButtonWidth
                contentHeight: buttonColumn.height
                flickableDirection: Flickable.VerticalFlick
                clip: true

                Column {
                    id: buttonColumn
                    width: inspectorPage.maxButtonWidth
                    spacing: ScreenTools.defaultFontPixelHeight * 0.25

                    Repeater {
                        model: inspectorPage.curSystem ? inspectorPage.curSystem.messages : []

                        MAVLinkMessageButton {
                            required property var object
                            required property int index
                            objectName: "mavlinkInspector_message_" + (object ? object.name : "")
                            message: object
                            visible: inspectorPage._passesFilter(object)
                            height: visible ? implicitHeight : 0
                            width: inspectorPage.maxButtonWidth
                            checked: inspectorPage.curSystem !== null && inspectorPage.curSystem.selected === index
                            onClicked: inspectorPage.curSystem.selected = index
                            nameWidth: inspectorPage.maxNameWidth
                            onNameImplicitWidthChanged: inspectorPage.maxNameWidth = Math.max(inspectorPage.maxNameWidth, nameImplicitWidth)
                            onNaturalWidthChanged: inspectorPage.maxButtonWidth = Math.max(inspectorPage.maxButtonWidth, naturalWidth)
                            Component.onCompleted: {
                                inspectorPage.maxNameWidth = Math.max(inspectorPage.maxNameWidth, nameImplicitWidth)
                                inspectorPage.maxButtonWidth = Math.max(inspectorPage.maxButtonWidth, naturalWidth)
                            }
                        }
                    }
                }
            }

            // The selected message: header, rate request, fields and charts.
            MOXFlickable {
                id: detail
                objectName: "mavlinkInspector_detail"
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.left: buttonGrid.right
                anchors.leftMargin: ScreenTools.defaultFontPixelWidth
                anchors.right: parent.right
                contentHeight: detailColumn.height
                flickableDirection: Flickable.VerticalFlick
                clip: true
                visible: inspectorPage._passesFilter(inspectorPage.curMessage)

                ColumnLayout {
                    id: detailColumn
                    width: detail.width
                    spacing: ScreenTools.defaultFontPixelHeight * 0.5

                    GridLayout {
                        columns: 2
                        columnSpacing: ScreenTools.defaultFontPixelWidth
                        rowSpacing: ScreenTools.defaultFontPixelHeight * 0.25

                        MOXLabel { text: qsTr("Message:") }
                        MOXLabel {
                            objectName: "mavlinkInspector_messageName"
                            text: inspectorPage.curMessage ? inspectorPage.curMessage.name + " (" + inspectorPage.curMessage.id + ")" : ""
                            textFormat: Text.PlainText
                            color: inspectorPalette.accent
                        }
                        MOXLabel { text: qsTr("Component:") }
                        MOXLabel { text: inspectorPage.curMessage ? inspectorPage.curMessage.compId : ""; textFormat: Text.PlainText }
                        MOXLabel { text: qsTr("Count:") }
                        MOXLabel { text: inspectorPage.curMessage ? inspectorPage.curMessage.count : ""; textFormat: Text.PlainText }
                        MOXLabel { text: qsTr("Actual Rate:") }
                        MOXLabel {
                            objectName: "mavlinkInspector_actualRate"
                            text: inspectorPage.curMessage ? inspectorPage.curMessage.actualRateHz.toFixed(1) + qsTr("Hz") : ""
                            textFormat: Text.PlainText
                        }
                        MOXLabel { text: qsTr("Set Rate:") }
                        MOXComboBox {
                            id: rateCombo
                            objectName: "mavlinkInspector_setRate"
                            readonly property var rates: [-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 25, 50, 100]
                            readonly property int defaultIndex: 1
                            model: [qsTr("Disabled"), qsTr("Default"), qsTr("1Hz"), qsTr("2Hz"), qsTr("3Hz"), qsTr("4Hz"),
                                    qsTr("5Hz"), qsTr("6Hz"), qsTr("7Hz"), qsTr("8Hz"), qsTr("9Hz"), qsTr("10Hz"),
                                    qsTr("25Hz"), qsTr("50Hz"), qsTr("100Hz")]
                            currentIndex: defaultIndex
                            sizeToContents: true
                            onActivated: (index) => inspectorController.setMessageInterval(rates[index])

                            Connections {
                                target: inspectorPage
                                function onCurMessageChanged() { rateCombo.currentIndex = rateCombo.defaultIndex }
                            }
                            Connections {
                                target: inspectorPage.curMessage
                                ignoreUnknownSignals: true
                                function onTargetRateHzChanged() {
                                    const index = rateCombo.rates.indexOf(inspectorPage.curMessage.targetRateHz)
                                    if (index >= 0) {
                                        rateCombo.currentIndex = index
                                    }
                                }
                            }
                        }
                    }

                    // Fields: name, value, type and the two plot boxes.
                    GridLayout {
                        id: fieldGrid
                        objectName: "mavlinkInspector_fields"
                        Layout.fillWidth: true
                        columns: 5
                        columnSpacing: ScreenTools.defaultFontPixelWidth
                        rowSpacing: 0

                        // Bumped after each plot click so the boxes' enabling is worked out again.
                        property int _plotRevision: 0

                        MOXLabel { text: qsTr("Name") }
                        MOXLabel { text: qsTr("Value") }
                        MOXLabel { text: qsTr("Type") }
                        MOXLabel { text: qsTr("Plot 1") }
                        MOXLabel { text: qsTr("Plot 2") }

                        MOXLayoutRepeater {
                            model: inspectorPage.curMessage ? inspectorPage.curMessage.fields : []
                            delegate: MOXLabel {
                                required property var object
                                Layout.row: index + 1
                                Layout.column: 0
                                required property int index
                                text: object ? object.name : ""
                                textFormat: Text.PlainText
                            }
                        }
                        MOXLayoutRepeater {
                            model: inspectorPage.curMessage ? inspectorPage.curMessage.fields : []
                            delegate: MOXLabel {
                                required property var object
                                required property int index
                                objectName: "mavlinkInspector_value_" + (object ? object.name : "")
                                Layout.row: index + 1
                                Layout.column: 1
                                Layout.maximumWidth: detail.width / 4
                                Layout.preferredWidth: detail.width / 4
                                text: object ? object.value : ""
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                            }
                        }
                        MOXLayoutRepeater {
                            model: inspectorPage.curMessage ? inspectorPage.curMessage.fields : []
                            delegate: MOXLabel {
                                required property var object
                                required property int index
                                Layout.row: index + 1
                                Layout.column: 2
                                text: object ? object.type : ""
                                textFormat: Text.PlainText
                            }
                        }
                        MOXLayoutRepeater {
                            model: inspectorPage.curMessage ? inspectorPage.curMessage.fields : []
                            delegate: PlotBox {
                                chart: chart1
                                plotRevision: fieldGrid._plotRevision
                                onPlotToggled: fieldGrid._plotRevision++
                            }
                        }
                        MOXLayoutRepeater {
                            model: inspectorPage.curMessage ? inspectorPage.curMessage.fields : []
                            delegate: PlotBox {
                                chart: chart2
                                plotRevision: fieldGrid._plotRevision
                                onPlotToggled: fieldGrid._plotRevision++
                            }
                        }
                    }

                    MAVLinkChart {
                        id: chart1
                        objectName: "mavlinkInspector_chart1"
                        Layout.fillWidth: true
                        Layout.preferredHeight: visible ? implicitHeight : 0
                        inspectorController: inspectorPage.controller
                        chartIndex: 0
                    }
                    MAVLinkChart {
                        id: chart2
                        objectName: "mavlinkInspector_chart2"
                        Layout.fillWidth: true
                        Layout.preferredHeight: visible ? implicitHeight : 0
                        inspectorController: inspectorPage.controller
                        chartIndex: 1
                    }
                }
            }
        }
    }
}
