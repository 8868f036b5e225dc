import QtQuick
import MOX

// The plan controller that shows one vehicle's plan on a fly-view map. The fly view's own plan
// controller follows the active vehicle: while it serves this vehicle its plan is used, so the
// same mission is not taken in a second time. For any other vehicle a plan controller of its own
// (with its offline vehicle) is built, bound to this vehicle alone, once the vehicle holds a
// mission, or at once without a vehicle (a plan shown on its own); ensurePlanMasterController()
// builds it for anyone who asks earlier.
QtObject {
    id: root

    property var vehicle: null
    // The fly view's plan controller of the active vehicle, if any.
    property var sharedPlanMasterController: null

    // Null until the vehicle holds a mission (see ensurePlanMasterController).
    readonly property var planMasterController: _shared ? sharedPlanMasterController : _planMasterController

    property var _planMasterController: null
    readonly property bool _shared: !!root.vehicle && !!sharedPlanMasterController && sharedPlanMasterController.managerVehicle === root.vehicle

    // The plan controller of this vehicle, built now if it was not yet (and not shared).
    function ensurePlanMasterController() {
        if (_shared) {
            return sharedPlanMasterController
        }
        if (!_planMasterController) {
            const controller = _planControllerComponent.createObject(root)
            controller.startStaticActiveVehicle(root.vehicle)
            _planMasterController = controller
        }
        return _planMasterController
    }

    // Once the bindings of a new vehicle have settled (the shared controller may take it up in
    // the same pass), a vehicle with a mission that no one else shows gets its own controller.
    function _ensureIfShown() {
        if (!root.vehicle || _missionPresence.hasMission) {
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

    readonly property Component _planControllerComponent: Component {
        // Shown on a map, never edited: items are built without their editors' parts.
        PlanMasterController { flyView: true }
    }

    readonly property VehicleMissionPresence _missionPresence: VehicleMissionPresence {
        vehicle: root.vehicle
        onHasMissionChanged: Qt.callLater(root._ensureIfShown)
    }

    Component.onCompleted: Qt.callLater(_ensureIfShown)
}
