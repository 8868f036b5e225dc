import QtQuick
import QtPositioning
import MOX
import Aerivon.Controls

// The logic behind the guided commands, without their user interface: which action is offered
// for the active vehicle's state, the confirmation request that fills the confirmation bar, and
// the execution of a confirmed action through the vehicle's own operations (the firmware plugin
// chooses the MAVLink command).
Item {
    id: _root

    // The vehicle the actions apply to: the active one unless a caller (a test, a vehicle card)
    // names another.
    property var activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    property var missionController: null
    property var confirmDialog: null
    property var guidedValueSlider: null
    property var flyViewSettings: Aerivon.settingsManager ? Aerivon.settingsManager.flyViewSettings : null
    property var flyViewOptions: (Aerivon.corePlugin && Aerivon.corePlugin.options) ? Aerivon.corePlugin.options.flyView : null
    property var unitsConversion: Aerivon.unitsConversion
    // Selected vehicles of the multi-vehicle panel.
    property var selectedVehicles: []

    readonly property int actionRTL: 1
    readonly property int actionLand: 2
    readonly property int actionTakeoff: 3
    readonly property int actionArm: 4
    readonly property int actionDisarm: 5
    readonly property int actionEmergencyStop: 6
    readonly property int actionChangeAlt: 7
    readonly property int actionGoto: 8
    readonly property int actionSetWaypoint: 9
    readonly property int actionOrbit: 10
    readonly property int actionLandAbort: 11
    readonly property int actionStartMission: 12
    readonly property int actionContinueMission: 13
    readonly property int actionResumeMission: 14
    readonly property int _actionUnused: 15
    readonly property int actionResumeMissionUploadFail: 16
    readonly property int actionPause: 17
    readonly property int actionMVPause: 18
    readonly property int actionMVStartMission: 19
    readonly property int actionROI: 20
    readonly property int actionForceArm: 21
    readonly property int actionChangeSpeed: 22
    readonly property int actionSetHome: 24
    readonly property int actionSetEstimatorOrigin: 25
    readonly property int actionSetFlightMode: 26
    readonly property int actionChangeHeading: 27
    readonly property int actionMVArm: 28
    readonly property int actionMVDisarm: 29
    readonly property int actionChangeLoiterRadius: 30
    readonly property int customActionStart: 10000

    readonly property string rtlTitle: qsTr("Return")
    readonly property string landTitle: qsTr("Land")
    readonly property string takeoffTitle: qsTr("Takeoff")
    readonly property string armTitle: qsTr("Arm")
    readonly property string forceArmTitle: qsTr("Force Arm")
    readonly property string disarmTitle: qsTr("Disarm")
    readonly property string emergencyStopTitle: qsTr("EMERGENCY STOP")
    readonly property string changeAltTitle: qsTr("Change Altitude")
    readonly property string gotoTitle: qsTr("Go To Location")
    readonly property string setWaypointTitle: qsTr("Set Waypoint")
    readonly property string orbitTitle: qsTr("Orbit")
    readonly property string landAbortTitle: qsTr("Land Abort")
    readonly property string startMissionTitle: qsTr("Start Mission")
    readonly property string continueMissionTitle: qsTr("Continue Mission")
    readonly property string resumeMissionUploadFailTitle: qsTr("Resume FAILED")
    readonly property string pauseTitle: qsTr("Pause")
    readonly property string mvPauseTitle: qsTr("Pause (MV)")
    readonly property string mvStartMissionTitle: qsTr("Start Mission (MV)")
    readonly property string roiTitle: qsTr("ROI")
    readonly property string setHomeTitle: qsTr("Set Home")
    readonly property string setEstimatorOriginTitle: qsTr("Set Estimator Origin")
    readonly property string setFlightModeTitle: qsTr("Set Flight Mode")
    readonly property string changeHeadingTitle: qsTr("Change Heading")
    readonly property string mvArmTitle: qsTr("Arm (MV)")
    readonly property string mvDisarmTitle: qsTr("Disarm (MV)")
    readonly property string changeLoiterRadiusTitle: qsTr("Change Loiter Radius")
    readonly property string changeSpeedTitle: _vehicleInFwdFlight ? qsTr("Change Airspeed") : qsTr("Change Max Ground Speed")

    readonly property string rtlMessage: qsTr("Return to the launch position of the vehicle")
    readonly property string landMessage: qsTr("Land the vehicle at the current position")
    readonly property string takeoffMessage: qsTr("Takeoff and hold position")
    readonly property string armMessage: qsTr("Arm the vehicle.")
    readonly property string forceArmMessage: qsTr("WARNING: This will force arming of the vehicle bypassing any safety checks.")
    readonly property string disarmMessage: qsTr("Disarm the vehicle")
    readonly property string emergencyStopMessage: qsTr("WARNING: THIS WILL STOP ALL MOTORS. IF VEHICLE IS CURRENTLY IN THE AIR IT WILL CRASH.")
    readonly property string changeAltMessage: qsTr("Change the altitude of the vehicle up or down")
    readonly property string gotoMessage: qsTr("Move the vehicle to the specified location")
    readonly property string setWaypointMessage: qsTr("Adjust current waypoint to %1").arg(_actionData)
    readonly property string orbitMessage: qsTr("Orbit the vehicle around the specified location")
    readonly property string landAbortMessage: qsTr("Abort the landing sequence")
    readonly property string startMissionMessage: qsTr("Takeoff and start the current mission")
    readonly property string continueMissionMessage: qsTr("Continue the mission from the current waypoint")
    readonly property string resumeMissionUploadFailMessage: qsTr("Upload of resume mission failed. Confirm to retry upload")
    readonly property string pauseMessage: qsTr("Pause at current position")
    readonly property string mvPauseMessage: qsTr("Pause selected vehicles at their current position")
    readonly property string mvStartMissionMessage: qsTr("Takeoff and start the current mission for selected vehicles")
    readonly property string roiMessage: qsTr("Make the specified location a Region Of Interest")
    readonly property string setHomeMessage: qsTr("Set vehicle home as the specified location. This will affect Return to Home position")
    readonly property string setEstimatorOriginMessage: qsTr("Make the specified location the estimator origin")
    readonly property string setFlightModeMessage: qsTr("Set the vehicle flight mode to %1").arg(_actionData)
    readonly property string changeHeadingMessage: qsTr("Set the vehicle heading towards the specified location")
    readonly property string mvArmMessage: qsTr("Arm selected vehicles.")
    readonly property string mvDisarmMessage: qsTr("Disarm selected vehicles.")
    readonly property string changeLoiterRadiusMessage: qsTr("Change the forward flight loiter radius")
    readonly property string changeSpeedMessage: _vehicleInFwdFlight ? qsTr("Change the equivalent airspeed setpoint") : qsTr("Change the maximum horizontal cruise speed")

    // ---- Vehicle state -------------------------------------------------------------------------

    readonly property bool _haveVehicle: activeVehicle !== null && activeVehicle !== undefined
    readonly property var _supports: _haveVehicle && activeVehicle.supports ? activeVehicle.supports : null
    readonly property var _readiness: _haveVehicle && activeVehicle.readiness ? activeVehicle.readiness : null
    readonly property bool _vehicleArmed: _haveVehicle && activeVehicle.armed === true
    readonly property bool _vehicleUnderway: _haveVehicle && activeVehicle.underway === true
    readonly property bool _vehicleAirborne: _haveVehicle && activeVehicle.airborne === true
    readonly property bool _vehicleLanding: _haveVehicle && activeVehicle.landing === true
    readonly property bool _vehicleInFwdFlight: _haveVehicle && activeVehicle.inFwdFlight === true
    readonly property bool _vehicleFixedWing: _haveVehicle && activeVehicle.fixedWing === true
    readonly property string _flightMode: _haveVehicle && activeVehicle.flightMode ? activeVehicle.flightMode : ""
    readonly property bool _vehiclePaused: _haveVehicle && _flightMode !== "" && _flightMode === activeVehicle.pauseFlightMode
    readonly property bool _vehicleInRTLMode: _haveVehicle && _flightMode !== ""
                                              && (_flightMode === activeVehicle.rtlFlightMode || _flightMode === activeVehicle.smartRTLFlightMode)
    readonly property bool _vehicleInLandMode: _haveVehicle && _flightMode !== "" && _flightMode === activeVehicle.landFlightMode
    readonly property bool _vehicleInMissionMode: _haveVehicle && _flightMode !== "" && _flightMode === activeVehicle.missionFlightMode
    readonly property bool _missionActive: _vehicleArmed && (_vehicleInLandMode || _vehicleInRTLMode || _vehicleInMissionMode)
    readonly property int _visualItemsCount: missionController && missionController.visualItems ? missionController.visualItems.count : 0
    readonly property bool _missionAvailable: missionController ? missionController.containsItems === true : false
    readonly property int _currentMissionIndex: missionController && missionController.currentMissionIndex !== undefined ? missionController.currentMissionIndex : -1
    readonly property int _resumeMissionIndex: missionController && missionController.resumeMissionIndex !== undefined ? missionController.resumeMissionIndex : -1
    property bool _vehicleWasUnderway: false
    readonly property bool _fixedWingOnApproach: _vehicleFixedWing && _vehicleLanding
    readonly property bool _speedLimitsAvailable: _haveVehicle && (_vehicleInFwdFlight ? activeVehicle.haveFWSpeedLimits === true : activeVehicle.haveMRSpeedLimits === true)
    readonly property real _rcRSSI: _haveVehicle && activeVehicle.rcRSSI ? Number(activeVehicle.rcRSSI.rawValue) : 0
    readonly property bool _rcRSSIAvailable: _rcRSSI > 0 && _rcRSSI <= 100
    readonly property bool _guidedActionsEnabled: _haveVehicle
    readonly property bool _supportsGuided: _supports !== null && _supports.guidedMode === true
    readonly property bool _hideEmergencyStop: flyViewOptions ? !flyViewOptions.guidedBarShowEmergencyStop : false
    readonly property bool _hideOrbit: flyViewOptions ? !flyViewOptions.guidedBarShowOrbit : false
    readonly property bool _hideROI: flyViewOptions ? !flyViewOptions.guidedBarShowROI : false
    readonly property bool __roiSupported: !_hideROI && _supports !== null && _supports.roiMode === true
    readonly property bool __orbitSupported: !_hideOrbit && _supports !== null && _supports.orbitMode === true
    readonly property bool _homeAltitudeKnown: _haveVehicle && activeVehicle.homePosition !== undefined && activeVehicle.homePosition.isValid
                                               && !isNaN(activeVehicle.homePosition.altitude)
    readonly property bool _allowForceArm: flyViewSettings ? flyViewSettings.allowForceArm.rawValue === true : false
    readonly property bool _enableAutomaticMissionPopups: flyViewSettings ? flyViewSettings.enableAutomaticMissionPopups.rawValue === true : true
    // The forward-flight go-to circle registered by the map engine (shown while a loiter go-to is held).
    property var fwdFlightGotoMapCircle: null
    property var orbitMapCircle: null
    readonly property bool _fwdFlightGotoCircleVisible: fwdFlightGotoMapCircle !== null && fwdFlightGotoMapCircle.visible === true

    readonly property bool armReady: _readiness !== null && _readiness.canArm === true
    readonly property bool takeoffReady: _readiness !== null && _readiness.canTakeoff === true
    readonly property bool startMissionReady: _readiness !== null && _readiness.canStartMission === true

    // ---- When each action is offered -----------------------------------------------------------

    readonly property bool showEmergencyStop: !_hideEmergencyStop && _vehicleArmed && _vehicleAirborne
    readonly property bool showArm: _guidedActionsEnabled && !_vehicleArmed
    readonly property bool showForceArm: _guidedActionsEnabled && !_vehicleArmed && _allowForceArm
    readonly property bool showDisarm: _vehicleArmed && !_vehicleAirborne
    readonly property bool showRTL: _guidedActionsEnabled && _vehicleArmed && _supportsGuided && _haveVehicle && !!activeVehicle.rtlFlightMode
                                    && _vehicleUnderway && !_vehicleInRTLMode
    readonly property bool showTakeoff: _guidedActionsEnabled && _supports !== null
                                        && (_supports.guidedTakeoffWithAltitude === true || _supports.guidedTakeoffWithoutAltitude === true) && !_vehicleUnderway
    readonly property bool showLand: _guidedActionsEnabled && _supportsGuided && _vehicleArmed && !_vehicleFixedWing && !_vehicleInLandMode
    readonly property bool showStartMission: _guidedActionsEnabled && _missionAvailable && !_missionActive && !_vehicleUnderway
    readonly property bool showContinueMission: _guidedActionsEnabled && _missionAvailable && !_missionActive && _vehicleArmed && _vehicleUnderway
                                                && _currentMissionIndex < _visualItemsCount - 1
    readonly property bool showPause: _guidedActionsEnabled && _vehicleArmed && _supports !== null && _supports.pauseVehicle === true
                                      && _vehicleUnderway && !_vehiclePaused && !_fixedWingOnApproach
    readonly property bool showChangeAlt: _guidedActionsEnabled && _vehicleUnderway && _supportsGuided && _vehicleArmed && !_missionActive
    readonly property bool showChangeLoiterRadius: showChangeAlt && _vehicleInFwdFlight && _fwdFlightGotoCircleVisible
    readonly property bool showChangeSpeed: showChangeAlt && _speedLimitsAvailable
    readonly property bool showOrbit: _guidedActionsEnabled && _vehicleUnderway && __orbitSupported && !_missionActive && _homeAltitudeKnown
    readonly property bool showROI: _guidedActionsEnabled && _vehicleUnderway && __roiSupported
    readonly property bool showLandAbort: _guidedActionsEnabled && _vehicleUnderway && _fixedWingOnApproach
    readonly property bool showGotoLocation: _guidedActionsEnabled && _vehicleUnderway
    readonly property bool showSetHome: _guidedActionsEnabled
    // MAV_SYS_STATUS_SENSOR_GPS
    readonly property bool showSetEstimatorOrigin: _haveVehicle && ((Number(activeVehicle.sensorsPresentBits) & 32) === 0)
    readonly property bool showChangeHeading: _guidedActionsEnabled && _vehicleUnderway
    readonly property bool showResumeMission: _haveVehicle && !_vehicleArmed && _vehicleWasUnderway && _missionAvailable
                                              && _resumeMissionIndex > 0 && _resumeMissionIndex < _visualItemsCount - 2

    readonly property bool takeoffLandSlotShowsLand: _vehicleUnderway
    readonly property bool guidedUIVisible: confirmDialog !== null && confirmDialog.visible === true

    // The data of the action being confirmed, for the messages with a placeholder.
    property var _actionData

    signal showStartMissionChangedPrompt()

    on_VehicleUnderwayChanged: if (!_vehicleUnderway) _vehicleWasUnderway = true
    onActiveVehicleChanged: _vehicleWasUnderway = false

    onShowStartMissionChanged: _startMissionPrompt()
    onStartMissionReadyChanged: _startMissionPrompt()
    onShowContinueMissionChanged: if (showContinueMission && _enableAutomaticMissionPopups) confirmAction(actionContinueMission)
    onShowLandAbortChanged: if (showLandAbort) confirmAction(actionLandAbort)

    function _startMissionPrompt() {
        if (showStartMission && startMissionReady && _enableAutomaticMissionPopups) {
            confirmAction(actionStartMission)
        }
    }

    Connections {
        target: _root.missionController
        ignoreUnknownSignals: true
        function onResumeMissionUploadFail() { _root.confirmAction(_root.actionResumeMissionUploadFail) }
    }

    Connections {
        target: _root.unitsConversion
        ignoreUnknownSignals: true
        // The slider follows the display units while it is shown.
        function onUnitsChanged() {
            if (_root.guidedValueSlider && _root.guidedValueSlider.visible && _root.confirmDialog) {
                _root.setupSlider(_root.confirmDialog.action)
            }
        }
    }

    // ---- Units ---------------------------------------------------------------------------------

    function _toVertical(meters) {
        return unitsConversion ? Number(unitsConversion.metersToAppSettingsVerticalDistanceUnits(meters)) : meters
    }
    function _fromVertical(value) {
        return unitsConversion ? Number(unitsConversion.appSettingsVerticalDistanceUnitsToMeters(value)) : value
    }
    function _toSpeed(metersSecond) {
        return unitsConversion ? Number(unitsConversion.metersSecondToAppSettingsSpeedUnits(metersSecond)) : metersSecond
    }
    function _fromSpeed(value) {
        return unitsConversion ? Number(unitsConversion.appSettingsSpeedUnitsToMetersSecond(value)) : value
    }
    function _settingValue(name, fallback) {
        if (flyViewSettings && flyViewSettings[name]) {
            const value = Number(flyViewSettings[name].rawValue)
            return isNaN(value) ? fallback : value
        }
        return fallback
    }
    // The vehicle's relative altitude in metres, NaN when it is not known.
    function _relativeAltitude() {
        if (!_haveVehicle || !activeVehicle.altitudeRelative) {
            return NaN
        }
        return Number(activeVehicle.altitudeRelative.rawValue)
    }

    // ---- Value slider --------------------------------------------------------------------------

    function setupSlider(actionCode) {
        if (!guidedValueSlider) {
            return
        }
        const maxAltitude = _settingValue("guidedMaximumAltitude", 121.92)
        let currentAltitude = _relativeAltitude()
        if (actionCode === actionTakeoff) {
            const minimum = _haveVehicle ? Number(activeVehicle.minimumTakeoffAltitudeMeters()) : 2.5
            guidedValueSlider.setupSlider(guidedValueSlider.sliderTypeTakeoff, _toVertical(minimum), _toVertical(maxAltitude), _toVertical(minimum), qsTr("Height (rel)"))
        } else if (actionCode === actionChangeAlt || actionCode === actionOrbit || actionCode === actionGoto || actionCode === actionPause) {
            const minAltitude = _settingValue("guidedMinimumAltitude", 2)
            if (isNaN(currentAltitude)) {
                currentAltitude = minAltitude
            }
            guidedValueSlider.setupSlider(guidedValueSlider.sliderTypeAltitude, _toVertical(minAltitude), _toVertical(maxAltitude), _toVertical(currentAltitude), qsTr("Alt (rel)"))
        } else if (actionCode === actionROI) {
            guidedValueSlider.setupSlider(guidedValueSlider.sliderTypeAltitude, 0, _toVertical(maxAltitude), 0, qsTr("Alt (rel)"))
        } else if (actionCode === actionChangeSpeed) {
            if (_vehicleInFwdFlight && _haveVehicle && activeVehicle.haveFWSpeedLimits) {
                const minSpeed = Math.round(_toSpeed(activeVehicle.minimumEquivalentAirspeed()) * 10) / 10
                const maxSpeed = Math.round(_toSpeed(activeVehicle.maximumEquivalentAirspeed()) * 10) / 10
                const airspeed = activeVehicle.airSpeed ? Number(activeVehicle.airSpeed.rawValue) : NaN
                guidedValueSlider.setupSlider(guidedValueSlider.sliderTypeSpeed, minSpeed, maxSpeed, isNaN(airspeed) ? minSpeed : _toSpeed(airspeed), qsTr("Airspeed"))
            } else if (!_vehicleInFwdFlight && _haveVehicle && activeVehicle.haveMRSpeedLimits) {
                const maxSpeed = Math.round(_toSpeed(activeVehicle.maximumHorizontalSpeedMultirotorMetersSecond()) * 10) / 10
                guidedValueSlider.setupSlider(guidedValueSlider.sliderTypeSpeed, Math.round(_toSpeed(0.1) * 10) / 10, maxSpeed, maxSpeed / 2, qsTr("Speed"))
            } else {
                console.error("setupSlider called for inapproproate change speed action")
            }
        }
    }

    // ---- Requests ------------------------------------------------------------------------------

    // Drops whatever waits for confirmation; a map mark of the dropped action (a go-to label)
    // goes with it, a confirmed one stays.
    function closeAll() {
        if (confirmDialog) {
            confirmDialog.confirmCancelled(null)
        }
        if (guidedValueSlider) {
            guidedValueSlider.visible = false
        }
    }

    function armVehicleRequest() { confirmAction(actionArm) }
    function forceArmVehicleRequest() { confirmAction(actionForceArm) }
    function disarmVehicleRequest() { confirmAction(showEmergencyStop ? actionEmergencyStop : actionDisarm) }

    // The title, message and conditions of an action; null for a code this controller does not
    // know (a custom action or a mistake).
    function actionInfo(actionCode) {
        switch (actionCode) {
        case actionRTL: return { title: rtlTitle, message: rtlMessage, hide: () => !showRTL, option: (_supports && _supports.smartRTL) ? qsTr("Smart RTL") : "" }
        case actionLand: return { title: landTitle, message: landMessage, hide: () => !showLand }
        case actionTakeoff: return { title: takeoffTitle, message: takeoffMessage, hide: () => !showTakeoff || !takeoffReady,
                                     slider: _supports !== null && _supports.guidedTakeoffWithAltitude === true }
        case actionArm: return { title: armTitle, message: armMessage, hide: () => !showArm || !armReady }
        case actionForceArm: return { title: forceArmTitle, message: forceArmMessage, hide: () => !showForceArm }
        case actionDisarm: return { title: disarmTitle, message: disarmMessage, hide: () => !showDisarm }
        case actionEmergencyStop: return { title: emergencyStopTitle, message: emergencyStopMessage, hide: () => !showEmergencyStop }
        case actionChangeAlt: return { title: changeAltTitle, message: changeAltMessage, hide: () => !showChangeAlt, slider: true }
        case actionGoto: return { title: gotoTitle, message: gotoMessage, hide: () => !showGotoLocation }
        case actionSetWaypoint: return { title: setWaypointTitle, message: setWaypointMessage }
        case actionOrbit: return { title: orbitTitle, message: orbitMessage, hide: () => !showOrbit, slider: true }
        case actionLandAbort: return { title: landAbortTitle, message: landAbortMessage, hide: () => !showLandAbort }
        case actionStartMission: return { title: startMissionTitle, message: startMissionMessage, hide: () => !showStartMission || !startMissionReady, delayed: true }
        case actionContinueMission: return { title: continueMissionTitle, message: continueMissionMessage, hide: () => !showContinueMission, delayed: true }
        case actionResumeMissionUploadFail: return { title: resumeMissionUploadFailTitle, message: resumeMissionUploadFailMessage, hide: () => !showResumeMission }
        case actionPause: return { title: pauseTitle, message: pauseMessage, hide: () => !showPause, slider: true }
        case actionMVPause: return { title: mvPauseTitle, message: mvPauseMessage }
        case actionMVStartMission: return { title: mvStartMissionTitle, message: mvStartMissionMessage }
        case actionROI: return { title: roiTitle, message: roiMessage, hide: () => !showROI, slider: true }
        case actionChangeSpeed: return { title: changeSpeedTitle, message: changeSpeedMessage, slider: true }
        case actionSetHome: return { title: setHomeTitle, message: setHomeMessage, hide: () => !showSetHome }
        case actionSetEstimatorOrigin: return { title: setEstimatorOriginTitle, message: setEstimatorOriginMessage, hide: () => !showSetEstimatorOrigin }
        case actionSetFlightMode: return { title: setFlightModeTitle, message: setFlightModeMessage }
        case actionChangeHeading: return { title: changeHeadingTitle, message: changeHeadingMessage, hide: () => !showChangeHeading }
        case actionMVArm: return { title: mvArmTitle, message: mvArmMessage }
        case actionMVDisarm: return { title: mvDisarmTitle, message: mvDisarmMessage }
        case actionChangeLoiterRadius: return { title: changeLoiterRadiusTitle, message: changeLoiterRadiusMessage, hide: () => !showChangeLoiterRadius }
        }
        return null
    }

    // Asks for confirmation of an action; returns whether the confirmation bar was filled.
    function confirmAction(actionCode, actionData, mapIndicator) {
        // The messages that name the action's data ("Adjust current waypoint to %1") read it when
        // the action's texts are looked up, so it is taken first.
        _actionData = actionData
        const info = actionInfo(actionCode)
        if (!info) {
            if (customActions.customConfirmAction(actionCode, actionData, mapIndicator, confirmDialog)) {
                return true
            }
            console.warn("Unknown actionCode", actionCode)
            return false
        }
        // Arming while underway and disarming in the air are never offered.
        if ((actionCode === actionArm && (_vehicleUnderway || !_guidedActionsEnabled)) || (actionCode === actionDisarm && _vehicleAirborne)) {
            return false
        }
        if (!confirmDialog) {
            return false
        }
        if (actionCode === actionResumeMission) {
            return false
        }
        // An action that does not apply now is not offered at all.
        if (info.hide && info.hide()) {
            return false
        }
        if (confirmDialog.mapIndicator && confirmDialog.mapIndicator !== mapIndicator) {
            confirmDialog.confirmCancelled(mapIndicator)
        } else {
            confirmDialog.reset()
        }
        confirmDialog.action = actionCode
        confirmDialog.actionData = actionData
        confirmDialog.mapIndicator = mapIndicator === undefined ? null : mapIndicator
        if (actionCode === actionChangeLoiterRadius && fwdFlightGotoMapCircle) {
            confirmDialog.mapIndicator = fwdFlightGotoMapCircle
            fwdFlightGotoMapCircle.startLoiterRadiusEdit()
        }
        confirmDialog.title = info.title
        confirmDialog.message = info.message
        confirmDialog.optionText = info.option ? info.option : ""
        confirmDialog.optionChecked = false
        confirmDialog.hideTrigger = Qt.binding(info.hide ? info.hide : () => false)
        if (info.slider && guidedValueSlider) {
            setupSlider(actionCode)
            guidedValueSlider.visible = true
        } else if (guidedValueSlider) {
            guidedValueSlider.visible = false
        }
        confirmDialog.show(!info.delayed)
        return true
    }

    // Performs an action at once; false when it failed, so that a map indicator is restored.
    function executeAction(actionCode, actionData, sliderOutputValue, optionChecked) {
        const vehicle = activeVehicle
        const sliderMeters = _fromVertical(sliderOutputValue === undefined ? 0 : sliderOutputValue)
        switch (actionCode) {
        case actionRTL:
            vehicle.guidedModeRTL(optionChecked === true)
            break
        case actionLand:
            vehicle.guidedModeLand()
            break
        case actionTakeoff:
            if (_supports && _supports.guidedTakeoffWithAltitude) {
                vehicle.guidedModeTakeoff(sliderMeters)
            } else {
                vehicle.startTakeoff()
            }
            break
        case actionResumeMission:
        case actionResumeMissionUploadFail:
            if (missionController) {
                missionController.resumeMission(_resumeMissionIndex)
            }
            break
        case actionStartMission:
        case actionContinueMission:
            vehicle.startMission()
            break
        case actionMVStartMission:
            for (const selected of selectedVehicles) {
                if (selected.armed) {
                    selected.startMission()
                }
            }
            break
        case actionArm:
            vehicle.armed = true
            break
        case actionMVArm:
            for (const selected of selectedVehicles) {
                selected.armed = true
            }
            break
        case actionDisarm:
            vehicle.armed = false
            break
        case actionMVDisarm:
            for (const selected of selectedVehicles) {
                selected.armed = false
            }
            break
        case actionForceArm:
            vehicle.forceArm()
            break
        case actionEmergencyStop:
            vehicle.emergencyStop()
            break
        case actionChangeAlt: {
            const change = sliderMeters - _relativeAltitude()
            if (!isNaN(change)) {
                vehicle.guidedModeChangeAltitude(change, false)
            }
            break
        }
        case actionPause: {
            // Pausing comes first and on its own: a vehicle that cannot change altitude (a rover,
            // or one whose altitude is not known) must still stop. The altitude change follows
            // only when the operator moved the slider: the vehicle may have climbed or sunk since
            // the slider was set up, and an untouched slider must not send it back there.
            vehicle.pauseVehicle()
            const operatorChose = guidedValueSlider !== null && guidedValueSlider.changedByOperator
            const change = sliderMeters - _relativeAltitude()
            if (operatorChose && !isNaN(change) && Math.abs(change) >= _pauseAltitudeTolerance) {
                vehicle.guidedModeChangeAltitude(change, false)
            }
            break
        }
        case actionMVPause:
            for (const selected of selectedVehicles) {
                selected.pauseVehicle()
            }
            break
        case actionChangeLoiterRadius: {
            if (!fwdFlightGotoMapCircle) {
                return false
            }
            const sign = fwdFlightGotoMapCircle.clockwiseRotation ? 1 : -1
            const radius = Math.abs(Number(fwdFlightGotoMapCircle.radius.rawValue))
            return vehicle.guidedModeGotoLocation(fwdFlightGotoMapCircle.coordinate, sign * radius)
        }
        case actionGoto: {
            const loiterRadius = _vehicleInFwdFlight ? _settingValue("forwardFlightGoToLocationLoiterRad", 80) : 0
            return vehicle.guidedModeGotoLocation(actionData, loiterRadius)
        }
        case actionSetWaypoint:
            vehicle.setCurrentMissionSequence(actionData)
            break
        case actionOrbit: {
            if (!orbitMapCircle) {
                return false
            }
            const sign = orbitMapCircle.clockwiseRotation ? 1 : -1
            vehicle.guidedModeOrbit(orbitMapCircle.center, orbitMapCircle.radius() * sign, vehicle.homePosition.altitude + sliderMeters)
            break
        }
        case actionLandAbort:
            vehicle.abortLanding(50)
            break
        case actionROI:
            return vehicle.guidedModeROI(actionData, sliderMeters)
        case actionChangeSpeed: {
            if (!vehicle) {
                break
            }
            const speed = _fromSpeed(sliderOutputValue)
            if (_vehicleInFwdFlight) {
                vehicle.guidedModeChangeEquivalentAirspeedMetersSecond(speed)
            } else {
                vehicle.guidedModeChangeGroundSpeedMetersSecond(speed)
            }
            break
        }
        case actionSetHome:
            vehicle.doSetHome(actionData)
            break
        case actionSetEstimatorOrigin:
            vehicle.setEstimatorOrigin(actionData)
            break
        case actionSetFlightMode:
            vehicle.flightMode = actionData
            break
        case actionChangeHeading:
            vehicle.guidedModeChangeHeading(actionData)
            break
        default:
            if (!customActions.customExecuteAction(actionCode, actionData, sliderOutputValue, optionChecked)) {
                console.warn("Internal error: unknown actionCode", actionCode)
                return false
            }
            break
        }
        return true
    }

    // Below this change (in metres) a pause does not also move the vehicle up or down.
    readonly property real _pauseAltitudeTolerance: 0.1

    CustomGuidedActionsController {
        id: customActions
    }
}
