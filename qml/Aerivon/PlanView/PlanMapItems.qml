import QtQuick
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// One vehicle's plan on the fly view's map: its mission lines with direction arrows and its
// mission item markers, markers too close to click apart grouped into one. The plan comes from
// a plan controller of its own, bound to this vehicle alone, so every vehicle's mission shows
// whichever vehicle is active. While the map fills the view, a click on a marker asks the
// guided controller to make that item the current waypoint.
//
// The plan controller (with its offline vehicle) is built only once the vehicle holds a mission,
// or at once without a vehicle (a plan shown on its own); ensurePlanMasterController() builds it
// for anyone who asks earlier. While the fly view's own plan controller (which follows the
// active vehicle) serves this vehicle, its plan is shown instead: the same mission is not taken
// in a second time.
MapItemGroup {
    id: root

    required property var vehicle
    property var map
    property bool largeMapView: true
    property bool interactive: false
    // The fly view's guided actions controller (Set Waypoint).
    property var guidedController: null

    // The fly view's plan controller of the active vehicle, if any.
    property var sharedPlanMasterController: null

    // Null until the vehicle holds a mission (see ensurePlanMasterController).
    readonly property var planMasterController: _shared ? sharedPlanMasterController : _planMasterController
    readonly property alias indicatorGroup: markerGroup
    readonly property var _missionController: planMasterController ? planMasterController.missionController : null
    property var _planMasterController: null
    readonly property bool _shared: !!root.vehicle && !!sharedPlanMasterController && sharedPlanMasterController.managerVehicle === root.vehicle

    // The plan controller of this vehicle, built now if it was not yet (and not shared).
    function ensurePlanMasterController() {
        if (_shared) {
            return sharedPlanMasterController
        }
        if (!_planMasterController) {
            const controller = planControllerComponent.createObject(root)
            controller.startStaticActiveVehicle(root.vehicle)
            _planMasterController = controller
        }
        return _planMasterController
    }

    // Once the bindings of a new vehicle have settled (the shared controller may take it up in
    // the same pass), a vehicle with a mission that no one else shows gets its own controller.
    function _ensureIfShown() {
        if (!root.vehicle || missionPresence.hasMission) {
            ensurePlanMasterController()
        }
    }
    // A controller of its own built while another vehicle was active goes once the fly view's
    // controller serves this vehicle: kept, it would take in every download of the same mission
    // a second time.
    on_SharedChanged: {
        if (_shared) {
            if (_planMasterController) {
                const own = _planMasterController
                _planMasterController = null
                own.destroy()
            }
        } else {
            Qt.callLater(_ensureIfShown)
        }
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

    Component {
        id: planControllerComponent
        PlanMasterController { }
    }

    VehicleMissionPresence {
        id: missionPresence
        vehicle: root.vehicle
        onHasMissionChanged: Qt.callLater(root._ensureIfShown)
    }

    Component.onCompleted: Qt.callLater(_ensureIfShown)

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

    // Patterns and other complex items draw themselves; simple items are markers. Only they get
    // a delegate here (with no marker allowed, the filter passes just the items without a place
    // of their own and the current one): thousands of waypoints cost this layer nothing.
    MapItemView {
        id: patternView
        model: IncrementalListModel {
            sourceModel: MapViewportFilterModel {
                sourceModel: root.largeMapView && root._missionController ? root._missionController.visualItems : null
                map: root.map
                representatives: []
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
