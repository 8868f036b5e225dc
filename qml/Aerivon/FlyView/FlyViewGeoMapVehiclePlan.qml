import QtQuick
import MOX
import Aerivon.GeoMap
import Aerivon.PlanView

// One vehicle's mission on the fly view's GeoMap: its route, direction arrows and item markers
// (the vehicle's current item green), from the vehicle's plan source. The active vehicle's
// mission is drawn in full and its markers take clicks; every other vehicle's is drawn at half
// opacity, like its vehicle, and takes none: a click asks the active vehicle to fly to an item,
// which must be one of its own.
Item {
    id: root

    required property var vehicle
    property var scene: null
    property var surfaceModel: null
    property real homeTerrainBias: 0
    // The fly view's plan controller of the active vehicle, if any.
    property alias sharedPlanMasterController: planSource.sharedPlanMasterController
    property bool active: false
    // Whether the active vehicle's markers take clicks (not while measuring, not in the picture).
    property bool pickable: true

    readonly property alias planMasterController: planSource.planMasterController
    readonly property var missionController: planMasterController ? planMasterController.missionController : null
    readonly property real _dimming: active ? 1.0 : 0.5

    signal itemClicked(var item)
    signal groupClicked(var items, var marker)

    // The overlays place themselves in the map's viewport.
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    // Without a plan there is nothing to draw.
    visible: !!missionController

    VehiclePlanSource {
        id: planSource
        vehicle: root.vehicle
    }

    GeoMapMissionPath {
        objectName: "flyViewGeoMap_missionPath"
        scene: root.scene
        surfaceModel: root.surfaceModel
        missionController: root.missionController
        vehicle: root.vehicle
        homeTerrainBias: root.homeTerrainBias
        opacity: root._dimming
    }

    GeoMapMissionDirectionArrows {
        objectName: "flyViewGeoMap_directionArrows"
        scene: root.scene
        surfaceModel: root.surfaceModel
        missionController: root.missionController
        homeTerrainBias: root.homeTerrainBias
        opacity: root._dimming
    }

    GeoMapMissionItems {
        objectName: "flyViewGeoMap_missionItems"
        scene: root.scene
        surfaceModel: root.surfaceModel
        missionController: root.missionController
        homeTerrainBias: root.homeTerrainBias
        pickable: root.active && root.pickable
        opacity: root._dimming
        onItemClicked: (item) => root.itemClicked(item)
        onGroupClicked: (items, marker) => root.groupClicked(items, marker)
    }
}
