import QtQuick
import QtQuick.Controls
import QtTest
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// The fly view's camera settings dialog: one row per active setting of the camera definition, the
// setting's name beside its editor. A long name (Exposure Compensation beside its slider) never
// runs under the editor, and a setting that drops out of the active list loses its row.
TestCase {
    id: testCase
    name: "CameraSettingsDialog"
    when: windowShown
    visible: true
    width: 1000
    height: 700

    Component {
        id: factStub
        QtObject {
            property string shortDescription
            property bool readOnly: false
            property bool typeIsBool: false
            property var enumStrings: []
            property int enumIndex: 0
            property real increment: NaN
            property real min: 0
            property real max: 1
            property var rawValue: 0
            property string valueString: ""
        }
    }

    Component {
        id: cameraStub
        QtObject {
            property var facts: ({})
            property var activeSettings: []
            property var streamLabels: []
            property var thermalStreamInstance: null
            property int thermalMode: 0
            property real thermalOpacity: 85
            property bool capturesPhotos: false
            property int photoCaptureMode: 0
            property real photoLapse: 1
            property int storageStatus: 3
            property int currentStream: 0
            function getFact(name) { return facts[name] }
        }
    }

    Component {
        id: dialogComponent
        PhotoVideoControlSettings {}
    }

    function findByText(item, text) {
        if (item.text === text && item.visible) {
            return item
        }
        const children = item.children || []
        for (let i = 0; i < children.length; i++) {
            const found = findByText(children[i], text)
            if (found) {
                return found
            }
        }
        if (item.contentItem && item.contentItem !== item && item.contentItem.parent !== item) {
            return findByText(item.contentItem, text)
        }
        return null
    }

    function findByObjectName(item, name) {
        if (item.objectName === name && item.visible) {
            return item
        }
        const children = item.children || []
        for (let i = 0; i < children.length; i++) {
            const found = findByObjectName(children[i], name)
            if (found) {
                return found
            }
        }
        if (item.contentItem && item.contentItem !== item && item.contentItem.parent !== item) {
            return findByObjectName(item.contentItem, name)
        }
        return null
    }

    function findSlider(item) {
        if (item instanceof Slider && item.visible) {
            return item
        }
        const children = item.children || []
        for (let i = 0; i < children.length; i++) {
            const found = findSlider(children[i])
            if (found) {
                return found
            }
        }
        if (item.contentItem && item.contentItem !== item && item.contentItem.parent !== item) {
            return findSlider(item.contentItem)
        }
        return null
    }

    function test_longLabelBesideItsSlider() {
        const exposure = createTemporaryObject(factStub, testCase, { shortDescription: "Exposure Mode", enumStrings: ["Auto", "Manual"] })
        const ev = createTemporaryObject(factStub, testCase, { shortDescription: "Exposure Compensation", increment: 0.5, min: -2, max: 2, rawValue: -1 })
        const camera = createTemporaryObject(cameraStub, testCase, { facts: { "CAM_EXPMODE": exposure, "CAM_EV": ev },
                                                                     activeSettings: ["CAM_EXPMODE", "CAM_EV"] })
        const dialog = createTemporaryObject(dialogComponent, testCase, { camera: camera, parent: testCase })
        dialog.open()
        tryVerify(() => dialog.opened)
        wait(50)

        const label = findByText(dialog.contentItem, "Exposure Compensation")
        verify(label, "the setting's label")
        const slider = findSlider(dialog.contentItem)
        verify(slider, "the setting's slider")
        const labelRight = label.mapToItem(testCase, 0, 0).x + Math.max(label.width, label.contentWidth)
        const sliderLeft = slider.mapToItem(testCase, 0, 0).x
        verify(labelRight <= sliderLeft, "label ends at " + labelRight + ", slider starts at " + sliderLeft)
        verify(label.contentWidth <= label.width + 0.5, "the label's text fits its width")
        verify(slider.width >= slider.implicitWidth / 2, "the slider has room")

        // The value stands beside the slider in the setting's steps, and follows it.
        const value = findByObjectName(dialog.contentItem, "cameraSetting_sliderValue")
        verify(value, "the slider's value")
        compare(value.text, "-1.0")
        verify(value.mapToItem(testCase, 0, 0).x >= slider.mapToItem(testCase, 0, 0).x + slider.width, "the value is beside the slider")
        slider.value = 1.5
        compare(value.text, "1.5")

        // Auto exposure hides the compensation: its row goes.
        camera.activeSettings = ["CAM_EXPMODE"]
        tryVerify(() => findByText(dialog.contentItem, "Exposure Compensation") === null)
    }
}
