import QtQuick
import QtQml.Models
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The plan as a collapsible tree (the right panel when the tabbed panel is off): plan
// information, mission defaults, the mission items, the geofence, the rally points and the
// transform tools, each a group from the mission controller's plan tree.
//
// The mission, geofence and rally point groups stand for the editing layers: opening one makes
// its layer the one edited on the map and closes the other two; a click on their header always
// opens them. The other groups open and close with a click. While the plan offers templates
// only the plan information and defaults can be used.
Rectangle {
    id: root

    required property var planView

    readonly property var _planMasterController: planView._planMasterController
    readonly property var _missionController: planView._missionController
    readonly property var _tree: _missionController.visualItemsTree
    readonly property var _layerGroups: ({ "missionGroup": planView.layerMission, "fenceGroup": planView.layerFence, "rallyGroup": planView.layerRally })
    readonly property bool _templates: _planMasterController.showCreateFromTemplate
    /// Open groups by node type.
    property var expanded: ({})
    property int _lastItemCount: _missionController.visualItems.count

    // Only the background lets the map through: opacity on the panel would draw all it holds
    // (its text and controls) blended over the map, in every frame and at the renderer's extra cost.
    color: Qt.rgba(Aerivon.globalPalette.window.r, Aerivon.globalPalette.window.g, Aerivon.globalPalette.window.b, 0.85)
    radius: ScreenTools.defaultBorderRadius

    function isExpanded(nodeType) {
        return expanded[nodeType] === true
    }
    function setExpanded(nodeType, open) {
        var copy = Object.assign({}, expanded)
        copy[nodeType] = open
        expanded = copy
    }
    /// Opens one of the three layer groups, closes the other two and edits that layer.
    function selectLayer(nodeType) {
        if (_layerGroups[nodeType] === undefined) {
            return
        }
        var copy = Object.assign({}, expanded)
        for (var group in _layerGroups) {
            copy[group] = (group === nodeType)
        }
        expanded = copy
        planView.editLayer = _layerGroups[nodeType]
    }
    /// The state on creation and whenever the mission is replaced.
    function resetToDefault() {
        var open = {}
        if (_planMasterController.containsItems) {
            open["missionGroup"] = true
        } else {
            open["planFileGroup"] = true
            open["defaultsGroup"] = true
            flickable.contentY = 0
        }
        expanded = open
        planView.editLayer = planView.layerMission
    }
    function _headerClicked(nodeType) {
        if (_layerGroups[nodeType] !== undefined) {
            selectLayer(nodeType)
        } else {
            setExpanded(nodeType, !isExpanded(nodeType))
        }
    }
    function _subtitle(nodeType) {
        switch (nodeType) {
        case "planFileGroup":
            return _planMasterController.currentPlanFileName !== "" ? _planMasterController.currentPlanFileName : qsTr("<Untitled>")
        case "missionGroup":
            return qsTr("%1 items").arg(_missionController.visualItems.count - 1)
        case "rallyGroup":
            return qsTr("%1 points").arg(_planMasterController.rallyPointController.count)
        default:
            return ""
        }
    }
    function _rowEnabled(nodeType) {
        return !_templates || nodeType === "planFileGroup" || nodeType === "defaultsGroup"
    }

    Component.onCompleted: resetToDefault()
    on_TemplatesChanged: {
        if (_templates) {
            setExpanded("planFileGroup", true)
            flickable.contentY = 0
        }
    }

    Connections {
        target: root._missionController
        function onVisualItemsReset() { root.resetToDefault() }
    }
    Connections {
        target: root._missionController.visualItems
        function onCountChanged() {
            var count = root._missionController.visualItems.count
            if (count > root._lastItemCount) {
                if (root._lastItemCount <= 1 && count > 1) {
                    root.setExpanded("planFileGroup", false)
                    root.setExpanded("defaultsGroup", false)
                }
                root.selectLayer("missionGroup")
            }
            root._lastItemCount = count
        }
    }
    Connections {
        target: root.planView
        function onEditLayerChanged() {
            // Layer changes from elsewhere (map clicks on an item) open that layer's group.
            for (var group in root._layerGroups) {
                if (root._layerGroups[group] === root.planView.editLayer && !root.isExpanded(group)) {
                    root.selectLayer(group)
                }
            }
        }
    }

    // Presses and the wheel over the plan tree stay in it: a list scrolled to its end passed the wheel
    // on to the map behind, which zoomed.
    DeadMouseArea { anchors.fill: parent }

    MOXFlickable {
        id: flickable
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelWidth / 2
        contentHeight: groupColumn.implicitHeight
        clip: true

        ColumnLayout {
            id: groupColumn
            width: flickable.width - ScreenTools.defaultFontPixelWidth
            spacing: ScreenTools.defaultFontPixelHeight / 4

            MOXLayoutRepeater {
                model: DelegateModel {
                    id: groupModel
                    model: root._tree

                    delegate: ColumnLayout {
                        id: group
                        required property var object
                        required property string nodeType
                        required property int index
                        readonly property bool _open: root.isExpanded(nodeType)
                        readonly property bool _isLayer: root._layerGroups[nodeType] !== undefined
                        objectName: "planTreeView_group_" + nodeType
                        Layout.fillWidth: true
                        enabled: root._rowEnabled(nodeType)
                        opacity: enabled ? 1 : 0.5
                        spacing: ScreenTools.defaultFontPixelHeight / 4

                        // Group header: arrow, name, subtitle.
                        Rectangle {
                            objectName: "planTreeView_header_" + group.nodeType
                            Layout.fillWidth: true
                            implicitHeight: headerRow.implicitHeight + ScreenTools.defaultFontPixelHeight / 2
                            radius: ScreenTools.defaultBorderRadius
                            color: group._isLayer && group._open ? Qt.rgba(0.95, 0.55, 0.15, 0.15) : Aerivon.globalPalette.windowCard
                            MouseArea {
                                anchors.fill: parent
                                onClicked: root._headerClicked(group.nodeType)
                            }
                            RowLayout {
                                id: headerRow
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                anchors.margins: ScreenTools.defaultFontPixelWidth / 2
                                MOXLabel { text: group._open ? "\u25BE" : "\u25B8" }
                                MOXLabel {
                                    font.bold: true
                                    text: group.object ? group.object.objectName : ""
                                }
                                MOXLabel {
                                    objectName: "planTreeView_subtitle_" + group.nodeType
                                    Layout.fillWidth: true
                                    elide: Text.ElideRight
                                    color: Aerivon.globalPalette.textSecondary
                                    font.pointSize: ScreenTools.smallFontPointSize
                                    text: root._subtitle(group.nodeType)
                                }
                            }
                        }

                        // The group's rows, while open.
                        MOXLayoutRepeater {
                            model: DelegateModel {
                                model: root._tree
                                rootIndex: groupModel.modelIndex(group.index)
                                delegate: Loader {
                                    id: row
                                    required property var object
                                    required property string nodeType
                                    required property int index
                                    Layout.fillWidth: true
                                    visible: group._open
                                    active: group._open
                                    sourceComponent: {
                                        switch (nodeType) {
                                        case "planFileInfo": return planInfoComponent
                                        case "defaultsInfo": return defaultsComponent
                                        case "missionItem": return missionItemComponent
                                        case "fenceEditor": return fenceComponent
                                        case "rallyHeader": return rallyHeaderComponent
                                        case "rallyItem": return rallyItemComponent
                                        case "transformEditor": return transformComponent
                                        default: return null
                                        }
                                    }
                                    property var nodeObject: object
                                    // A rally row's place in its group is its point's index.
                                    property int nodeRow: index
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: planInfoComponent
        PlanInfoEditor {
            planMasterController: root._planMasterController
            mapCenter: root.planView.mapCenter()
        }
    }
    Component {
        id: defaultsComponent
        MissionDefaultsEditor {
            missionController: root._missionController
            vehicle: root._planMasterController.controllerVehicle
        }
    }
    Component {
        id: missionItemComponent
        MissionItemEditor {
            objectName: "planTreeView_missionItem"
            missionController: root._missionController
            missionItem: parent ? parent.nodeObject : null
        }
    }
    Component {
        id: fenceComponent
        GeoFenceEditor {
            geoFenceController: root._planMasterController.geoFenceController
            mapCorners: root.planView.mapViewportCorners
            mapCenter: root.planView.mapCenter
        }
    }
    Component {
        id: rallyHeaderComponent
        ColumnLayout {
            MOXLabel { text: qsTr("Rally Points"); font.bold: true }
            MOXLabel {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: root._planMasterController.rallyPointController.supported
                      ? qsTr("Rally Points provide alternate landing points when performing a Return to Launch (RTL).")
                      : qsTr("This vehicle does not support Rally Points.")
            }
        }
    }
    Component {
        id: rallyItemComponent
        RallyPointItemEditor {
            objectName: "planTreeView_rallyItem"
            rallyPointController: root._planMasterController.rallyPointController
            pointIndex: parent ? parent.nodeRow : 0
            vehicle: root._planMasterController.controllerVehicle
        }
    }
    Component {
        id: transformComponent
        TransformEditor {
            missionController: root._missionController
            mapCenter: root.planView.mapCenter()
        }
    }
}
