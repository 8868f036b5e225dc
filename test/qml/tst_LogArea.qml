import QtQuick
import QtTest
import MOX
import Aerivon
import Aerivon.Controls

// The log area: it follows its newest line while it grows, stays where the reader scrolled back
// to, follows again from its end; the wheel and the keys (Up, Down, Page Up, Page Down, Home,
// End, Ctrl+End) scroll it once it was clicked; a shorter text never leaves it scrolled past its end.
Item {
    id: harness
    width: 600
    height: 400

    Component {
        id: logComponent
        MOXLogArea {
            width: 400
            height: 120
        }
    }

    TestCase {
        name: "LogArea"
        when: windowShown

        function flickableOf(log) {
            return findChild(log, "logArea_flickable")
        }

        function atEnd(log) {
            const flickable = flickableOf(log)
            return flickable.contentHeight > flickable.height && Math.abs(flickable.contentY - (flickable.contentHeight - flickable.height)) < 1
        }

        function fill(log, from, count) {
            for (let i = from; i < from + count; ++i) {
                log.append("Attempt line " + i)
            }
        }

        function test_followsNewestLine() {
            const log = createTemporaryObject(logComponent, harness, { text: "Welcome" })
            fill(log, 1, 40)
            tryVerify(() => atEnd(log))
            verify(log.following)
            verify(findChild(log, "logArea_scrollBar").visible)
            fill(log, 41, 10)
            tryVerify(() => atEnd(log))
        }

        function test_readerScrolledBackIsLeftThere() {
            const log = createTemporaryObject(logComponent, harness)
            fill(log, 1, 40)
            tryVerify(() => atEnd(log))
            const flickable = flickableOf(log)
            // A turn of the wheel upwards.
            mouseWheel(log, log.width / 2, log.height / 2, 0, 120)
            tryVerify(() => !log.following)
            const readAt = flickable.contentY
            verify(readAt < flickable.contentHeight - flickable.height)
            fill(log, 41, 10)
            tryCompare(flickable, "contentY", readAt)
            verify(!log.following)
            // Back down to the end by the wheel: following again.
            for (let turn = 0; turn < 10; ++turn) {
                mouseWheel(log, log.width / 2, log.height / 2, 0, -120)
            }
            tryVerify(() => log.following)
            fill(log, 51, 5)
            tryVerify(() => atEnd(log))
        }

        function test_keys_data() {
            return [
                { tag: "Home", key: Qt.Key_Home, modifiers: Qt.NoModifier, top: true },
                { tag: "Ctrl+Home", key: Qt.Key_Home, modifiers: Qt.ControlModifier, top: true },
                { tag: "Page Up", key: Qt.Key_PageUp, modifiers: Qt.NoModifier, up: true },
                { tag: "Up", key: Qt.Key_Up, modifiers: Qt.NoModifier, up: true },
            ]
        }

        function test_keys(data) {
            const log = createTemporaryObject(logComponent, harness)
            fill(log, 1, 60)
            tryVerify(() => atEnd(log))
            const flickable = flickableOf(log)
            mouseClick(log, log.width / 2, log.height / 2)
            verify(log.textArea.activeFocus)
            const endY = flickable.contentY
            keyClick(data.key, data.modifiers)
            if (data.top) {
                compare(flickable.contentY, 0)
            } else {
                verify(flickable.contentY < endY)
            }
            verify(!log.following)
            if (!data.top) {
                // Down again by the same key's partner.
                keyClick(data.key === Qt.Key_PageUp ? Qt.Key_PageDown : Qt.Key_Down)
                tryVerify(() => atEnd(log))
                keyClick(Qt.Key_Home)
            }
            keyClick(Qt.Key_End, Qt.ControlModifier)
            verify(atEnd(log))
            verify(log.following)
            keyClick(Qt.Key_Home)
            keyClick(Qt.Key_End)
            verify(atEnd(log))
            // Page Down from the top walks to the end, one page at a time.
            keyClick(Qt.Key_Home)
            let pages = 0
            while (!atEnd(log) && pages < 100) {
                keyClick(Qt.Key_PageDown)
                ++pages
            }
            verify(pages > 1)
            verify(atEnd(log))
        }

        function test_shorterTextStaysInBounds() {
            const log = createTemporaryObject(logComponent, harness)
            fill(log, 1, 60)
            tryVerify(() => atEnd(log))
            const flickable = flickableOf(log)
            mouseWheel(log, log.width / 2, log.height / 2, 0, 120)
            tryVerify(() => !log.following)
            log.text = "Start again"
            tryVerify(() => flickable.contentY <= Math.max(0, flickable.contentHeight - flickable.height))
            compare(flickable.contentY, 0)
        }
    }
}
