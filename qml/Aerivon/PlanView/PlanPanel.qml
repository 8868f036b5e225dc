import QtQuick
import QtQml.Models
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The tabbed plan panel (the right panel while "Use tabbed Plan panel" is on): the Plan tab
// (file, vehicle, home, templates, defaults, tools), and the Mission, Fence and Rally tabs with
// their lists and inspectors. Each tab stands for an editing layer; the tabs other than Plan
// need the planned home position. The tab pills hang off the panel's left edge.
Rectangle {
    id: root

    required property var planView

    /// The tab shown: "plan", "mission", "fence" or "rally".
    property string currentTab: "plan"
    /// Items of the mission that are not ready to be saved.
    property int incompleteCount: 0
    readonly property bool breachReturnSelected: fenceLoader.item ? fenceLoader.item.breachReturnSelected : false

    /// The panel asks the view to edit another layer.
    signal editingLayerChangeRequested(int layer)

    readonly property var _planMasterController: planView._planMasterController
    readonly property var _missionController: planView._missionController
    readonly property bool _homeSet: _missionController.homePositionSet
    property int _lastItemCount: _missionController.visualItems.count
    readonly property var _tabs: [
        { tab: "plan", text: qsTr("Plan"), icon: "/qmlimages/Plan.svg" },
        { tab: "mission", text: qsTr("Mission"), icon: "/res/waypoint.svg" },
        { tab: "fence", text: qsTr("Fence"), icon: "/res/GeoFence.svg" },
        { tab: "rally", text: qsTr("Rally"), icon: "/res/RallyPoint.svg" }
    ]

    function _viewSwitchAllowed() {
        return typeof mainWindow === "undefined" || !mainWindow || mainWindow.allowViewSwitch()
    }
    function tabEnabled(tab) {
        return tab === "plan" || _homeSet
    }
    /// Shows a tab (the Plan tab when the tab needs a home position that is not set) and
    /// requests its editing layer.
    function selectTab(tab) {
        if (PlanEditLayers.layerForTab(tab) < 0) {
            return
        }
        if (tab !== currentTab && !_viewSwitchAllowed()) {
            return
        }
        _showTab(tabEnabled(tab) ? tab : "plan")
    }
    function _showTab(tab) {
        currentTab = tab
        // The panel in the background (plan tree in use) leaves the layer alone.
        if (planView.useTabbedPanel)
            editingLayerChangeRequested(PlanEditLayers.acceptedLayer(PlanEditLayers.layerForTab(tab), tab === "plan"))
    }
    /// Selects the tab of a layer group ("missionGroup", "fenceGroup", "rallyGroup").
    function selectLayer(nodeType) {
        var layer = PlanEditLayers.layerForNodeType(nodeType)
        if (layer >= 0) {
            selectTab(PlanEditLayers.tabForLayer(layer))
        }
    }
    /// The Mission tab with the inspector of the current item.
    function showItemInspector() {
        selectTab("mission")
        if (currentTab === "mission") {
            missionPage.showInspector()
        }
    }
    function applyDefaultTab() {
        missionPage.closeInspector()
        _showTab(_planMasterController.containsItems && _homeSet ? "mission" : "plan")
    }
    function _recountIncomplete() {
        incompleteCount = _planMasterController.incompleteItemCount()
    }
    // The count walks every item: after a whole plan is taken in it waits for a pass of its own.
    LaterPassCall {
        id: recountLater
        onTriggered: root._recountIncomplete()
    }

    color: Aerivon.globalPalette.windowCard
    radius: ScreenTools.defaultBorderRadius
    border.color: Aerivon.globalPalette.borderSubtle

    Component.onCompleted: {
        applyDefaultTab()
        _recountIncomplete()
    }
    on_HomeSetChanged: if (!_homeSet && currentTab !== "plan") _showTab("plan")
    Connections {
        target: root.planView
        function onUseTabbedPanelChanged() {
            if (root.planView.useTabbedPanel) {
                root._showTab(root.tabEnabled(root.currentTab) ? root.currentTab : "plan")
            }
        }
    }

    Connections {
        target: root._missionController
        // The default tab waits until the fence and rally points are cleared as well.
        function onVisualItemsReset() { Qt.callLater(root.applyDefaultTab) }
    }
    Connections {
        target: root._missionController.visualItems
        function onCountChanged() {
            var count = root._missionController.visualItems.count
            if (count > root._lastItemCount && root.currentTab === "plan" && root._homeSet) {
                root._showTab("mission")
            }
            root._lastItemCount = count
            recountLater.request()
        }
    }
    // The controller reports a change in any item's readiness (no watcher object per item: with
    // thousands of items their count alone slows every collection of the QML engine).
    Connections {
        target: root._missionController
        function onItemReadyForSaveStateChanged() { recountLater.request() }
    }

    // Presses and the wheel over the panel stay in it: a list scrolled to its end passed the wheel
    // on to the map behind, which zoomed.
    DeadMouseArea { anchors.fill: parent }

    // ---- tab pills on the left edge ----
    Column {
        id: pills
        objectName: "planPanel_tabs"
        anchors.right: parent.left
        anchors.top: parent.top
        anchors.topMargin: ScreenTools.defaultFontPixelHeight
        spacing: ScreenTools.defaultFontPixelHeight / 4

        readonly property bool verticalText: root.height - anchors.topMargin >= ScreenTools.defaultFontPixelHeight * 28

        Repeater {
            model: root._tabs
            Rectangle {
                id: pill
                required property var modelData
                signal clicked()
                readonly property bool selected: root.currentTab === modelData.tab
                readonly property bool tabEnabled: root.tabEnabled(modelData.tab)
                objectName: "planPanel_" + modelData.tab + "Tab"
                width: ScreenTools.defaultFontPixelHeight * 1.8
                height: pills.verticalText ? pillText.implicitWidth + ScreenTools.defaultFontPixelHeight * 1.2 : width
                radius: ScreenTools.defaultBorderRadius
                color: selected ? Aerivon.globalPalette.accent : Aerivon.globalPalette.window
                border.color: Aerivon.globalPalette.borderSubtle
                opacity: tabEnabled ? 1 : 0.5

                MOXLabel {
                    id: pillText
                    anchors.centerIn: parent
                    visible: pills.verticalText
                    rotation: -90
                    text: pill.modelData.text
                    color: pill.selected ? Aerivon.globalPalette.accentText : Aerivon.globalPalette.textPrimary
                }
                MOXColoredImage {
                    anchors.centerIn: parent
                    visible: !pills.verticalText
                    width: parent.width * 0.6
                    height: width
                    source: pill.modelData.icon
                    color: pill.selected ? Aerivon.globalPalette.accentText : Aerivon.globalPalette.textPrimary
                }
                Rectangle {
                    objectName: "planPanel_incompleteDot"
                    visible: pill.modelData.tab === "mission" && root.incompleteCount > 0
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.margins: 2
                    width: ScreenTools.defaultFontPixelHeight / 2
                    height: width
                    radius: width / 2
                    color: "#d9534f"
                }
                onClicked: root.selectTab(modelData.tab)
                MouseArea {
                    anchors.fill: parent
                    onClicked: pill.clicked()
                    onWheel: (wheel) => wheel.accepted = true
                }
            }
        }
    }

    // ---- pages ----
    Item {
        id: pages
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelWidth / 2

        PlanTabPage {
            id: planPage
            objectName: "planPanel_planPage"
            anchors.fill: parent
            visible: root.currentTab === "plan"
            planMasterController: root._planMasterController
            mapCenter: root.planView.mapCenter
            onBlankTemplateChosen: root.selectTab("mission")
        }
        MissionTabPage {
            id: missionPage
            objectName: "planView_missionItemList"
            anchors.fill: parent
            visible: root.currentTab === "mission"
            planMasterController: root._planMasterController
            incompleteCount: root.incompleteCount
            onShowPlanTab: root.selectTab("plan")
        }
        Loader {
            id: fenceLoader
            anchors.fill: parent
            visible: root.currentTab === "fence"
            sourceComponent: Component {
                FenceTabPage {
                    objectName: "planPanel_fencePage"
                    geoFenceController: root._planMasterController.geoFenceController
                    mapCorners: root.planView.mapViewportCorners
                    mapCenter: root.planView.mapCenter
                }
            }
        }
        RallyTabPage {
            objectName: "planPanel_rallyPage"
            anchors.fill: parent
            visible: root.currentTab === "rally"
            rallyPointController: root._planMasterController.rallyPointController
            vehicle: root._planMasterController.controllerVehicle
        }
    }
}
