import QtQuick
import QtTest
import "qrc:/qml/Aerivon/Toolbar/MainStatus.js" as MainStatus
import "qrc:/qml/Aerivon/Toolbar/Battery.js" as Battery
import "qrc:/qml/Aerivon/Toolbar/VehicleText.js" as VehicleText
import "qrc:/qml/Aerivon/FlightMap/Widgets/InstrumentValues.js" as InstrumentValues

// The rules behind the toolbar and the instruments: the main status word and colour, which
// battery is shown in which colour, which links from a vehicle are opened, and which readings
// count as unknown.
TestCase {
    name: "FlyViewLogic"

    function _state(overrides) {
        return Object.assign({ haveVehicle: true, communicationLost: false, armed: false, underway: false, landing: false,
                               syncing: false, readiness: 2, healthErrors: 0, healthWarnings: 0 }, overrides)
    }

    function test_mainStatus_data() {
        return [
            { tag: "no vehicle", state: { haveVehicle: false }, text: "Disconnected - Click to manually connect", color: "brandPrimary" },
            { tag: "comms lost beats armed", state: { communicationLost: true, armed: true }, text: "Comms Lost", color: "colorRed" },
            { tag: "armed, ready", state: { armed: true }, text: "Armed", color: "colorGreen" },
            { tag: "armed, readiness unknown", state: { armed: true, readiness: 0 }, text: "Armed", color: "colorYellow" },
            { tag: "armed, not ready", state: { armed: true, readiness: 1, healthWarnings: 2 }, text: "Armed", color: "colorRed" },
            { tag: "armed, syncing", state: { armed: true, syncing: true }, text: "Armed", color: "colorYellow" },
            { tag: "flying", state: { armed: true, underway: true }, text: "Flying", color: "colorGreen" },
            { tag: "landing", state: { armed: true, landing: true }, text: "Landing", color: "colorGreen" },
            { tag: "ready", state: {}, text: "Ready", color: "colorGreen" },
            { tag: "ready with warnings", state: { healthWarnings: 1 }, text: "Ready", color: "colorYellow" },
            { tag: "not ready", state: { readiness: 1 }, text: "Not Ready", color: "colorRed" },
            { tag: "readiness unknown", state: { readiness: 0 }, text: "Not Ready", color: "colorYellow" },
        ]
    }

    function test_mainStatus(data) {
        const status = MainStatus.status(_state(data.state))
        compare(status.text, data.text)
        compare(status.color, data.color)
    }

    function test_severity() {
        compare(MainStatus.severity(1, 5, 9), "error")
        compare(MainStatus.severity(0, 5, 9), "warning")
        compare(MainStatus.severity(0, 0, 9), "info")
        compare(MainStatus.severity(0, 0, 0), "")
    }

    function test_batteries_data() {
        return [
            { tag: "two batteries, consolidated", batteries: [{ percent: 70, voltage: 12, chargeState: 1 }, { percent: 40, voltage: 11, chargeState: 1 }],
              mode: 0, consolidate: true, shown: [1], colors: ["colorYellow"] },
            { tag: "two batteries, all shown", batteries: [{ percent: 70, voltage: 12, chargeState: 1 }, { percent: 40, voltage: 11, chargeState: 1 }],
              mode: 0, consolidate: false, shown: [0, 1], colors: ["colorYellowGreen", "colorYellow"] },
            { tag: "voltage display picks lowest voltage", batteries: [{ percent: 30, voltage: 12.5, chargeState: 1 }, { percent: 90, voltage: 11, chargeState: 1 }],
              mode: 1, consolidate: true, shown: [1], colors: ["colorGreen"] },
            { tag: "percent missing falls back to charge state", batteries: [{ percent: NaN, voltage: NaN, chargeState: 1 }, { percent: NaN, voltage: NaN, chargeState: 3 }],
              mode: 0, consolidate: true, shown: [1], colors: ["colorRed"] },
            { tag: "undecidable shows all", batteries: [{ percent: NaN, voltage: 12, chargeState: 0 }, { percent: 50, voltage: NaN, chargeState: 0 }],
              mode: 0, consolidate: true, shown: [0, 1], colors: ["textPrimary", "textPrimary"] },
            { tag: "ties keep the first", batteries: [{ percent: 50, voltage: 12, chargeState: 2 }, { percent: 50, voltage: 12, chargeState: 1 }],
              mode: 0, consolidate: true, shown: [0], colors: ["colorOrange"] },
            { tag: "ok without percentage", batteries: [{ percent: NaN, voltage: 12.6, chargeState: 1 }],
              mode: 0, consolidate: true, shown: [0], colors: ["textPrimary"] },
            { tag: "full", batteries: [{ percent: 95, voltage: 12.6, chargeState: 1 }],
              mode: 0, consolidate: true, shown: [0], colors: ["colorGreen"] },
        ]
    }

    function test_batteries(data) {
        const shown = Battery.shownBatteries(data.batteries, data.mode, data.consolidate)
        compare(shown, data.shown)
        compare(shown.map((i) => Battery.colorName(data.batteries[i], 80, 60)), data.colors)
    }

    function test_batteryIcons_data() {
        return [
            { tag: "above threshold 1", battery: { percent: 81, chargeState: 1 }, source: "/qmlimages/BatteryGreen.svg", tinted: false },
            { tag: "between the thresholds", battery: { percent: 70, chargeState: 1 }, source: "/qmlimages/BatteryYellowGreen.svg", tinted: false },
            { tag: "at threshold 2", battery: { percent: 60, chargeState: 1 }, source: "/qmlimages/BatteryYellow.svg", tinted: false },
            { tag: "ok, percentage unknown", battery: { percent: NaN, chargeState: 1 }, source: "/qmlimages/Battery.svg", tinted: true },
            { tag: "low", battery: { percent: 90, chargeState: 2 }, source: "/qmlimages/BatteryOrange.svg", tinted: false },
            { tag: "critical", battery: { percent: 5, chargeState: 3 }, source: "/qmlimages/BatteryCritical.svg", tinted: false },
            { tag: "emergency", battery: { percent: 5, chargeState: 4 }, source: "/qmlimages/BatteryEMERGENCY.svg", tinted: false },
            { tag: "failed", battery: { percent: NaN, chargeState: 5 }, source: "/qmlimages/BatteryEMERGENCY.svg", tinted: false },
            { tag: "unhealthy", battery: { percent: 50, chargeState: 6 }, source: "/qmlimages/BatteryEMERGENCY.svg", tinted: false },
            { tag: "undefined state", battery: { percent: 50, chargeState: 0 }, source: "/qmlimages/Battery.svg", tinted: true },
            { tag: "charging", battery: { percent: 50, chargeState: 7 }, source: "/qmlimages/Battery.svg", tinted: true },
        ]
    }

    function test_batteryIcons(data) {
        const icon = Battery.icon(data.battery, 80, 60)
        compare(icon.source, data.source)
        compare(icon.tinted, data.tinted)
    }

    function test_batteryTexts() {
        compare(Battery.percentText({ percent: 99.0, voltage: 12, chargeState: 1 }), "100%")
        compare(Battery.percentText({ percent: 98.9, voltage: 12, chargeState: 1 }), "99%")
        compare(Battery.percentText({ percent: NaN, voltage: 12.04, chargeState: 1 }), "12.0 V")
        compare(Battery.percentText({ percent: NaN, voltage: NaN, chargeState: 2 }), "Low")
        compare(Battery.voltageText({ percent: NaN, voltage: NaN, chargeState: 0 }), "n/a")
        compare(Battery.functionText(1), "")
        compare(Battery.functionText(2), "Propulsion")
        compare(Battery.functionText(0), "")
    }

    function test_vehicleLinks_data() {
        return [
            { tag: "https", link: "https://ardupilot.org/copter/docs/common-prearm-safety-checks.html", kind: "web" },
            { tag: "http upper case", link: "HTTP://example.com/a", kind: "web" },
            { tag: "parameter", link: "param://ARMING_CHECK", kind: "param" },
            { tag: "parameter with odd name", link: "param://../../etc", kind: "refused" },
            { tag: "file", link: "file:///etc/passwd", kind: "refused" },
            { tag: "javascript", link: "javascript:alert(1)", kind: "refused" },
            { tag: "other program", link: "ms-settings:network", kind: "refused" },
            { tag: "user info in web address", link: "https://user@evil.example/", kind: "refused" },
            { tag: "no host", link: "https:///path", kind: "refused" },
            { tag: "empty", link: "", kind: "refused" },
            { tag: "undefined", link: undefined, kind: "refused" },
        ]
    }

    function test_vehicleLinks(data) {
        compare(VehicleText.classifyLink(data.link).kind, data.kind)
    }

    function test_vehicleTextIsEscaped() {
        compare(VehicleText.escapeHtml("<a href=\"file:///x\">x</a> & more"), "&lt;a href=&quot;file:///x&quot;&gt;x&lt;/a&gt; &amp; more")
    }

    function test_unknownReadings_data() {
        return [
            { tag: "roll NaN", fn: "roll", value: NaN, known: false },
            { tag: "roll absurd", fn: "roll", value: 720, known: false },
            { tag: "roll fine", fn: "roll", value: -45, known: true },
            { tag: "pitch beyond vertical", fn: "pitch", value: 91, known: false },
            { tag: "pitch infinite", fn: "pitch", value: Infinity, known: false },
            { tag: "pitch fine", fn: "pitch", value: 12, known: true },
            { tag: "heading missing", fn: "heading", value: undefined, known: false },
            { tag: "heading absurd", fn: "heading", value: 1e9, known: false },
            { tag: "heading negative folds", fn: "heading", value: -90, known: true },
        ]
    }

    function test_unknownReadings(data) {
        compare(!isNaN(InstrumentValues[data.fn](data.value)), data.known)
    }

    function test_headingText() {
        compare(InstrumentValues.headingText(-90), "270°")
        compare(InstrumentValues.headingText(359.7), "0°")
        compare(InstrumentValues.headingText(NaN), "--")
        compare(VehicleText.formatValue(NaN, 1), "--")
        compare(VehicleText.formatValue("12.345", 1), "12.3")
        compare(VehicleText.formatValue(300, 0, 0, 255), "--")
    }
}
