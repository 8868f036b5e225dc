import QtQuick
import QtTest
import Aerivon.Controls

// A list whose rows move (a row above the current one grows, rows come in) is drawn once for the
// new layout: no highlight animates after its current row, which would have the window drawn at
// the animation's frame rate to show nothing.
Item {
    width: 200
    height: 300

    ListModel {
        id: rows
        ListElement { tall: false }
        ListElement { tall: false }
        ListElement { tall: false }
        ListElement { tall: false }
        ListElement { tall: false }
    }

    MOXListView {
        id: list
        width: 200
        height: 300
        model: rows
        currentIndex: 3
        delegate: Rectangle {
            required property bool tall
            width: 200
            height: tall ? 220 : 20
            color: "grey"
        }
    }

    Timer { id: window; interval: 300 }

    TestCase {
        name: "ListViewFrames"
        when: windowShown

        function test_layoutChangeDrawsNoAnimation() {
            tryCompare(list.currentItem, "y", 60)
            let frames = 0
            const count = function() { if (window.running) { ++frames } }
            list.Window.window.frameSwapped.connect(count)
            window.start()
            rows.setProperty(0, "tall", true)
            tryCompare(list.currentItem, "y", 260)
            tryVerify(function() { return !window.running }, 5000)
            list.Window.window.frameSwapped.disconnect(count)
            verify(frames <= 3, "frames drawn after one layout change: " + frames)
        }
    }
}
