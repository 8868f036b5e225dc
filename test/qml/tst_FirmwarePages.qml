import QtQuick
import QtTest
import MOX
import Aerivon
import Aerivon.Controls
import Aerivon.FirmwarePlugin.APM
import Aerivon.FirmwarePlugin.PX4

// The firmware plugins' toolbar pages against a stand-in vehicle whose parameters are plain
// facts: what each page shows and what it writes.
Item {
    id: harness
    width: 900
    height: 900

    QtObject {
        id: globals
        property int validationErrorCount: 0
        property string navigationBlockedReason: ""
    }

    Fact { id: battMonitor }
    Fact { id: battLowVolt }
    Fact { id: rtlAltM }
    Fact { id: gfMaxHorDist }
    Fact { id: gfMaxVerDist }

    QtObject {
        id: fakeParameters
        property bool metresFirmware: true
        function _byName(name) {
            switch (name) {
            case "BATT_MONITOR": return battMonitor
            case "BATT_LOW_VOLT": return battLowVolt
            case "RTL_ALT_M": return rtlAltM
            case "noremap.RTL_ALT_M": return metresFirmware ? rtlAltM : null
            case "GF_MAX_HOR_DIST": return gfMaxHorDist
            case "GF_MAX_VER_DIST": return gfMaxVerDist
            default: return null
            }
        }
        function parameterExists(componentId, name) { return _byName(name) !== null }
        function getParameter(componentId, name) { return _byName(name) }
    }

    QtObject {
        id: fakeVehicle
        property bool multiRotor: true
        property var parameterManager: fakeParameters
    }

    Column {
        APMBatteryIndicator { id: apmBattery; vehicle: fakeVehicle; width: 400 }
        APMFlightModeIndicator { id: apmFlightMode; vehicle: fakeVehicle; width: 400 }
        PX4FlightModeIndicator { id: px4FlightMode; vehicle: fakeVehicle }
    }

    function findChild(item, name) {
        if (!item) {
            return null
        }
        if (item.objectName === name) {
            return item
        }
        const children = item.children || []
        for (let i = 0; i < children.length; ++i) {
            const found = findChild(children[i], name)
            if (found) {
                return found
            }
        }
        return null
    }

    TestCase {
        name: "FirmwarePages"
        when: windowShown

        function init() {
            battMonitor.rawValue = 4
            battLowVolt.rawValue = 10
            rtlAltM.rawValue = 0
            gfMaxHorDist.rawValue = 0
            gfMaxVerDist.rawValue = 0
            fakeParameters.metresFirmware = true
            fakeVehicle.multiRotor = true
        }

        function test_batteryGroupsFollowTheMonitor() {
            const lowGroup = findChild(apmBattery, "apmBatteryGroup_low")
            verify(lowGroup)
            verify(lowGroup.visible)
            battMonitor.rawValue = 0
            verify(!lowGroup.visible)
        }

        function test_returnAltitudeWritesItsUnits_data() {
            return [
                { tag: "metres", metres: true, expected: 15 },
                { tag: "older firmware, centimetres", metres: false, expected: 1500 }
            ]
        }

        function test_returnAltitudeWritesItsUnits(data) {
            fakeParameters.metresFirmware = data.metres
            const combo = findChild(apmFlightMode, "apmReturnAtCombo")
            verify(combo)
            compare(combo.currentIndex, 0)
            combo.activated(1)
            compare(Number(rtlAltM.rawValue), data.expected)
            compare(combo.currentIndex, 1)
            combo.activated(0)
            compare(Number(rtlAltM.rawValue), 0)
            // A change made elsewhere shows at once.
            rtlAltM.rawValue = 30
            compare(combo.currentIndex, 1)
        }

        function test_returnGroupOnlyForMultirotors() {
            const group = findChild(apmFlightMode, "apmReturnToLaunchGroup")
            verify(group.visible)
            fakeVehicle.multiRotor = false
            verify(!group.visible)
        }

        function test_geofenceLimitRemembersItsValue() {
            const row = findChild(px4FlightMode, "px4MaxDistance")
            const toggle = findChild(px4FlightMode, "px4MaxDistanceSwitch")
            verify(row && toggle)
            // Switched on for the first time: the fly view's go-to limit.
            toggle.checked = true
            toggle.clicked()
            const upper = Number(Aerivon.settingsManager.flyViewSettings.maxGoToLocationDistance.value)
            compare(Number(gfMaxHorDist.value), upper)
            gfMaxHorDist.value = 250
            toggle.checked = false
            toggle.clicked()
            compare(Number(gfMaxHorDist.value), 0)
            toggle.checked = true
            toggle.clicked()
            compare(Number(gfMaxHorDist.value), 250)
        }
    }
}
