import QtQuick
import QtQuick.Layouts
import QtCharts
import MOX
import Aerivon.Controls

// One live chart of the inspector: up to six fields, each a line series fed by the chart
// controller. Shown only while it has a field.
Item {
    id: root

    required property var inspectorController
    required property int chartIndex
    readonly property alias chartController: chartController
    readonly property var seriesColors: [chartPalette.colorGreen, chartPalette.colorOrange, chartPalette.colorRed,
                                         chartPalette.colorGrey, chartPalette.colorBlue, chartPalette.colorYellow]
    readonly property bool hasRoom: chartController.chartFields.length < seriesColors.length

    visible: chartController.chartFields.length > 0
    implicitHeight: ScreenTools.defaultFontPixelHeight * 20

    // Adds a field as a new line series; false when the chart is full.
    function addField(field) {
        if (!field || !hasRoom || field.series) {
            return false
        }
        const colorIndex = chartController.chartFields.length
        const series = chartView.createSeries(ChartView.SeriesTypeLine, field.label, axisX, axisY)
        series.width = 1
        series.color = seriesColors[colorIndex]
        chartController.addSeries(field, series)
        return true
    }

    // Removes a field's series. The chart view destroys a removed series, so the controller lets
    // go of it first.
    function removeField(field) {
        if (!field) {
            return
        }
        const series = field.series
        chartController.delSeries(field)
        if (series) {
            chartView.removeSeries(series)
        }
    }

    MOXPalette { id: chartPalette }

    MAVLinkChartController {
        id: chartController
        objectName: "mavlinkChart_controller"
        inspectorController: root.inspectorController
        chartIndex: root.chartIndex
        plotPixelWidth: Math.max(1, Math.floor(chartView.plotArea.width))
        // A field whose message went away leaves its series behind.
        onSeriesOrphaned: (series) => chartView.removeSeries(series)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: ScreenTools.defaultFontPixelWidth

            MOXLabel { text: qsTr("Scale") }
            MOXComboBox {
                objectName: "mavlinkChart_scale"
                model: root.inspectorController ? root.inspectorController.timeScales : []
                currentIndex: chartController.rangeXIndex
                sizeToContents: true
                onActivated: (index) => chartController.rangeXIndex = index
            }
            MOXLabel { text: qsTr("Range") }
            MOXComboBox {
                objectName: "mavlinkChart_range"
                model: root.inspectorController ? root.inspectorController.rangeList : []
                currentIndex: chartController.rangeYIndex
                sizeToContents: true
                onActivated: (index) => chartController.rangeYIndex = index
            }
            Flow {
                Layout.fillWidth: true
                spacing: ScreenTools.defaultFontPixelWidth
                Repeater {
                    model: chartController.chartFields
                    MOXLabel {
                        required property var modelData
                        text: modelData ? modelData.label : ""
                        textFormat: Text.PlainText
                        font.pointSize: ScreenTools.smallFontPointSize
                        color: modelData && modelData.series ? modelData.series.color : chartPalette.textPrimary
                    }
                }
            }
        }

        ChartView {
            id: chartView
            objectName: "mavlinkChart_view"
            Layout.fillWidth: true
            Layout.fillHeight: true
            antialiasing: true
            legend.visible: false
            theme: chartPalette.globalTheme === MOXPalette.Dark ? ChartView.ChartThemeDark : ChartView.ChartThemeLight
            backgroundColor: chartPalette.window
            plotAreaColor: chartPalette.window
            backgroundRoundness: 0
            margins.top: 0
            margins.bottom: 0
            margins.left: 0
            margins.right: 0

            DateTimeAxis {
                id: axisX
                min: new Date(chartController.rangeXMin)
                max: new Date(chartController.rangeXMax)
                tickCount: 4
                format: "mm:ss"
                labelsColor: chartPalette.textPrimary
                labelsFont.pointSize: ScreenTools.smallFontPointSize
                gridLineColor: Qt.rgba(chartPalette.textPrimary.r, chartPalette.textPrimary.g, chartPalette.textPrimary.b, 0.3)
                minorGridVisible: false
            }
            ValueAxis {
                id: axisY
                min: chartController.rangeYMin
                max: chartController.rangeYMax
                lineVisible: false
                labelsColor: chartPalette.textPrimary
                labelsFont.pointSize: ScreenTools.smallFontPointSize
                gridLineColor: Qt.rgba(chartPalette.textPrimary.r, chartPalette.textPrimary.g, chartPalette.textPrimary.b, 0.3)
                minorGridLineColor: Qt.rgba(chartPalette.textPrimary.r, chartPalette.textPrimary.g, chartPalette.textPrimary.b, 0.15)
            }
            // Keeps both axes attached to the chart before any field is charted.
            LineSeries {
                id: axisHolder
                axisX: axisX
                axisY: axisY
                visible: false
            }
        }
    }
}
