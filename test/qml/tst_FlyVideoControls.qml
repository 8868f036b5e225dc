import QtQuick
import QtTest
import MOX
import Aerivon.Controls
import Aerivon.FlyView
import "qrc:/qml/Aerivon/Toolbar/Indicators.js" as Indicators

// The picture-in-picture view, the thumb pads of the virtual joystick, and the rules of the
// smaller toolbar indicators.
TestCase {
    id: testCase
    name: "FlyVideoControls"
    when: windowShown
    // The views under test only compute while they are visible.
    visible: true
    width: 1000
    height: 600

    // --- toolbar indicator rules ---

    function test_rcSignalIcon_data() {
        return [
            { tag: "0", rssi: 0, icon: "Signal0" }, { tag: "19", rssi: 19, icon: "Signal0" },
            { tag: "20", rssi: 20, icon: "Signal20" }, { tag: "59", rssi: 59, icon: "Signal40" },
            { tag: "79", rssi: 79, icon: "Signal60" }, { tag: "94", rssi: 94, icon: "Signal80" },
            { tag: "95", rssi: 95, icon: "Signal100" }, { tag: "100", rssi: 100, icon: "Signal100" }
        ]
    }
    function test_rcSignalIcon(data) {
        compare(Indicators.rcSignalIcon(data.rssi), "/qmlimages/" + data.icon + ".svg")
    }

    function test_showRcRssi_data() {
        return [
            { tag: "radio 50", radio: true, rssi: 50, show: true },
            { tag: "no radio", radio: false, rssi: 50, show: false },
            { tag: "zero", radio: true, rssi: 0, show: false },
            { tag: "255 unknown", radio: true, rssi: 255, show: false },
            { tag: "100", radio: true, rssi: 100, show: true },
            { tag: "NaN", radio: true, rssi: NaN, show: false }
        ]
    }
    function test_showRcRssi(data) {
        compare(Indicators.showRcRssi(data.radio, data.rssi), data.show)
    }

    function _rid(overrides) {
        return Object.assign({ haveVehicle: true, commsGood: true, armGood: true, emergency: false, gcsGpsGood: true,
                               basicIdGood: true, operatorIdValid: false, regionEU: false, sendOperatorId: false }, overrides)
    }
    function test_remoteIdState_data() {
        return [
            { tag: "healthy", flags: {}, state: Indicators.RidHealthy },
            { tag: "no vehicle", flags: { haveVehicle: false }, state: Indicators.RidUnavailable },
            { tag: "no comms", flags: { commsGood: false }, state: Indicators.RidError },
            { tag: "not good to arm", flags: { armGood: false }, state: Indicators.RidError },
            { tag: "emergency", flags: { emergency: true }, state: Indicators.RidError },
            { tag: "no gcs gps", flags: { gcsGpsGood: false }, state: Indicators.RidWarning },
            { tag: "basic id missing", flags: { basicIdGood: false }, state: Indicators.RidWarning },
            { tag: "EU without operator id", flags: { regionEU: true }, state: Indicators.RidWarning },
            { tag: "EU with operator id", flags: { regionEU: true, operatorIdValid: true }, state: Indicators.RidHealthy },
            { tag: "sending without operator id", flags: { sendOperatorId: true }, state: Indicators.RidWarning }
        ]
    }
    function test_remoteIdState(data) {
        compare(Indicators.remoteIdState(_rid(data.flags)), data.state)
    }

    function test_escSummary_data() {
        return [
            { tag: "four online", count: 4, mask: 0xF, failures: [0, 0, 0, 0], online: 4, healthy: true },
            { tag: "one failing", count: 4, mask: 0xF, failures: [0, 0, 2, 0], online: 4, healthy: false },
            { tag: "one offline", count: 4, mask: 0x7, failures: [0, 0, 0, 0], online: 3, healthy: false },
            { tag: "offline motor failing ignored", count: 4, mask: 0xF, failures: [0, 0, 0, 0, 5], online: 4, healthy: true },
            { tag: "no motors", count: 0, mask: 0xF, failures: [], online: 0, healthy: false }
        ]
    }
    function test_escSummary(data) {
        const summary = Indicators.escSummary(data.count, data.mask, data.failures)
        compare(summary.online, data.online)
        compare(summary.healthy, data.healthy)
    }

    function test_videoDegraded_data() {
        const stats = (o) => Object.assign({ valid: true, fps: 30, droppedFps: 0, lossPercent: 0, bitrateKbps: 2000 }, o)
        return [
            { tag: "clean", stats: stats({}), advertised: 30, degraded: false },
            { tag: "20 of 30 fps", stats: stats({ fps: 20 }), advertised: 30, degraded: true },
            { tag: "23 of 30 fps", stats: stats({ fps: 23 }), advertised: 30, degraded: false },
            { tag: "slow, nothing advertised", stats: stats({ fps: 5 }), advertised: 0, degraded: false },
            { tag: "losing packets", stats: stats({ lossPercent: 1.5 }), advertised: 0, degraded: true },
            { tag: "dropping frames", stats: stats({ droppedFps: 2 }), advertised: 0, degraded: true },
            { tag: "invalid", stats: stats({ valid: false, lossPercent: 5 }), advertised: 0, degraded: false }
        ]
    }
    function test_videoDegraded(data) {
        compare(Indicators.videoDegraded(data.stats, data.advertised), data.degraded)
    }

    function test_videoDetail() {
        compare(Indicators.videoDetail({ bitrateKbps: 850 }, 240), "850 kbps")
        compare(Indicators.videoDetail({ bitrateKbps: 2500 }, 240), "2.5 Mbps")
        compare(Indicators.videoDetail({ bitrateKbps: -1 }, 720), "720p")
    }

    // --- picture-in-picture ---

    Component {
        id: pipComponent
        Item {
            id: holder
            width: 1000
            height: 600
            property alias pip: pip
            property alias main: mainView
            property alias second: secondView
            property bool withSecond: false
            Rectangle {
                id: mainView
                property var pipState: mainState
                PipState { id: mainState; pipView: pip }
            }
            Rectangle {
                id: secondView
                property var pipState: secondState
                PipState { id: secondState; pipView: pip; windowTitle: "Second" }
            }
            PipView {
                id: pip
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                item1IsFullSettingsKey: "tst_PipItem1IsFull"
                item1: mainView
                item2: holder.withSecond ? secondView : null
            }
        }
    }

    function test_pipWithoutSecondViewIsHidden() {
        Aerivon.saveBoolGlobalSetting("tst_PipItem1IsFull", true)
        const holder = createTemporaryObject(pipComponent, testCase)
        verify(!holder.pip.visible)
        compare(holder.pip.fullItem, holder.main)
        compare(holder.main.parent, holder)
        holder.withSecond = true
        verify(holder.pip.visible)
        compare(holder.pip.pipItem, holder.second)
        compare(holder.second.pipState.state, "pip")
        compare(holder.main.pipState.state, "full")
    }

    function test_pipSwapIsRemembered() {
        Aerivon.saveBoolGlobalSetting("tst_PipItem1IsFull", true)
        Aerivon.saveBoolGlobalSetting("IsPIPVisible", true)
        let holder = createTemporaryObject(pipComponent, testCase, { withSecond: true })
        holder.pip.swap()
        compare(holder.pip.fullItem, holder.second)
        compare(holder.main.pipState.state, "pip")
        compare(Aerivon.loadBoolGlobalSetting("tst_PipItem1IsFull", true), false)
        holder.pip.setExpanded(false)
        compare(holder.pip.occupiedRect.width, holder.pip._collapsedSize)
        holder.destroy()
        wait(0)

        // A new view starts where the last one left off.
        holder = createTemporaryObject(pipComponent, testCase, { withSecond: true })
        compare(holder.pip.fullItem, holder.second)
        verify(!holder.pip.isExpanded)
        holder.pip.setExpanded(true)
    }

    function test_pipResizeLimits_data() {
        return [
            { tag: "inside", width: 300, accepted: true },
            { tag: "beyond 75 %", width: 760, accepted: false },
            { tag: "below 10 %", width: 90, accepted: false },
            { tag: "exactly 75 %", width: 750, accepted: false }
        ]
    }
    function test_pipResizeLimits(data) {
        const holder = createTemporaryObject(pipComponent, testCase, { withSecond: true })
        const before = holder.pip.width
        compare(holder.pip.resizeTo(data.width), data.accepted)
        compare(holder.pip.width, data.accepted ? data.width : before)
        compare(holder.pip.height, holder.pip.width * 9 / 16)
    }

    // --- thumb pads ---

    Component {
        id: padComponent
        JoystickThumbPad { width: 200; height: 200 }
    }

    function test_thumbPadStart_data() {
        return [
            { tag: "throttle, no recentre", positive: true, recentre: false, y: 0 },
            { tag: "throttle, recentre", positive: true, recentre: true, y: 0.5 },
            { tag: "full range, recentre", positive: false, recentre: true, y: 0 }
        ]
    }
    function test_thumbPadStart(data) {
        const pad = createTemporaryObject(padComponent, testCase, { yAxisPositiveRangeOnly: data.positive, yAxisReCenter: data.recentre })
        pad._updateY()
        compare(pad.yAxis, data.y)
        compare(pad.xAxis, 0)
    }

    function test_thumbPadFollowsAndRecentres() {
        const pad = createTemporaryObject(padComponent, testCase, { yAxisReCenter: true, uiRealX: 0, uiTotalWidth: 1000 })
        verify(pad.thumbDown(150, 50))
        pad.thumbMoved(200, 0)
        compare(pad.xAxis, 1)
        compare(pad.yAxis, 1)
        pad.thumbMoved(500, -300)   // clamped to the pad
        compare(pad.xAxis, 1)
        pad.thumbUp()
        compare(pad.xAxis, 0)
        compare(pad.yAxis, 0)
        verify(!pad.touchActive)
    }

    function test_rightPadIgnoresTouchesOutsideItsBand() {
        // A right-hand pad near the window edge: only touches in its band are taken.
        const pad = createTemporaryObject(padComponent, testCase, { x: 800, uiRealX: 300, uiTotalWidth: 1000 })
        verify(!pad.thumbDown(190, 100))
        compare(pad.xAxis, 0)
        pad.thumbUp()
        verify(pad.thumbDown(100, 100))
    }

    // --- virtual joystick ---

    Component {
        id: joystickComponent
        VirtualJoystick { width: 800; height: 200; activeVehicle: null }
    }

    function test_virtualJoystickSendsNothingWithoutVehicle() {
        const joystick = createTemporaryObject(joystickComponent, testCase)
        verify(!joystick.sendValues())
        compare(joystick.sendCount, 0)
    }

    function test_virtualJoystickLayout() {
        const joystick = createTemporaryObject(joystickComponent, testCase)
        joystick.rightStick.stickPositionX = joystick.rightStick.width
        joystick.leftStick.stickPositionX = 0
        const values = joystick.currentValues()
        // (roll, pitch, yaw, thrust): roll from the right pad, yaw from the left.
        compare(values[0], 1)
        compare(values[2], -1)
    }
}
