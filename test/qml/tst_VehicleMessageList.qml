import QtQuick
import QtTest
import MOX
import Aerivon.Controls
import Aerivon.Toolbar

// The status drawer's vehicle messages: a message of the longest length a vehicle sends
// (50 characters) is shown whole, wrapped inside the list's width, whatever its words.
TestCase {
    id: testCase
    name: "VehicleMessageList"
    when: windowShown
    visible: true
    width: 800
    height: 600

    Component {
        id: storeStub
        QtObject {
            property string formattedMessages
        }
    }

    Component {
        id: listComponent
        VehicleMessageList { }
    }

    // As the vehicle's message list formats a line.
    function formatted(text) {
        return "<font style=\"<#I>\"><#U>[12:34:56.789 ] Warning: " + text + "</#U></font><br/>"
    }

    function test_longMessageShownWhole_data() {
        return [
            { tag: "words", text: "PreArm: Gyros inconsistent, check IMU calibration!" },
            { tag: "one word", text: "PreArm:Compass_offsets_too_high_run_calibration_now" },
            { tag: "path", text: "/APM/LOGS/00000123.BIN/written/by/the/logger/thread" }
        ]
    }

    function test_longMessageShownWhole(data) {
        compare(data.text.length >= 50, true)
        const store = createTemporaryObject(storeStub, testCase, { formattedMessages: formatted(data.text) })
        const list = createTemporaryObject(listComponent, testCase, { messageStore: store })
        verify(list)
        waitForRendering(list)
        verify(list.getText(0, list.length).indexOf(data.text) >= 0)
        // Nothing runs past the right edge: the text's widest line fits the list.
        verify(list.contentWidth <= list.width - list.leftPadding - list.rightPadding + 0.5,
               "content " + list.contentWidth + " wider than " + (list.width - list.leftPadding - list.rightPadding))
        // Nothing is cut at the bottom either: the list is as tall as its lines.
        verify(list.height >= list.contentHeight + list.topPadding + list.bottomPadding - 0.5)
    }
}
