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
    readonly property real _totalDistance: missionController && missionController.missionTotalDistance > 0
                                           ? missionController.missionTotalDistance : 100
    readonly property bool _altitudesKnown: profile.maxAMSLAlt > profile.minAMSLAlt

    implicitHeight: ScreenTools.defaultFontPixelHeight * 7
    radius: ScreenTools.defaultBorderRadius
    color: Aerivon.globalPalette.window
    opacity: 0.92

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

        // The items' places along the path, built a few at a time on long missions.
        Repeater {
            // Shown once all are built: each frame with marks still arriving would otherwise
            // redraw all of them.
            model: IncrementalListModel { id: markModel; sourceModel: profile.itemMarks }
            Item {
                id: mark
                required property var item
                required property bool complex
                required property real entryDistance
                required property real exitDistance
                readonly property var _item: item
                readonly property real _entryX: entryDistance * profile.pixelsPerMeter
                readonly property real _exitX: exitDistance * profile.pixelsPerMeter
                x: _entryX
                width: Math.max(_exitX - _entryX, 1)
                height: profile.height
                visible: markModel.complete && profile.pixelsPerMeter > 0 && _item !== null

                Rectangle {
                    // A pattern's stretch of the path.
                    visible: mark.complex
                    anchors.fill: parent
                    color: Qt.rgba(0, 0.6, 0, 0.35)
                    MOXLabel {
                        anchors.centerIn: parent
                        font.pointSize: ScreenTools.smallFontPointSize
                        text: mark._item && mark.complex ? mark._item.patternName : ""
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.missionController.setCurrentPlanViewSeqNum(mark._item.sequenceNumber, true)
                    }
                }
                Rectangle {
                    x: 0
                    width: 1
                    height: parent.height
                    color: Aerivon.globalPalette.textSecondary
                }
                Rectangle {
                    visible: mark.complex
                    x: parent.width - 1
                    width: 1
                    height: parent.height
                    color: Aerivon.globalPalette.textSecondary
                }
                Repeater {
                    // One index label for a simple item, its first and last numbers for a pattern.
                    model: mark.complex ? 2 : 1
                    Rectangle {
                        required property int index
                        objectName: "terrainStatus_itemLabel"
                        x: (index === 0 ? 0 : mark.width) - width / 2
                        y: 0
                        width: Math.max(labelText.implicitWidth + 4, height)
                        height: ScreenTools.defaultFontPixelHeight * 0.9
                        radius: height / 2
                        color: mark._item && mark._item.isCurrentItem ? "#e0882b" : "#555555"
                        MOXLabel {
                            id: labelText
                            anchors.centerIn: parent
                            color: "white"
                            font.pointSize: ScreenTools.smallFontPointSize
                            text: !mark._item ? ""
                                  : mark.complex ? (index === 0 ? mark._item.sequenceNumber : mark._item.lastSequenceNumber)
                                  : (mark._item.abbreviation.length > 0 ? mark._item.abbreviation.charAt(0) : mark._item.sequenceNumber)
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: root.missionController.setCurrentPlanViewSeqNum(mark._item.sequenceNumber, true)
                        }
                    }
                }
            }
        }
    }
}
