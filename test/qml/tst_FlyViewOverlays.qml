import QtQuick
import QtTest
import MOX
import Aerivon.Controls
import Aerivon.FlightMap
import Aerivon.FlyView

// What the video overlays hand to the gimbal controller and the camera (against stand-ins that
// record the calls), how the video's pointer handling tells clicks, double clicks and drags
// apart, the camera control's capture rules, and the gimbal azimuth wedges.
TestCase {
    id: testCase
    name: "FlyViewOverlays"
    when: windowShown
    visible: true
    width: 1000
    height: 600

    // --- stand-ins ---

    Component {
        id: gimbalControllerStub
        QtObject {
            property var activeGimbal: ({ absoluteYaw: { rawValue: 0 } })
            property var gimbals: null
            property var calls: []
            function gimbalOnScreenControl(x, y, clickAndPoint, clickAndDrag, rateControl) {
                calls = calls.concat([[x, y, clickAndPoint, clickAndDrag, rateControl]])
            }
        }
    }

    Component {
        id: cameraStub
        QtObject {
            property bool trackingEnabled: true
            property bool supportsTrackingPoint: true
            property bool supportsTrackingRect: true
            property bool trackingImageIsActive: false
            property bool trackingImageIsPoint: false
            property point trackingImagePoint: Qt.point(0, 0)
            property real trackingImageRadius: 0
            property rect trackingImageRect: Qt.rect(0, 0, 0, 0)
            property bool capturesVideo: true
            property bool capturesPhotos: true
            property bool hasModes: true
            property bool hasVideoStream: false
            property bool hasTracking: true
            property bool hasZoom: false
            property int cameraMode: 0
            property int captureVideoState: 1
            property int capturePhotosState: 1
            property var calls: []
            function _record(name, args) { calls = calls.concat([[name].concat(args)]) }
            function startTrackingPoint(point, radius) { _record("point", [point.x, point.y, radius]) }
            function startTrackingRect(rect) { _record("rect", [rect.x, rect.y, rect.width, rect.height]) }
            function stopTracking() { _record("stopTracking", []) }
            function takePhoto() { _record("takePhoto", []) }
            function stopTakePhoto() { _record("stopTakePhoto", []) }
            function toggleVideoRecording() { _record("toggleVideoRecording", []) }
            function setCameraModeVideo() { _record("video", []) }
            function setCameraModePhoto() { _record("photo", []) }
        }
    }

    Component {
        id: pointerRecorder
        QtObject {
            property var calls: []
            function click(x, y) { calls = calls.concat([["click", x, y]]) }
            function startDrag(x, y) { calls = calls.concat([["startDrag", x, y]]) }
            function dragTo(x, y) { calls = calls.concat([["dragTo", x, y]]) }
            function endDrag() { calls = calls.concat([["endDrag"]]) }
        }
    }

    Component { id: gimbalControlComponent; OnScreenGimbalController { width: 1000; height: 600; vehicle: null } }
    Component { id: trackingComponent; OnScreenCameraTrackingController { width: 1000; height: 600; vehicle: null } }
    Component { id: pointerAreaComponent; FlyViewVideoPointerArea { width: 1000; height: 600 } }
    Component { id: photoVideoComponent; PhotoVideoControl { vehicle: null } }
    Component { id: wedgeComponent; GimbalAzimuthIndicator { markerSize: 40 } }

    // --- on-screen gimbal control ---

    function _gimbalControl(props) {
        const stub = createTemporaryObject(gimbalControllerStub, testCase)
        const control = createTemporaryObject(gimbalControlComponent, testCase,
                                              Object.assign({ gimbalController: stub, onScreenControlEnabled: true, clickAndDrag: false }, props))
        return { stub: stub, control: control }
    }

    function test_gimbalClick_data() {
        return [
            { tag: "centre", x: 500, y: 300, expected: [0, 0] },
            { tag: "top right", x: 1000, y: 0, expected: [1, 1] },
            { tag: "quarter left, lower half", x: 250, y: 450, expected: [-0.5, -0.5] }
        ]
    }
    function test_gimbalClick(data) {
        const g = _gimbalControl({})
        verify(g.control.active)
        g.control.click(data.x, data.y)
        compare(g.stub.calls.length, 1)
        compare(g.stub.calls[0], [data.expected[0], data.expected[1], true, false, false])
    }

    function test_gimbalInactive_data() {
        return [
            { tag: "on-screen control off", props: { onScreenControlEnabled: false } },
            { tag: "camera tracking on", props: { cameraTrackingEnabled: true } },
            { tag: "click-and-drag mode ignores clicks", props: { clickAndDrag: true } }
        ]
    }
    function test_gimbalInactive(data) {
        const g = _gimbalControl(data.props)
        g.control.click(500, 300)
        compare(g.stub.calls.length, 0)
    }

    function test_gimbalWithoutActiveGimbal() {
        const g = _gimbalControl({})
        g.stub.activeGimbal = null
        verify(!g.control.active)
        g.control.click(500, 300)
        compare(g.stub.calls.length, 0)
    }

    function test_gimbalClickAndDragSendsTheOffset() {
        const g = _gimbalControl({ clickAndDrag: true })
        g.control.startDrag(500, 300)
        g.control.dragTo(750, 150)
        tryVerify(() => g.stub.calls.length >= 2, 5000)
        const last = g.stub.calls[g.stub.calls.length - 1]
        compare(last, [0.5, 0.5, false, true, true])
        g.control.endDrag()
        verify(!g.control.dragging)
    }

    // --- camera tracking ---

    function _tracking(videoRect) {
        const camera = createTemporaryObject(cameraStub, testCase)
        const control = createTemporaryObject(trackingComponent, testCase, { camera: camera, videoRect: videoRect })
        return { camera: camera, control: control }
    }

    function test_trackingPointInTheLetterboxIsClamped() {
        // 800 x 600 picture in the 1000 x 600 view: 100-pixel bars left and right.
        const t = _tracking(Qt.rect(100, 0, 800, 600))
        t.control.click(40, 300)
        compare(t.camera.calls.length, 1)
        compare(t.camera.calls[0], ["point", 0, 0.5, 20 / 800])
    }

    function test_trackingRectangle() {
        const t = _tracking(Qt.rect(0, 0, 1000, 600))
        t.control.startDrag(100, 60)
        t.control.dragTo(300, 240)
        verify(t.control.selecting)
        t.control.endDrag()
        verify(!t.control.selecting)
        compare(t.camera.calls.length, 1)
        compare(t.camera.calls[0][0], "rect")
        fuzzyCompare(t.camera.calls[0][1], 0.1, 1e-9)
        fuzzyCompare(t.camera.calls[0][2], 0.1, 1e-9)
        fuzzyCompare(t.camera.calls[0][3], 0.2, 1e-9)
        fuzzyCompare(t.camera.calls[0][4], 0.3, 1e-9)
    }

    function test_trackingThinDragIsIgnored() {
        const t = _tracking(Qt.rect(0, 0, 1000, 600))
        t.control.startDrag(100, 100)
        t.control.dragTo(400, 102)
        t.control.endDrag()
        compare(t.camera.calls.length, 0)
    }

    function test_trackingOffDoesNothing() {
        const t = _tracking(Qt.rect(0, 0, 1000, 600))
        t.camera.trackingEnabled = false
        t.control.click(100, 100)
        t.control.startDrag(100, 100)
        t.control.dragTo(400, 400)
        t.control.endDrag()
        compare(t.camera.calls.length, 0)
    }

    function test_trackingStatusOutline() {
        const t = _tracking(Qt.rect(100, 0, 800, 600))
        t.camera.trackingImageIsActive = true
        t.camera.trackingImageRect = Qt.rect(0.25, 0.5, 0.5, 0.25)
        const outline = findChild(t.control, "cameraTrackingStatusRect")
        verify(outline.visible)
        compare(Qt.rect(outline.x, outline.y, outline.width, outline.height), Qt.rect(300, 300, 400, 150))
        t.camera.trackingImageIsPoint = true
        t.camera.trackingImagePoint = Qt.point(0.5, 0.5)
        t.camera.trackingImageRadius = 0.05
        const circle = findChild(t.control, "cameraTrackingStatusPoint")
        verify(circle.visible)
        compare(circle.width, 80)
        compare(circle.x + circle.width / 2, 500)
    }

    // --- pointer handling of the video ---

    function _pointerArea() {
        const recorder = createTemporaryObject(pointerRecorder, testCase)
        const area = createTemporaryObject(pointerAreaComponent, testCase, { gimbalControl: recorder, videoManager: null })
        return { recorder: recorder, area: area }
    }

    function test_doubleClickSendsNoClick() {
        const p = _pointerArea()
        mouseDoubleClickSequence(p.area, 500, 300)
        // A later single click arrives on its own: the double click left nothing behind.
        mouseClick(p.area, 200, 100)
        tryVerify(() => p.recorder.calls.length >= 1, 5000)
        compare(p.recorder.calls, [["click", 200, 100]])
    }

    function test_dragIsNotAClick() {
        const p = _pointerArea()
        mousePress(p.area, 100, 100)
        mouseMove(p.area, 104, 104, -1, Qt.LeftButton)
        mouseMove(p.area, 150, 120, -1, Qt.LeftButton)
        mouseRelease(p.area, 150, 120)
        compare(p.recorder.calls[0], ["startDrag", 100, 100])
        compare(p.recorder.calls[1], ["dragTo", 150, 120])
        compare(p.recorder.calls[p.recorder.calls.length - 1], ["endDrag"])
        verify(!p.recorder.calls.some(c => c[0] === "click"))
    }

    // --- photo/video control ---

    function test_photoButton_data() {
        return [
            { tag: "idle takes a photo", state: 1, call: "takePhoto" },
            { tag: "interval capture is stopped", state: 3, call: "stopTakePhoto" },
            { tag: "single capture: nothing", state: 2, call: "" }
        ]
    }
    function test_photoButton(data) {
        const camera = createTemporaryObject(cameraStub, testCase, { capturePhotosState: data.state })
        const control = createTemporaryObject(photoVideoComponent, testCase, { camera: camera })
        verify(control.showControl)
        control.photoButtonClicked()
        compare(camera.calls.map(c => c[0]), data.call === "" ? [] : [data.call])
    }

    function test_modeSelectorRules() {
        const camera = createTemporaryObject(cameraStub, testCase, { cameraMode: 0, capturePhotosState: 2 })
        const control = createTemporaryObject(photoVideoComponent, testCase, { camera: camera })
        verify(control.inPhotoMode)
        verify(control.showPhotoButton)
        verify(!control.showVideoButton)
        control.selectVideoMode() // a photo is being taken
        compare(camera.calls.length, 0)
        camera.capturePhotosState = 1
        control.selectVideoMode()
        compare(camera.calls.map(c => c[0]), ["video"])
        camera.cameraMode = 1
        camera.captureVideoState = 2 // recording
        control.selectPhotoMode()
        compare(camera.calls.length, 1)
    }

    function test_trackingButtonTurnsTrackingOff() {
        const camera = createTemporaryObject(cameraStub, testCase, { trackingEnabled: true })
        const control = createTemporaryObject(photoVideoComponent, testCase, { camera: camera })
        control.trackingButtonClicked()
        verify(!camera.trackingEnabled)
        compare(camera.calls.map(c => c[0]), ["stopTracking"])
    }

    // --- gimbal azimuth wedges ---

    Component {
        id: gimbalStub
        QtObject {
            property real yaw: 0
            readonly property var absoluteYaw: ({ rawValue: yaw })
        }
    }

    Component {
        id: gimbalListStub
        QtObject {
            property var items: []
            readonly property int count: items.length
            function get(i) { return items[i] }
        }
    }

    function test_wedgesPerGimbalWithAKnownYaw() {
        // Gimbals are objects (their identity tells the active one).
        const first = createTemporaryObject(gimbalStub, testCase, { yaw: 90 })
        const second = createTemporaryObject(gimbalStub, testCase, { yaw: NaN })
        const third = createTemporaryObject(gimbalStub, testCase, { yaw: -45 })
        const list = createTemporaryObject(gimbalListStub, testCase, { items: [first, second, third] })
        const controller = createTemporaryObject(gimbalControllerStub, testCase, { activeGimbal: first })
        controller.gimbals = list
        const indicator = createTemporaryObject(wedgeComponent, testCase, { gimbalController: controller })
        compare(indicator.wedgeCount, 3)
        const w0 = findChild(indicator, "gimbalAzimuthWedge_0")
        const w1 = findChild(indicator, "gimbalAzimuthWedge_1")
        const w2 = findChild(indicator, "gimbalAzimuthWedge_2")
        verify(w0.visible)
        verify(!w1.visible) // yaw unknown
        verify(w2.visible)
        compare(w0.rotation, 270)
        compare(w0.opacity, 1.0)
        compare(w2.rotation, 135)
        compare(w2.opacity, 0.4)
        indicator.mapBearing = 30
        compare(w0.rotation, 240)
    }
}
