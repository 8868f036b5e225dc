import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The Rally tab: what rally points are for, the list of points (added by map clicks while this
// tab shows) and the inspector of the current point with its position and altitude.
ColumnLayout {
    id: root

    required property var rallyPointController
    /// The plan's vehicle, whose firmware decides how rally altitudes are used.
    property var vehicle: null

    readonly property var _currentPoint: rallyPointController.currentRallyPoint
    /// The list position of the current point, -1: none.
    readonly property int _current: _indexOf(_currentPoint, rallyPointController.count)
    readonly property alias layout: listInspector.layout
    property bool inspecting: false

    function _indexOf(point, count) {
        for (let i = 0; i < count; i++) {
            if (rallyPointController.points.get(i) === point) {
                return i
            }
        }
        return -1
    }
    function _select(index) {
        if (index >= 0 && index < rallyPointController.count) {
            rallyPointController.currentRallyPoint = rallyPointController.points.get(index)
        }
    }

    spacing: ScreenTools.defaultFontPixelHeight / 2

    Connections {
        target: root.rallyPointController
        // A point chosen on the map opens its inspector.
        function onCurrentRallyPointChanged() {
            if (root.rallyPointController.currentRallyPoint) {
                root.inspecting = true
                listInspector.openInspector()
            }
        }
    }

    MOXLabel {
        objectName: "rallyTabPage_help"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: root.rallyPointController.supported
              ? qsTr("Rally Points provide alternate landing points when performing a Return to Launch (RTL). Click in the map to add a point.")
              : qsTr("This vehicle does not support Rally Points.")
    }

    PlanListInspector {
        id: listInspector
        objectName: "rallyTabPage_listInspector"
        Layout.fillWidth: true
        Layout.fillHeight: true
        visible: root.rallyPointController.supported
        hasSelection: root.inspecting && root._current >= 0

        listComponent: Component {
            ListView {
                objectName: "rallyPointList"
                // No highlight: the default one would be animated after the current row at every layout.
                highlightFollowsCurrentItem: false
                implicitHeight: contentHeight
                boundsBehavior: Flickable.StopAtBounds
                spacing: 2
                model: root.rallyPointController.points
                delegate: Rectangle {
                    required property int index
                    required property var object
                    readonly property var point: object
                    objectName: "rallyPointRow"
                    width: ListView.view.width
                    // A row as high as its texts: in a narrow panel the coordinate wraps after its comma.
                    height: Math.max(ScreenTools.defaultFontPixelHeight * 1.8, rallyRow.implicitHeight + ScreenTools.defaultFontPixelHeight / 2)
                    radius: ScreenTools.defaultBorderRadius
                    color: index === root._current ? Qt.rgba(0.54, 0.31, 0.82, 0.15) : "transparent"
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            root.rallyPointController.currentRallyPoint = parent.point
                            root.inspecting = true
                            listInspector.openInspector()
                        }
                    }
                    RowLayout {
                        id: rallyRow
                        anchors.fill: parent
                        anchors.leftMargin: ScreenTools.defaultFontPixelWidth / 2
                        anchors.rightMargin: ScreenTools.defaultFontPixelWidth / 2
                        MOXLabel { text: (parent.parent.index + 1).toString(); font.bold: true }
                        MOXLabel {
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            text: parent.parent.point ? qsTr("%1, %2").arg(parent.parent.point.coordinate.latitude.toFixed(5)).arg(parent.parent.point.coordinate.longitude.toFixed(5)) : ""
                        }
                        MOXLabel {
                            text: parent.parent.point ? parent.parent.point.altitude.valueString + " " + parent.parent.point.altitude.units + " " + Aerivon.altitudeFrameExtraUnits(parent.parent.point.altitudeFrame) : ""
                            color: Aerivon.globalPalette.textSecondary
                        }
                    }
                }
            }
        }
        inspectorComponent: Component {
            ColumnLayout {
                objectName: "rallyPointInspector"
                spacing: ScreenTools.defaultFontPixelHeight / 4
                PlanInspectorHeader {
                    Layout.fillWidth: true
                    layout: listInspector.layout
                    title: qsTr("Rally Point %1").arg(root._current + 1)
                    canDelete: true
                    canPrevious: root._current > 0
                    canNext: root._current < root.rallyPointController.count - 1
                    onBack: listInspector.closeInspector()
                    onPrevious: root._select(root._current - 1)
                    onNext: root._select(root._current + 1)
                    onDeleteClicked: {
                        root.inspecting = false
                        root.rallyPointController.removePoint(root._currentPoint)
                    }
                }
                GridLayout {
                    Layout.fillWidth: true
                    columns: 2
                    MOXLabel { text: qsTr("Latitude") }
                    FactTextField {
                        objectName: "rallyPointInspector_latitude"
                        Layout.fillWidth: true
                        fact: root._currentPoint ? root._currentPoint.latitude : null
                    }
                    MOXLabel { text: qsTr("Longitude") }
                    FactTextField {
                        objectName: "rallyPointInspector_longitude"
                        Layout.fillWidth: true
                        fact: root._currentPoint ? root._currentPoint.longitude : null
                    }
                    MOXLabel {
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: ScreenTools.defaultFontPixelHeight / 3
                        text: qsTr("Altitude")
                    }
                    RallyPointAltitudeEditor {
                        objectName: "rallyPointInspector_altitudeEditor"
                        Layout.fillWidth: true
                        rallyPoint: root._currentPoint
                        vehicle: root.vehicle
                    }
                }
                Item { Layout.fillHeight: true }
            }
        }
    }
}
