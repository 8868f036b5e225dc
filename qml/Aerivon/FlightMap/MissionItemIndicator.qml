import QtQuick
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// The marker of one mission item on a map: its abbreviation or sequence number, checked while
// it (or one of its children) is the vehicle's current item. With an indicator group it shows
// only when it represents its group; a grouped marker is medium sized with "…" and opens the
// group's picker when clicked.
MapQuickItem {
    id: root

    property var missionItem: null
    property int sequenceNumber: missionItem ? missionItem.sequenceNumber : -1
    property var indicatorGroup: null
    property bool indicatorVisible: true
    property bool interactive: true

    signal clicked()

    readonly property var _group: indicatorGroup ? indicatorGroup.groupForItem(missionItem) : null
    readonly property bool grouped: _group !== null && _group.items.length > 1
    readonly property bool isRepresentative: !_group || _group.representative === missionItem
    readonly property bool current: missionItem !== null && (missionItem.isCurrentItem || missionItem.hasCurrentChildItem)
    readonly property real _gimbalYaw: missionItem && missionItem.missionGimbalYaw !== undefined ? missionItem.missionGimbalYaw : NaN
    readonly property real _vehicleYaw: missionItem && missionItem.missionVehicleYaw !== undefined ? missionItem.missionVehicleYaw : NaN
    readonly property int _smallRadius: indicatorGroup ? indicatorGroup.smallRadius : Math.ceil(ScreenTools.defaultFontPixelHeight * ScreenTools.smallFontPointRatio / 2)
    readonly property int _mediumRadius: indicatorGroup ? indicatorGroup.mediumRadius : _smallRadius
    readonly property int _largeRadius: indicatorGroup ? indicatorGroup.largeRadius : Math.ceil(ScreenTools.defaultFontPixelHeight * 0.66)
    readonly property int radius: current ? _largeRadius : (grouped ? _mediumRadius : _smallRadius)
    readonly property string labelText: missionItem ? (missionItem.abbreviation !== "" ? missionItem.abbreviation : String(missionItem.sequenceNumber)) : ""

    // A grouped marker opens its group's picker; a single one reports the click.
    function activate() {
        if (grouped && indicatorGroup) {
            const topLeft = label.mapToItem(indicatorGroup.map ? indicatorGroup.map : null, 0, 0)
            indicatorGroup.showGroup(missionItem, Qt.rect(topLeft.x, topLeft.y, label.width, label.height))
        } else {
            clicked()
        }
    }

    coordinate: indicatorGroup ? indicatorGroup.markerCoordinate(missionItem)
                               : (missionItem && missionItem.specifiesCoordinate ? missionItem.coordinate : QtPositioning.coordinate())
    visible: indicatorVisible && isRepresentative && coordinate.isValid
    anchorPoint: Qt.point(label.width / 2, label.height / 2)
    // Above the other markers while current; the markers' layer as a whole lies above the
    // mission lines (PlanMapItems), so that thousands of sibling markers keep one stacking.
    z: current ? 0.5 : 0

    sourceItem: Rectangle {
        id: label
        objectName: "missionItemIndicator_label"
        // A label wider than the disc (a four-digit number) stretches it into a pill: never cut.
        width: Math.max(root.radius * 2, Math.ceil(indicatorText.implicitWidth) + 2 * border.width + 2)
        height: root.radius * 2
        radius: height / 2
        color: root.current ? Aerivon.globalPalette.mapIndicator : Aerivon.globalPalette.mapMissionTrajectory
        border.color: "white"
        border.width: root.current ? 2 : 1


        MOXLabel {
            id: indicatorText
            objectName: "missionItemIndicator_text"
            anchors.centerIn: parent
            text: root.labelText
            color: "white"
            font.bold: root.current
            font.pointSize: root.current || root.grouped ? ScreenTools.defaultFontPointSize : ScreenTools.smallFontPointSize
        }
        MouseArea {
            anchors.fill: parent
            enabled: root.interactive
            onClicked: root.activate()
        }
    }

    // The parts only some markers show (the heading marks of an item that turns the gimbal, the
    // "…" of a group) exist only while shown and are put on the disc: a mission of thousands of
    // markers, or a hundred vehicles' missions, would otherwise carry thousands of idle items
    // through every frame's walk of the scene.
    Instantiator {
        // The heading the item asks of the gimbal (and the vehicle), outside the disc.
        model: !root.grouped && isFinite(root._gimbalYaw) ? [root._gimbalYaw].concat(isFinite(root._vehicleYaw) ? [root._vehicleYaw] : []) : []
        delegate: Item {
            required property real modelData
            required property int index
            anchors.fill: parent
            rotation: modelData
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.top
                width: 2
                height: parent.height / 2
                color: index === 0 ? Aerivon.globalPalette.mapIndicatorChild : "white"
            }
        }
        onObjectAdded: function(index, object) { object.parent = label }
    }

    Instantiator {
        active: root.grouped
        delegate: MOXLabel {
            objectName: "missionItemIndicator_more"
            anchors.top: parent ? parent.bottom : undefined
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            text: "…"
            color: "white"
            font.bold: true
        }
        onObjectAdded: function(index, object) { object.parent = label }
    }
}
