import QtQuick
import QtQuick.Layouts
import QtCharts
import MOX
import Aerivon.Controls

// The mission's height profile under the plan map: the planned flight line against the ground
// along the path, with the stretches that run into terrain in red and those without terrain
// data along the floor in yellow. Each item marks its place along the path; a click on a mark
// makes that item the current one.
Rectangle {
    id: root

    required property var missionController

    readonly property var _units: Aerivon.unitsConversion
    readonly property real _horizontalScale: _units.metersToAppSettingsHorizontalDistanceUnits(1)
    readonly property real _verticalScale: _units.metersToAppSettingsVerticalDistanceUnits(1)
    readonly property real _totalDistance: profile.totalDistance > 0 ? profile.totalDistance : 100
    readonly property bool _altitudesKnown: profile.maxAMSLAlt > profile.minAMSLAlt

    implicitHeight: ScreenTools.defaultFontPixelHeight * 7
    radius: ScreenTools.defaultBorderRadius
    // Only the background lets the map through: opacity on the panel would draw all it holds
    // (its text, chart and marks) blended over the map, in every frame and at the renderer's extra cost.
    color: Qt.rgba(Aerivon.globalPalette.window.r, Aerivon.globalPalette.window.g, Aerivon.globalPalette.window.b, 0.92)

    function _updateSeries() {
        var chart = chartLoader.item
        if (!chart) {
            return
        }
        profile.horizontalScale = _horizontalScale
        profile.verticalScale = _verticalScale
        profile.updateSeries(chart.terrainSeries, chart.flightSeries, chart.missingSeries, chart.collisionSeries)
    }

    on_HorizontalScaleChanged: _updateSeries()
    on_VerticalScaleChanged: _updateSeries()

    MOXLabel {
        id: verticalTitle
        objectName: "terrainStatus_title"
        anchors.verticalCenter: parent.verticalCenter
        x: -width / 2 + height
        rotation: -90
        font.pointSize: ScreenTools.smallFontPointSize
        text: qsTr("Height AMSL (%1)").arg(root._units.appSettingsVerticalDistanceUnitsString)
    }

    // The chart, made only where charts can be drawn.
    Loader {
        id: chartLoader
        anchors.fill: parent
        anchors.leftMargin: verticalTitle.height
        active: profile.chartsAvailable
        sourceComponent: chartComponent
        onLoaded: root._updateSeries()
    }

    Component {
        id: chartComponent
        ChartView {
            id: chart
            objectName: "terrainStatus_chart"
            readonly property var terrainSeries: terrainLine
            readonly property var flightSeries: flightLine
            readonly property var missingSeries: missingLine
            readonly property var collisionSeries: collisionLine
            margins.top: 0
            margins.bottom: 0
            margins.left: 0
            margins.right: 0
            backgroundColor: "transparent"
            legend.visible: false
            antialiasing: true

            ValueAxis {
                id: axisX
                min: 0
                max: root._totalDistance * root._horizontalScale
                tickCount: 5
                labelFormat: "%.1f"
                labelsColor: Aerivon.globalPalette.textPrimary
                labelsFont.pointSize: ScreenTools.smallFontPointSize
            }
            ValueAxis {
                id: axisY
                min: (root._altitudesKnown ? profile.minAMSLAlt : 0) * root._verticalScale
                max: (root._altitudesKnown ? profile.maxAMSLAlt : 100) * root._verticalScale
                tickCount: 4
                labelFormat: "%.1f"
                labelsColor: Aerivon.globalPalette.textPrimary
                labelsFont.pointSize: ScreenTools.smallFontPointSize
            }
            LineSeries {
                id: missingLine
                name: "missing"
                axisX: axisX
                axisY: axisY
                color: "yellow"
                width: 2
            }
            LineSeries {
                id: collisionLine
                name: "collision"
                axisX: axisX
                axisY: axisY
                color: "red"
                width: flightLine.width * 3
            }
            LineSeries {
                id: terrainLine
                name: "terrain"
                axisX: axisX
                axisY: axisY
                color: "green"
                width: 2
            }
            LineSeries {
                id: flightLine
                name: "flight"
                axisX: axisX
                axisY: axisY
                color: "orange"
                width: 2
            }
        }
    }

    TerrainProfile {
        id: profile
        objectName: "terrainStatus_profile"
        readonly property var _plotArea: chartLoader.item ? chartLoader.item.plotArea : Qt.rect(0, 0, 0, 0)
        x: chartLoader.x + _plotArea.x
        y: chartLoader.y + _plotArea.y
        height: _plotArea.height
        visibleWidth: _plotArea.width
        missionController: root.missionController
        onProfileChanged: root._updateSeries()

        // The items' places along the path, all drawn by one item.
        TerrainProfileMarks {
            objectName: "terrainStatus_marks"
            profile: profile
            originX: ScreenTools.defaultFontPixelHeight * 3
            x: -originX
            width: profile.width + originX * 2
            height: profile.height
            labelHeight: ScreenTools.defaultFontPixelHeight * 0.9
            font.family: ScreenTools.normalFontFamily
            font.pointSize: ScreenTools.smallFontPointSize
            textColor: Aerivon.globalPalette.textPrimary
            edgeColor: Aerivon.globalPalette.textSecondary
        }
    }
}
