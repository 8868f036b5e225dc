import QtQuick
import QtTest
import Aerivon
import Aerivon.Controls

Item {
    width: 600
    height: 200

    SliderSwitch { id: sliderSwitch; confirmText: "Slide to arm"; width: 400 }
    SignalSpy { id: acceptSpy; target: sliderSwitch; signalName: "accept" }

    TestCase {
        name: "SliderSwitch"
        when: windowShown

        function dragKnobTo(targetX) {
            const knob = findChild(sliderSwitch, "sliderSwitch_knob")
            const start = knob.mapToItem(sliderSwitch, knob.width / 2, knob.height / 2)
            mousePress(sliderSwitch, start.x, start.y)
            for (let step = 1; step <= 10; step++) {
                mouseMove(sliderSwitch, start.x + (targetX - start.x) * step / 10, start.y)
            }
            mouseMove(sliderSwitch, targetX, start.y)
            mouseRelease(sliderSwitch, targetX, start.y)
            return knob
        }

        function test_dragToEndAccepts() {
            acceptSpy.clear()
            const knob = dragKnobTo(sliderSwitch.width)
            compare(acceptSpy.count, 1)
            compare(knob.x, sliderSwitch._border)
        }

        function test_shortDragReturnsWithoutAccepting() {
            acceptSpy.clear()
            const knob = dragKnobTo(sliderSwitch.width / 2)
            compare(acceptSpy.count, 0)
            compare(knob.x, sliderSwitch._border)
        }

        function test_spaceBarReleasedEarlyCancels() {
            acceptSpy.clear()
            sliderSwitch.forceActiveFocus()
            keyPress(Qt.Key_Space)
            wait(200)
            keyRelease(Qt.Key_Space)
            wait(1600)
            compare(acceptSpy.count, 0)
            compare(findChild(sliderSwitch, "sliderSwitch_knob").x, sliderSwitch._border)
        }
    }
}
