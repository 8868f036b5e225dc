import QtQuick
import MOX
import Aerivon.FlightMap

// One vehicle's plan on the fly view's map: its mission path and mission items, read-only. The
// plan comes from a plan controller of its own, bound to this vehicle alone, so every vehicle's
// mission shows whichever vehicle is active.
MapItemGroup {
    id: root

    required property var vehicle
    property var map
    property bool interactive: false

    readonly property alias planMasterController: planMasterController
    readonly property var _missionController: planMasterController.missionController

    PlanMasterController {
        id: planMasterController
        Component.onCompleted: startStaticActiveVehicle(root.vehicle)
    }

    FlightPathVisuals {
        objectName: "planMapItems_flightPath"
        missionController: root._missionController
        interactive: false
    }

    MapItemView {
        model: root._missionController ? root._missionController.visualItems : null
        delegate: MissionItemMapVisual {
            required property var object
            missionItem: object
            map: root.map
            vehicle: root.vehicle
            interactive: root.interactive
        }
    }
}
