import QtQuick
import QtTest
import QtPositioning
import Aerivon
import Aerivon.Controls
import Aerivon.FlyView

// The guided actions against a stand-in vehicle: which action is offered in which vehicle state,
// and what a confirmed action calls on the vehicle.
Item {
    id: root
    width: 1000
    height: 700

    // Display units are metres and metres per second.
    QtObject {
        id: metricUnits
        signal unitsChanged()
        property string appSettingsVerticalDistanceUnitsString: "m"
        property string appSettingsSpeedUnitsString: "m/s"
        function metersToAppSettingsVerticalDistanceUnits(value) { return value }
        function appSettingsVerticalDistanceUnitsToMeters(value) { return value }
        function metersSecondToAppSettingsSpeedUnits(value) { return value }
        function appSettingsSpeedUnitsToMetersSecond(value) { return value }
    }

    QtObject {
        id: settings
        property var allowForceArm: QtObject { property var rawValue: false }
        property var enableAutomaticMissionPopups: QtObject { property var rawValue: false }
        property var guidedMinimumAltitude: QtObject { property var rawValue: 2 }
        property var guidedMaximumAltitude: QtObject { property var rawValue: 120 }
        property var forwardFlightGoToLocationLoiterRad: QtObject { property var rawValue: 80 }
    }

    Component {
        id: vehicleComponent

        QtObject {
            property int id: 1
            property bool armed: false
            property bool underway: false
            property bool airborne: false
            property bool landing: false
            property bool inFwdFlight: false
            property bool fixedWing: false
            property bool haveFWSpeedLimits: false
            property bool haveMRSpeedLimits: false
            property string flightMode: "Loiter"
            property string pauseFlightMode: "Brake"
            property string rtlFlightMode: "RTL"
            property string smartRTLFlightMode: "Smart RTL"
            property string landFlightMode: "Land"
            property string missionFlightMode: "Auto"
            property int sensorsPresentBits: 32
            property var homePosition: QtPositioning.coordinate(47.39, 8.54, 488)
            property var altitudeRelative: QtObject { property var rawValue: 10 }
            property var rcRSSI: QtObject { property var rawValue: 0 }
            property var supports: QtObject {
                property bool guidedMode: true
                property bool pauseVehicle: true
                property bool orbitMode: true
                property bool roiMode: true
                property bool smartRTL: false
                property bool guidedTakeoffWithAltitude: true
                property bool guidedTakeoffWithoutAltitude: false
            }
            property var readiness: QtObject {
                property bool canArm: true
                property bool canTakeoff: true
                property bool canStartMission: true
            }
            property var calls: []

            function _call(entry) { calls = calls.concat([entry]) }
            function minimumTakeoffAltitudeMeters() { return 2.5 }
            function guidedModeTakeoff(altitude) { _call(["guidedModeTakeoff", altitude]) }
            function startTakeoff() { _call(["startTakeoff"]) }
            function guidedModeLand() { _call(["guidedModeLand"]) }
            function guidedModeRTL(smart) { _call(["guidedModeRTL", smart]) }
            function pauseVehicle() { _call(["pauseVehicle"]) }
            function guidedModeChangeAltitude(change, pause) { _call(["guidedModeChangeAltitude", change, pause]) }
            function emergencyStop() { _call(["emergencyStop"]) }
            function guidedModeGotoLocation(coordinate, radius) { _call(["guidedModeGotoLocation", radius]); return coordinate.isValid }
            onArmedChanged: _call(["armed", armed])
        }
    }

    // Display units are feet and feet per second.
    QtObject {
        id: imperialUnits
        signal unitsChanged()
        property string appSettingsVerticalDistanceUnitsString: "ft"
        property string appSettingsSpeedUnitsString: "ft/s"
        function metersToAppSettingsVerticalDistanceUnits(value) { return value * 3.28084 }
        function appSettingsVerticalDistanceUnitsToMeters(value) { return value / 3.28084 }
        function metersSecondToAppSettingsSpeedUnits(value) { return value * 3.28084 }
        function appSettingsSpeedUnitsToMetersSecond(value) { return value / 3.28084 }
    }

    GuidedValueSlider {
        id: slider
        height: 500
        unitsConversion: metricUnits
    }

    GuidedActionConfirm {
        id: confirmBar
        guidedController: controller
        guidedValueSlider: slider
    }

    GuidedActionsController {
        id: controller
        activeVehicle: null
        flyViewSettings: settings
        flyViewOptions: null
        unitsConversion: metricUnits
        guidedValueSlider: slider
        confirmDialog: confirmBar
    }

    TestCase {
        name: "GuidedActions"
        when: windowShown

        property var vehicle: null

        function init() {
            controller.closeAll()
            vehicle = vehicleComponent.createObject(root)
            controller.activeVehicle = vehicle
        }

        function cleanup() {
            controller.activeVehicle = null
            controller.closeAll()
            vehicle.destroy()
            vehicle = null
        }

        function _apply(state) {
            for (const key in state) {
                if (key === "supports" || key === "readiness") {
                    for (const inner in state[key]) {
                        vehicle[key][inner] = state[key][inner]
                    }
                } else if (key === "homeAltitude") {
                    vehicle.homePosition = QtPositioning.coordinate(47.39, 8.54, state[key])
                } else {
                    vehicle[key] = state[key]
                }
            }
            vehicle.calls = []
        }

        readonly property var flying: ({ armed: true, underway: true, airborne: true, flightMode: "Guided" })

        function _merge(a, b) {
            return Object.assign({}, a, b)
        }

        // Each row: the vehicle's state and the offers that must hold (the others are not checked).
        function test_offers_data() {
            return [
                { tag: "landed, disarmed", state: {},
                  expect: { showArm: true, showDisarm: false, showTakeoff: true, showLand: false, showRTL: false, showPause: false,
                            showEmergencyStop: false, showChangeAlt: false, showGotoLocation: false, showSetHome: true,
                            takeoffLandSlotShowsLand: false, showForceArm: false } },
                { tag: "armed on the ground", state: { armed: true },
                  expect: { showArm: false, showDisarm: true, showTakeoff: true, showLand: true, showRTL: false, showEmergencyStop: false, showPause: false } },
                { tag: "flying guided", state: flying,
                  expect: { showArm: false, showDisarm: false, showEmergencyStop: true, showTakeoff: false, showLand: true, showRTL: true,
                            showPause: true, showChangeAlt: true, showGotoLocation: true, showOrbit: true, showROI: true,
                            showChangeHeading: true, takeoffLandSlotShowsLand: true, showChangeSpeed: false, showLandAbort: false } },
                { tag: "flying, paused", state: _merge(flying, { flightMode: "Brake" }), expect: { showPause: false, showChangeAlt: true } },
                { tag: "flying, returning", state: _merge(flying, { flightMode: "RTL" }),
                  expect: { showRTL: false, showChangeAlt: false, showOrbit: false, showPause: true, showLand: true } },
                { tag: "flying, smart return", state: _merge(flying, { flightMode: "Smart RTL" }), expect: { showRTL: false } },
                { tag: "flying, landing mode", state: _merge(flying, { flightMode: "Land" }), expect: { showLand: false, showChangeAlt: false } },
                { tag: "flying, unknown mode", state: _merge(flying, { flightMode: "Unknown 99" }),
                  expect: { showRTL: true, showLand: true, showPause: true, showChangeAlt: true } },
                { tag: "flying, no mode yet", state: _merge(flying, { flightMode: "" }), expect: { showPause: true, showRTL: true } },
                { tag: "fixed wing on approach", state: _merge(flying, { fixedWing: true, landing: true }),
                  expect: { showPause: false, showLandAbort: true, showLand: false } },
                { tag: "rover without guided mode", state: { armed: true, underway: true, supports: { guidedMode: false } },
                  expect: { showRTL: false, showLand: false, showChangeAlt: false, showPause: true, showEmergencyStop: false, showDisarm: true } },
                { tag: "no takeoff support", state: { supports: { guidedTakeoffWithAltitude: false, guidedTakeoffWithoutAltitude: false } },
                  expect: { showTakeoff: false } },
                { tag: "home without altitude", state: _merge(flying, { homeAltitude: NaN }), expect: { showOrbit: false, showROI: true } },
                { tag: "no orbit or ROI support", state: _merge(flying, { supports: { orbitMode: false, roiMode: false } }),
                  expect: { showOrbit: false, showROI: false } },
                { tag: "multirotor speed limits", state: _merge(flying, { haveMRSpeedLimits: true }), expect: { showChangeSpeed: true } },
                { tag: "no GPS sensor", state: { sensorsPresentBits: 0 }, expect: { showSetEstimatorOrigin: true } },
                { tag: "GPS sensor", state: {}, expect: { showSetEstimatorOrigin: false } },
                { tag: "not ready to arm", state: { readiness: { canArm: false } }, expect: { showArm: true, armReady: false } },
            ]
        }

        function test_offers(data) {
            _apply(data.state)
            for (const key in data.expect) {
                compare(controller[key], data.expect[key], key)
            }
        }

        function test_noVehicleOffersNothing() {
            controller.activeVehicle = null
            for (const key of ["showArm", "showDisarm", "showTakeoff", "showLand", "showRTL", "showPause", "showEmergencyStop",
                               "showSetHome", "showSetEstimatorOrigin", "showGotoLocation", "showResumeMission"]) {
                compare(controller[key], false, key)
            }
            verify(!controller.confirmAction(controller.actionArm))
        }

        function test_forceArmFollowsSetting() {
            settings.allowForceArm.rawValue = true
            compare(controller.showForceArm, true)
            settings.allowForceArm.rawValue = false
            compare(controller.showForceArm, false)
        }

        function test_armWhileUnderwayShowsNothing() {
            _apply({ armed: false, underway: true })
            verify(!controller.confirmAction(controller.actionArm))
            verify(!confirmBar.visible)
        }

        function test_disarmInTheAirAsksForEmergencyStop() {
            _apply(flying)
            verify(!controller.confirmAction(controller.actionDisarm))
            verify(!confirmBar.visible)
            controller.disarmVehicleRequest()
            verify(confirmBar.visible)
            compare(confirmBar.action, controller.actionEmergencyStop)
            compare(confirmBar.title, "EMERGENCY STOP")
            confirmBar.confirm()
            compare(vehicle.calls, [["emergencyStop"]])
        }

        function test_takeoffUsesTheSliderHeight() {
            verify(controller.confirmAction(controller.actionTakeoff))
            verify(confirmBar.visible)
            verify(slider.visible)
            compare(slider.minValue, 2.5)
            compare(slider.maxValue, 120)
            compare(slider.getOutputValue(), 2.5)
            slider.setCurrentValue(15, false)
            confirmBar.confirm()
            verify(!confirmBar.visible)
            verify(!slider.visible)
            compare(vehicle.calls, [["guidedModeTakeoff", 15]])
        }

        function test_takeoffWithoutAltitudeSupport() {
            _apply({ supports: { guidedTakeoffWithAltitude: false, guidedTakeoffWithoutAltitude: true } })
            verify(controller.confirmAction(controller.actionTakeoff))
            verify(!slider.visible)
            confirmBar.confirm()
            compare(vehicle.calls, [["startTakeoff"]])
        }

        function test_confirmedActionsReachTheVehicle_data() {
            return [
                { tag: "land", state: flying, action: 2, calls: [["guidedModeLand"]] },
                { tag: "return", state: flying, action: 1, calls: [["guidedModeRTL", false]] },
                { tag: "arm", state: {}, action: 4, calls: [["armed", true]] },
                { tag: "disarm", state: { armed: true }, action: 5, calls: [["armed", false]] },
            ]
        }

        function test_confirmedActionsReachTheVehicle(data) {
            _apply(data.state)
            vehicle.calls = []
            verify(controller.confirmAction(data.action))
            verify(confirmBar.visible)
            compare(vehicle.calls, [], "nothing is sent before the confirmation")
            confirmBar.confirm()
            compare(vehicle.calls, data.calls)
        }

        function test_smartReturnIsAnOption() {
            _apply(_merge(flying, { supports: { smartRTL: true } }))
            verify(controller.confirmAction(controller.actionRTL))
            compare(confirmBar.optionText, "Smart RTL")
            confirmBar.optionChecked = true
            confirmBar.confirm()
            compare(vehicle.calls, [["guidedModeRTL", true]])
        }

        // Pausing comes first and never depends on the altitude change.
        function test_pause_data() {
            return [
                { tag: "altitude kept", altitude: 10, slider: 10, calls: [["pauseVehicle"]] },
                { tag: "climb after pausing", altitude: 10, slider: 25, calls: [["pauseVehicle"], ["guidedModeChangeAltitude", 15, false]] },
                { tag: "unknown altitude", altitude: NaN, slider: 30, calls: [["pauseVehicle"]] },
                // The vehicle climbed while the bar was open: an untouched slider sends it nowhere.
                { tag: "slider untouched", altitude: 10, slider: undefined, climbedTo: 18, calls: [["pauseVehicle"]] },
            ]
        }

        function test_pause(data) {
            _apply(flying)
            vehicle.altitudeRelative.rawValue = data.altitude
            verify(controller.confirmAction(controller.actionPause))
            verify(slider.visible)
            if (data.slider !== undefined) {
                slider.setCurrentValue(data.slider, false)
            }
            if (data.climbedTo !== undefined) {
                vehicle.altitudeRelative.rawValue = data.climbedTo
            }
            confirmBar.confirm()
            compare(vehicle.calls, data.calls)
        }

        // The message names the waypoint asked for, the first time too.
        function test_setWaypointNamesTheWaypoint() {
            _apply(flying)
            verify(controller.confirmAction(controller.actionSetWaypoint, 3))
            compare(confirmBar.message, "Adjust current waypoint to 3")
            confirmBar.confirmCancelled(undefined)
            verify(controller.confirmAction(controller.actionSetWaypoint, 5))
            compare(confirmBar.message, "Adjust current waypoint to 5")
        }

        function test_barHidesWhenTheActionNoLongerApplies() {
            _apply(flying)
            verify(controller.confirmAction(controller.actionRTL))
            verify(confirmBar.visible)
            vehicle.flightMode = "RTL"
            verify(!confirmBar.visible)
            compare(vehicle.calls, [])
        }

        function test_closeCancels() {
            _apply(flying)
            verify(controller.confirmAction(controller.actionLand))
            confirmBar.confirmCancelled(undefined)
            verify(!confirmBar.visible)
            compare(vehicle.calls, [])
        }

        function test_unknownActionCode() {
            ignoreWarning(/Unknown actionCode/)
            verify(!controller.confirmAction(9999))
            verify(!confirmBar.visible)
            ignoreWarning(/Internal error: unknown actionCode/)
            compare(controller.executeAction(9999, undefined, 0, false), false)
        }

        function test_gotoFailureIsReported() {
            _apply(flying)
            compare(controller.executeAction(controller.actionGoto, QtPositioning.coordinate(), 0, false), false)
            compare(controller.executeAction(controller.actionGoto, QtPositioning.coordinate(47.4, 8.5), 0, false), true)
            compare(vehicle.calls, [["guidedModeGotoLocation", 0], ["guidedModeGotoLocation", 0]])
        }

        function test_sliderClampsAndRounds() {
            slider.setupSlider(slider.sliderTypeAltitude, 2, 120, 500, "Alt (rel)")
            compare(slider.getOutputValue(), 120)
            slider.setCurrentValue(12.34, false)
            compare(slider.getOutputValue(), 12.3)
            slider.setCurrentValue(NaN, false)
            compare(slider.getOutputValue(), 2)
        }

        // ---- The value tape ----

        function _tapeItem(name) { return findChild(slider, name) }
        // Where a tick lies relative to the pointer's centre, in pixels (negative: above it).
        function _tickOffset(value) {
            const tick = _tapeItem("guidedValueSlider_tick_" + value)
            const pointer = _tapeItem("guidedValueSlider_pointer")
            return tick.mapToItem(slider, 0, 0).y - (pointer.y + pointer.height / 2)
        }

        function test_hiddenTapeBuildsNoTicks() {
            const wasVisible = slider.visible
            slider.setupSlider(slider.sliderTypeAltitude, 2, 120, 30, "Alt (rel)")
            slider.visible = false
            compare(_tapeItem("guidedValueSlider_tick_30"), null)
            compare(_tapeItem("guidedValueSlider_tick_" + slider.tapeTopValue), null)
            // Shown: the whole tape is there at once.
            slider.visible = true
            verify(_tapeItem("guidedValueSlider_tick_30") !== null)
            verify(_tapeItem("guidedValueSlider_tick_" + slider.tapeTopValue) !== null)
            slider.visible = wasVisible
        }

        function test_tapeScale() {
            slider.unitsConversion = metricUnits
            slider.setupSlider(slider.sliderTypeAltitude, 2, 120, 30, "Alt (rel)")
            slider.visible = true
            compare(slider.getOutputValue(), 30)
            compare(_tapeItem("guidedValueSlider_value").text, "30.0 m")
            // The pointer shows the tick of its value; a major tick every 10 units, two large
            // lines apart, values growing upwards.
            fuzzyCompare(_tickOffset(30), 0, 1)
            fuzzyCompare(_tickOffset(40), -slider.majorTickSpacing, 1)
            fuzzyCompare(_tickOffset(20), slider.majorTickSpacing, 1)
            verify(slider.majorTickSpacing > 20)
            // Ticks beyond the range reach past its ends, half transparent.
            compare(_tapeItem("guidedValueSlider_tick_120").opacity, 1)
            compare(_tapeItem("guidedValueSlider_tick_0").opacity, 0.5)
            verify(slider.tapeTopValue >= 130)
            compare(slider.tapeTopValue % 10, 0)
            verify(_tapeItem("guidedValueSlider_tick_" + slider.tapeTopValue) !== null)
            // The tape stops at the ends of the range.
            const tape = _tapeItem("guidedValueSlider_tape")
            tape.contentY = -500
            tape.returnToBounds()
            tryCompare(slider, "pointerValue", 120)
            compare(slider.getOutputValue(), 120)
            slider.visible = false
        }

        function test_tapeDragAndType() {
            slider.unitsConversion = metricUnits
            slider.setupSlider(slider.sliderTypeAltitude, 2, 120, 30, "Alt (rel)")
            slider.visible = true
            verify(!slider.changedByOperator)
            const tape = _tapeItem("guidedValueSlider_tape")
            // Dragging the tape up brings lower values under the pointer.
            const x = tape.width / 4
            const startY = tape.height / 2
            mousePress(tape, x, startY)
            for (let step = 1; step <= 10; ++step) {
                mouseMove(tape, x, startY - step * slider.majorTickSpacing / 5, 20)
            }
            mouseRelease(tape, x, startY - 2 * slider.majorTickSpacing)
            tryCompare(tape, "moving", false)
            verify(slider.changedByOperator)
            verify(slider.getOutputValue() < 20 && slider.getOutputValue() >= 2, "value " + slider.getOutputValue())

            // A click on the pointer opens the field; the typed value is taken, clamped.
            const pointer = _tapeItem("guidedValueSlider_pointer")
            const field = _tapeItem("guidedValueSlider_field")
            mouseClick(pointer)
            verify(field.visible)
            compare(field.text, slider.getOutputValue().toFixed(1))
            field.selectAll()
            keyClick(Qt.Key_5)
            keyClick(Qt.Key_5)
            keyClick(Qt.Key_Return)
            verify(!field.visible)
            tryCompare(slider, "pointerValue", 55)
            compare(slider.getOutputValue(), 55)
            mouseClick(pointer)
            field.selectAll()
            keyClick(Qt.Key_9)
            keyClick(Qt.Key_9)
            keyClick(Qt.Key_9)
            keyClick(Qt.Key_Return)
            tryCompare(slider, "pointerValue", 120)

            // Moving the tape closes an open field.
            mouseClick(pointer)
            verify(field.visible)
            mouseDrag(tape, x, startY, 0, -slider.majorTickSpacing)
            verify(!field.visible)
            slider.visible = false
        }

        function test_tapeInFeetHasNoDecimals() {
            slider.unitsConversion = imperialUnits
            slider.setupSlider(slider.sliderTypeAltitude, 6.56, 393.7, 98.4, "Alt (rel)")
            compare(slider.getOutputValue(), 98)
            compare(_tapeItem("guidedValueSlider_value").text, "98 ft")
            slider.setupSlider(slider.sliderTypeSpeed, 0.3, 49.2, 24.6, "Speed")
            compare(_tapeItem("guidedValueSlider_value").text, "25 ft/s")
            slider.unitsConversion = metricUnits
        }
    }
}
