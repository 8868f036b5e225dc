import QtQuick
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// One vehicle's plan on the fly view's map: its mission lines with direction arrows and its
// mission item markers, markers too close to click apart grouped into one. The plan comes from
// the vehicle's plan source (the fly view's plan while it serves this vehicle, else a controller
// of its own), so every vehicle's mission shows whichever vehicle is active. While the map fills
// the view, a click on a marker asks the guided controller to make that item the current waypoint.
MapItemGroup {
    id: root

    required property var vehicle
    property var map
    property bool largeMapView: true
    property bool interactive: false
    // The fly view's guided actions controller (Set Waypoint).
    property var guidedController: null

    // The fly view's plan controller of the active vehicle, if any.
    property alias sharedPlanMasterController: planSource.sharedPlanMasterController

    // Null until the vehicle holds a mission (see ensurePlanMasterController).
    readonly property alias planMasterController: planSource.planMasterController
    readonly property alias indicatorGroup: markerGroup
    readonly property var _missionController: planMasterController ? planMasterController.missionController : null

    // The plan controller of this vehicle, built now if it was not yet (and not shared).
    function ensurePlanMasterController() {
        return planSource.ensurePlanMasterController()
    }

    VehiclePlanSource {
        id: planSource
        vehicle: root.vehicle
    }

    // Without a plan there is nothing to show: the empty views stay out of the scene that is
    // walked every frame (a hundred vehicles without missions would carry six items each).
    visible: !!_missionController

    // The mission's first item is the planned home, so a waypoint is at least item 1.
    function setWaypoint(sequenceNumber) {
        if (interactive && guidedController) {
            guidedController.confirmAction(guidedController.actionSetWaypoint, Math.max(sequenceNumber, 1))
        }
    }

    onInteractiveChanged: if (!interactive) markerGroup.closeSelectionPanel()

    MissionItemIndicatorGroup {
        id: markerGroup
        objectName: "planMapItems_indicatorGroup"
        map: root.map
        missionItems: root._missionController ? root._missionController.visualItems : null
        onItemSelected: function(sequenceNumber) { root.setWaypoint(sequenceNumber) }
    }

    // The views below are built a few items at a time when a large mission arrives, and show
    // their items once all are built (each frame with items still arriving would otherwise
    // redraw all of them).
    MissionLineView {
        model: IncrementalListModel { sourceModel: root._missionController ? root._missionController.simpleFlightPathSegments : null }
    }

    // Patterns and other complex items draw themselves; simple items and the home are markers.
    // Only they get a delegate here (with no marker allowed, the filter passes just the items
    // without a place of their own but the home, and the current one): thousands of waypoints
    // cost this layer nothing.
    MapItemView {
        id: patternView
        objectName: "planMapItems_patterns"
        // With nothing to draw it stays out of the frame's walk.
        visible: model.count > 0
        model: IncrementalListModel {
            sourceModel: MapViewportFilterModel {
                sourceModel: root.largeMapView && root._missionController ? root._missionController.visualItems : null
                map: root.map
                representatives: []
                // The marker layer draws the planned home.
                passesHome: false
            }
        }
        delegate: MissionItemMapVisual {
            visible: patternView.model.complete
            required property var object
            missionItem: object
            map: root.map
            vehicle: root.vehicle
            interactive: false
            active: !object.isSimpleItem
        }
    }

    // The markers in view (and a little around it) that stand for their groups, and the
    // direction chevrons on the lines, drawn together by one item a layer above the lines: a
    // hundred vehicles' missions would otherwise put thousands of items into every frame's walk
    // of the scene.
    MissionMarkerLayer {
        id: markerLayer
        objectName: "planMapItems_markers"
        z: Aerivon.zOrderMapItems
        markerGroups: root.largeMapView ? markerGroup.markerGroups : null
        // The planned home as well (on the fly view it is not dragged): a hundred vehicles'
        // homes as items would put a hundred chains of items into every frame's walk.
        drawsHome: true
        homeRadius: Math.round(ScreenTools.defaultFontPixelHeight * 0.75)
        homeColor: "#1f6fbf"
        arrows: root._missionController ? root._missionController.directionArrows : null
        interactive: root.interactive
        color: Aerivon.globalPalette.mapMissionTrajectory
        currentColor: Aerivon.globalPalette.mapIndicator
        gimbalColor: Aerivon.globalPalette.mapIndicatorChild
        arrowColor: "white"
        smallRadius: markerGroup.smallRadius
        mediumRadius: markerGroup.mediumRadius
        largeRadius: markerGroup.largeRadius
        fontFamily: ScreenTools.normalFontFamily
        pointSize: ScreenTools.defaultFontPointSize
        smallPointSize: ScreenTools.smallFontPointSize
        margin: ScreenTools.defaultFontPixelHeight * 3

        // A grouped marker opens its group's picker; a single one asks for Set Waypoint.
        onMarkerClicked: function(missionItem, grouped, rect) {
            if (grouped) {
                const topLeft = markerLayer.mapToItem(root.map ? root.map : null, rect.x, rect.y)
                markerGroup.showGroup(missionItem, Qt.rect(topLeft.x, topLeft.y, rect.width, rect.height))
            } else {
                root.setWaypoint(missionItem.sequenceNumber)
            }
        }
    }
}
