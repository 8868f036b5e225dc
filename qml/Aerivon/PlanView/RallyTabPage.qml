import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The Rally tab: what rally points are for, the list of points (added by map clicks while this
// tab shows) and the inspector of the current point with its position and altitude.
ColumnLayout {
    id: root

    required property var rallyPointController
    /// The plan's vehicle, whose firmware decides how rally altitudes are used.
    property var vehicle: null

    readonly property int _current: rallyPointController.currentIndex
    readonly property var _point: _current >= 0 && _current < rallyPointController.count ? rallyPointController.pointList[_current] : null
    readonly property alias layout: listInspector.layout
    property bool inspecting: false

    function frameText(frame) {
        return frame === 0 ? qsTr("AMSL") : frame === 10 ? qsTr("Terrain") : qsTr("Rel")
    }
    function helpText() {
        if (vehicle && vehicle.px4Firmware) {
            return qsTr("Ground altitude at this point. Return and descent altitudes are measured from it.")
        }
        if (vehicle && vehicle.apmFirmware) {
            return qsTr("Flight altitude at this point. Plane flies to this altitude and loiters there. Copter returns at the higher of this altitude and RTL_ALT, then lands. Set it high enough to clear terrain and obstacles.")
        }
        return qsTr("Altitude of this point. How it is used depends on the vehicle firmware.")
    }

    spacing: ScreenTools.defaultFontPixelHeight / 2

    Connections {
        target: root.rallyPointController
        // A point chosen on the map opens its inspector.
        function onCurrentIndexChanged() {
            if (root.rallyPointController.currentIndex >= 0) {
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
        hasSelection: root.inspecting && root._point !== null

        listComponent: Component {
            ListView {
                objectName: "rallyPointList"
                implicitHeight: contentHeight
                boundsBehavior: Flickable.StopAtBounds
                spacing: 2
                model: root.rallyPointController.count
                delegate: Rectangle {
                    required property int index
                    readonly property var point: root.rallyPointController.pointList[index]
                    objectName: "rallyPointRow"
                    width: ListView.view.width
                    height: ScreenTools.defaultFontPixelHeight * 1.8
                    radius: ScreenTools.defaultBorderRadius
                    color: index === root._current ? Qt.rgba(0.54, 0.31, 0.82, 0.15) : "transparent"
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            root.rallyPointController.currentIndex = parent.index
                            root.inspecting = true
                            listInspector.openInspector()
                        }
                    }
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: ScreenTools.defaultFontPixelWidth / 2
                        anchors.rightMargin: ScreenTools.defaultFontPixelWidth / 2
                        MOXLabel { text: (parent.parent.index + 1).toString(); font.bold: true }
                        MOXLabel {
                            Layout.fillWidth: true
                            text: parent.parent.point ? qsTr("%1, %2").arg(parent.parent.point.latitude.toFixed(5)).arg(parent.parent.point.longitude.toFixed(5)) : ""
                        }
                        MOXLabel {
                            text: parent.parent.point ? parent.parent.point.altitude.toFixed(1) + " " + root.frameText(parent.parent.point.frame) : ""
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
                    onPrevious: root.rallyPointController.currentIndex = root._current - 1
                    onNext: root.rallyPointController.currentIndex = root._current + 1
                    onDeleteClicked: {
                        root.inspecting = false
                        root.rallyPointController.removePoint(root._current)
                    }
                }
                GridLayout {
                    Layout.fillWidth: true
                    columns: 2
                    MOXLabel { text: qsTr("Latitude") }
                    MOXLabel { text: root._point ? root._point.latitude.toFixed(7) : "" }
                    MOXLabel { text: qsTr("Longitude") }
                    MOXLabel { text: root._point ? root._point.longitude.toFixed(7) : "" }
                    MOXLabel { text: qsTr("Altitude") }
                    RowLayout {
                        Layout.fillWidth: true
                        MOXTextField {
                            objectName: "rallyPointInspector_altitude"
                            Layout.fillWidth: true
                            text: root._point ? root._point.altitude.toFixed(1) : ""
                            onEditingFinished: {
                                var altitude = parseFloat(text)
                                if (!isNaN(altitude)) {
                                    root.rallyPointController.setPointAltitude(root._current, altitude)
                                }
                            }
                        }
                        MOXComboBox {
                            objectName: "rallyPointInspector_frame"
                            readonly property bool _terrain: (root._point && root._point.frame === 10)
                                                             || (root.vehicle && root.vehicle.supportsTerrainFrame === true)
                            readonly property var _frames: _terrain ? [3, 0, 10] : [3, 0]
                            model: _terrain ? [qsTr("Relative"), qsTr("AMSL"), qsTr("Terrain")] : [qsTr("Relative"), qsTr("AMSL")]
                            currentIndex: root._point ? Math.max(0, _frames.indexOf(root._point.frame)) : 0
                            onActivated: function(index) { root.rallyPointController.setPointFrame(root._current, _frames[index]) }
                        }
                    }
                }
                MOXLabel {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    font.pointSize: ScreenTools.smallFontPointSize
                    text: root.helpText()
                }
                Item { Layout.fillHeight: true }
            }
        }
    }
}
