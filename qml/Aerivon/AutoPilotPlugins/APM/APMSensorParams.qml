import QtQuick
import MOX

// The sensor parameters of the sensors page and its summary; a parameter the vehicle lacks is an
// empty Fact.
QtObject {
    required property var factPanelController

    function _fact(name) {
        return factPanelController.parameterExists(-1, name) ? factPanelController.getParameterFact(-1, name) : _emptyFact
    }
    function _exists(name) { return factPanelController.parameterExists(-1, name) }

    readonly property Fact _emptyFact: Fact { }

    readonly property bool compassPrimaryFactAvailable: _exists("COMPASS_PRIMARY")
    readonly property var compassPrimaryFact: _fact("COMPASS_PRIMARY")
    readonly property var rgCompassPrimary: compassPrimaryFactAvailable
        ? [compassPrimaryFact.rawValue == 0, compassPrimaryFact.rawValue == 1, compassPrimaryFact.rawValue == 2] : [false, false, false]

    readonly property var rgCompassId: [_fact("COMPASS_DEV_ID"), _fact("COMPASS_DEV_ID2"), _fact("COMPASS_DEV_ID3")]
    readonly property var rgCompassAvailable: [rgCompassId[0].rawValue > 0, rgCompassId[1].rawValue > 0, rgCompassId[2].rawValue > 0]

    readonly property bool compassPrioFactsAvailable: _exists("COMPASS_PRIO1_ID")
    readonly property var rgCompassPrio: [_fact("COMPASS_PRIO1_ID"), _fact("COMPASS_PRIO2_ID"), _fact("COMPASS_PRIO3_ID")]

    readonly property var rgCompassRotParamAvailable: [_exists("COMPASS_ORIENT"), _exists("COMPASS_ORIENT2"), _exists("COMPASS_ORIENT3")]
    readonly property var rgCompassRotFact: [_fact("COMPASS_ORIENT"), _fact("COMPASS_ORIENT2"), _fact("COMPASS_ORIENT3")]

    readonly property var rgCompassUseParamAvailable: [_exists("COMPASS_USE"), _exists("COMPASS_USE2"), _exists("COMPASS_USE3")]
    readonly property var rgCompassUseFact: [_fact("COMPASS_USE"), _fact("COMPASS_USE2"), _fact("COMPASS_USE3")]
    readonly property var rgCompassUse: [!rgCompassUseParamAvailable[0] || rgCompassUseFact[0].rawValue != 0,
                                         !rgCompassUseParamAvailable[1] || rgCompassUseFact[1].rawValue != 0,
                                         !rgCompassUseParamAvailable[2] || rgCompassUseFact[2].rawValue != 0]

    readonly property var rgCompassExternalParamAvailable: [_exists("COMPASS_EXTERNAL"), _exists("COMPASS_EXTERN2"), _exists("COMPASS_EXTERN3")]
    readonly property var _rgCompassExternalFact: [_fact("COMPASS_EXTERNAL"), _fact("COMPASS_EXTERN2"), _fact("COMPASS_EXTERN3")]
    readonly property var rgCompassExternal: [_rgCompassExternalFact[0].rawValue != 0, _rgCompassExternalFact[1].rawValue != 0,
                                              _rgCompassExternalFact[2].rawValue != 0]

    readonly property var _rgOffsets: [[_fact("COMPASS_OFS_X"), _fact("COMPASS_OFS_Y"), _fact("COMPASS_OFS_Z")],
                                       [_fact("COMPASS_OFS2_X"), _fact("COMPASS_OFS2_Y"), _fact("COMPASS_OFS2_Z")],
                                       [_fact("COMPASS_OFS3_X"), _fact("COMPASS_OFS3_Y"), _fact("COMPASS_OFS3_Z")]]
    function _calibrated(i) {
        return rgCompassAvailable[i] && _rgOffsets[i][0].rawValue != 0 && _rgOffsets[i][1].rawValue != 0 && _rgOffsets[i][2].rawValue != 0
    }
    readonly property var rgCompassCalibrated: [_calibrated(0), _calibrated(1), _calibrated(2)]

    readonly property var declinationFact: _fact("COMPASS_DEC")

    readonly property var rgInsId: [_fact("INS_ACC_ID"), _fact("INS_ACC2_ID"), _fact("INS_ACC3_ID")]
    readonly property bool baroIdAvailable: _exists("BARO1_DEVID")
    readonly property var rgBaroId: [_fact("BARO1_DEVID"), _fact("BARO2_DEVID"), _fact("BARO3_DEVID")]
}
