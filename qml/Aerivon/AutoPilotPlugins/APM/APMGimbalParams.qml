import QtQuick
import MOX

// The parameters of one camera mount (MNT<instance>_...): how many mounts the vehicle offers and,
// once the mount is on, its positions, limits and RC settings.
QtObject {
    id: params

    property int instance: 1
    property var controller: ownController

    readonly property int instanceCount: APMGimbalChannels.channelCount(controller, "MNT", "_TYPE")
    property bool paramsAvailable: false

    readonly property var typeFact: controller.getParameterFact(-1, _name("TYPE"), false)
    readonly property var defaultModeFact: controller.getParameterFact(-1, _name("DEFLT_MODE"), false)

    property var optionsFact: null
    property var neutralXFact: null
    property var neutralYFact: null
    property var neutralZFact: null
    property var retractXFact: null
    property var retractYFact: null
    property var retractZFact: null
    property var pitchMinFact: null
    property var pitchMaxFact: null
    property var rollMinFact: null
    property var rollMaxFact: null
    property var yawMinFact: null
    property var yawMaxFact: null
    property var rcRateFact: null
    property var pitchLeadFact: null
    property var rollLeadFact: null

    property FactPanelController ownController: FactPanelController { }

    function _name(suffix) {
        return "MNT" + instance + "_" + suffix
    }

    Component.onCompleted: {
        // Without DEFLT_MODE the mount is off, or the vehicle offers the rest after a reboot.
        paramsAvailable = controller.parameterExists(-1, _name("DEFLT_MODE"))
        if (!paramsAvailable) {
            return
        }
        optionsFact = controller.getParameterFact(-1, _name("OPTIONS"))
        neutralXFact = controller.getParameterFact(-1, _name("NEUTRAL_X"))
        neutralYFact = controller.getParameterFact(-1, _name("NEUTRAL_Y"))
        neutralZFact = controller.getParameterFact(-1, _name("NEUTRAL_Z"))
        retractXFact = controller.getParameterFact(-1, _name("RETRACT_X"))
        retractYFact = controller.getParameterFact(-1, _name("RETRACT_Y"))
        retractZFact = controller.getParameterFact(-1, _name("RETRACT_Z"))
        pitchMinFact = controller.getParameterFact(-1, _name("PITCH_MIN"))
        pitchMaxFact = controller.getParameterFact(-1, _name("PITCH_MAX"))
        rollMinFact = controller.getParameterFact(-1, _name("ROLL_MIN"))
        rollMaxFact = controller.getParameterFact(-1, _name("ROLL_MAX"))
        yawMinFact = controller.getParameterFact(-1, _name("YAW_MIN"))
        yawMaxFact = controller.getParameterFact(-1, _name("YAW_MAX"))
        rcRateFact = controller.getParameterFact(-1, _name("RC_RATE"))
        pitchLeadFact = controller.getParameterFact(-1, _name("LEAD_PTCH"))
        rollLeadFact = controller.getParameterFact(-1, _name("LEAD_RLL"))
    }
}
