import QtQuick
import QtTest
import Aerivon
import Aerivon.Controls

Item {
    width: 400
    height: 200

    MOXDelayButton { id: delayButton; text: "Arm"; defaultDelay: 300 }
    SignalSpy { id: activatedSpy; target: delayButton; signalName: "activated" }

    TestCase {
        name: "DelayButton"
        when: windowShown

        function labelText() {
            return findChild(delayButton, "delayButton_text").text
        }

        function test_shortPressShowsHelp() {
            activatedSpy.clear()
            mousePress(delayButton)
            mouseRelease(delayButton)
            compare(activatedSpy.count, 0)
            compare(labelText(), "Hold to Confirm")
            verify(findChild(delayButton, "delayButton_helpTimer").running)
        }

        function test_holdActivates() {
            activatedSpy.clear()
            mousePress(delayButton)
            tryCompare(activatedSpy, "count", 1, 5000)
            mouseRelease(delayButton)
            compare(labelText(), "Arm")
        }

        function test_sizeDoesNotChangeWithHelp() {
            const width = delayButton.implicitWidth
            mousePress(delayButton)
            mouseRelease(delayButton)
            compare(delayButton.implicitWidth, width)
        }
    }
}
