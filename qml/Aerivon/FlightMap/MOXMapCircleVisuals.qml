import QtQuick
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// Draws a map circle (MOXMapCircle) with its direction of rotation and, while it is interactive,
// edits it: the centre handle moves it, the handle on its eastern rim sets the radius (with the
// radius shown above it while radiusLabelVisible), and a click on a rotation marker turns the
// direction around. Declare it inside the map (directly or in a MapItemGroup).
MapItemGroup {
    id: root

    property var mapControl
    property var mapCircle
    property bool interactive: mapCircle ? mapCircle.interactive : false
    property color interiorColor: "transparent"
    property real interiorOpacity: 0.95
    property int borderWidth: 3
    property color borderColor: Aerivon.globalPalette.mapMissionTrajectory
    property bool centerDragHandleVisible: true
    property bool radiusLabelVisible: false

    readonly property bool _valid: mapCircle !== null && mapCircle !== undefined && mapCircle.center.isValid
    readonly property real _radius: mapCircle ? Math.abs(Number(mapCircle.radius.rawValue)) : 0
    readonly property bool _editing: visible && interactive && _valid
    readonly property real _handleSize: ScreenTools.defaultFontPixelHeight * 1.5
    readonly property var _units: Aerivon.unitsConversion

    function _rimPoint(azimuth) {
        return _valid ? mapCircle.center.atDistanceAndAzimuth(_radius, azimuth) : QtPositioning.coordinate()
    }

    MapCircle {
        objectName: "mapCircleVisuals_circle"
        visible: root._valid
        center: root._valid ? root.mapCircle.center : QtPositioning.coordinate()
        radius: root._radius
        color: root.interiorColor
        opacity: root.interiorOpacity
        border.width: root.borderWidth
        border.color: root.borderColor
    }

    // Direction markers at the top and bottom of the circle, pointing the way it is flown.
    Repeater {
        model: root._valid && root.mapCircle.showRotation ? [0, 180] : []
        MapQuickItem {
            required property var modelData
            objectName: "mapCircleVisuals_rotation"
            coordinate: root._rimPoint(modelData)
            anchorPoint: Qt.point(arrow.width / 2, arrow.height / 2)
            z: Aerivon.zOrderMapItems + 1
            sourceItem: Text {
                id: arrow
                width: ScreenTools.defaultFontPixelHeight
                height: width
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: height
                color: root.borderColor
                text: "\u25b2"
                // Clockwise: east along the top, west along the bottom.
                rotation: ((modelData === 0) === root.mapCircle.clockwiseRotation ? 90 : -90) - (root.mapControl ? root.mapControl.bearing : 0)
                MouseArea {
                    anchors.fill: parent
                    enabled: root.interactive
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.mapCircle.clockwiseRotation = !root.mapCircle.clockwiseRotation
                }
            }
        }
    }

    // Drag handles exist only while the circle is edited.
    Loader {
        active: root._editing
        sourceComponent: Item {
            MapQuickItem {
                id: centerHandle
                objectName: "mapCircleVisuals_center"
                parent: root
                visible: root.centerDragHandleVisible
                coordinate: root.mapCircle.center
                anchorPoint: Qt.point(centerDisc.width / 2, centerDisc.height / 2)
                z: Aerivon.zOrderMapItems + 2
                sourceItem: Rectangle {
                    id: centerDisc
                    width: root._handleSize
                    height: width
                    radius: width / 2
                    color: "white"
                    opacity: 0.9
                    MissionItemIndicatorDrag {
                        mapControl: root.mapControl
                        itemIndicator: centerHandle
                        property bool _created: false
                        Component.onCompleted: _created = true
                        onItemCoordinateChanged: if (_created && dragging) root.mapCircle.center = itemCoordinate
                    }
                }
            }
            MapQuickItem {
                id: radiusHandle
                objectName: "mapCircleVisuals_radius"
                parent: root
                coordinate: root._rimPoint(90)
                anchorPoint: Qt.point(radiusDisc.width / 2, radiusDisc.height / 2)
                z: Aerivon.zOrderMapItems + 3
                sourceItem: Rectangle {
                    id: radiusDisc
                    width: root._handleSize
                    height: width
                    radius: width / 2
                    color: "white"
                    opacity: 0.9
                    MissionItemIndicatorDrag {
                        mapControl: root.mapControl
                        itemIndicator: radiusHandle
                        property bool _created: false
                        Component.onCompleted: _created = true
                        onItemCoordinateChanged: {
                            if (_created && dragging) {
                                root.mapCircle.radius.rawValue = root.mapCircle.center.distanceTo(itemCoordinate)
                            }
                        }
                    }
                    // The radius above the handle.
                    Rectangle {
                        objectName: "mapCircleVisuals_radiusLabel"
                        visible: root.radiusLabelVisible
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.bottom: parent.top
                        anchors.bottomMargin: ScreenTools.defaultFontPixelHeight / 4
                        width: radiusText.width + ScreenTools.defaultFontPixelWidth
                        height: radiusText.height
                        radius: height / 2
                        color: Qt.rgba(1, 1, 1, 0.5)
                        MOXLabel {
                            id: radiusText
                            anchors.centerIn: parent
                            color: "black"
                            text: root._units ? root._units.metersToAppSettingsHorizontalDistanceUnitsString(root._radius, 0)
                                              : Math.round(root._radius) + " m"
                        }
                    }
                }
            }
        }
    }
}
