import QtQuick
import QtTest
import Aerivon
import Aerivon.Controls

Item {
    width: 300
    height: 200

    MOXFlickable { id: fadingList; width: 100; height: 100; contentHeight: 300 }
    MOXFlickable { id: stayingList; x: 150; width: 100; height: 100; contentHeight: 300; indicatorsStay: true }
    // A view that grows with its content, as the toolbar's drawer does, up to a height it then
    // scrolls at; like a popup's, its height follows the content's a turn of the event loop later.
    MOXFlickable {
        id: growingList
        y: 110
        width: 100
        height: 40
        contentHeight: 40
        onContentHeightChanged: Qt.callLater(function() { growingList.height = Math.min(80, growingList.contentHeight) })
    }

    // Made in the test, so that their bars are as new as a page's.
    Component {
        id: fittingListComponent
        MOXFlickable { y: 160; width: 100; height: 40; contentHeight: 20 }
    }
    Component {
        id: hiddenPanelComponent
        Item {
            property alias list: list
            y: 160
            visible: false
            MOXFlickable { id: list; width: 100; height: 40; contentHeight: 200 }
        }
    }

    TestCase {
        name: "FlickableIndicator"
        when: windowShown

        function verticalIndicator(flickable) {
            for (let i = 0; i < flickable.children.length; ++i) {
                const child = flickable.children[i]
                if (child._vertical === true) {
                    return child
                }
            }
            return null
        }

        function test_barStaysWhileTheContentDoesNotFit() {
            const fading = verticalIndicator(fadingList)
            const staying = verticalIndicator(stayingList)
            verify(fading && staying)
            verify(fading.visible && staying.visible)
            // The usual bar fades once nothing moves; the staying one keeps showing.
            tryCompare(fading, "opacity", 0, 5000)
            compare(staying.opacity, 0.5)
            verify(!staying.fading)
            stayingList.contentY = 120
            stayingList.returnToBounds()
            compare(staying.opacity, 0.5)
            // Content that fits has no bar at all.
            stayingList.contentHeight = 80
            verify(!staying.visible)
            stayingList.contentHeight = 300
            verify(staying.visible)
            compare(staying.opacity, 0.5)
        }

        // A bar that is not shown (its content fits, or its page is hidden) runs no fade, which
        // would have the window drawn at the fade's frame rate for nothing; shown, it fades.
        function test_barNotShownRunsNoFade() {
            const fitting = verticalIndicator(createTemporaryObject(fittingListComponent, parent))
            verify(!fitting.visible)
            verify(!fitting.fading)
            const panel = createTemporaryObject(hiddenPanelComponent, parent)
            const hidden = verticalIndicator(panel.list)
            verify(!hidden.visible)
            verify(!hidden.fading)
            panel.visible = true
            verify(hidden.visible)
            tryVerify(function() { return hidden.fading })
            tryCompare(hidden, "opacity", 0, 5000)
        }

        // A view that follows its content's height never shows the bar while the content fits,
        // not even for the instant between the content's change and the view's.
        function test_viewGrowingWithItsContentShowsNoBar() {
            const bar = verticalIndicator(growingList)
            tryVerify(function() { return !bar.fading })
            for (let height = 41; height < 80; height += 7) {
                growingList.contentHeight = height
                tryCompare(growingList, "height", height)
                verify(!bar.visible)
                verify(!bar.fading, "fading at content height " + height)
            }
            growingList.contentHeight = 120
            tryCompare(growingList, "height", 80)
            verify(bar.visible)
            tryVerify(function() { return bar.fading })
            growingList.contentHeight = 40
        }

        // Content whose height keeps changing (live figures) does not bring a faded bar back, nor
        // keep one fading; content that comes not to fit shows it again, fading.
        function test_changingContentLeavesAFadedBar() {
            const bar = verticalIndicator(fadingList)
            tryCompare(bar, "opacity", 0, 5000)
            for (let height = 301; height < 306; ++height) {
                fadingList.contentHeight = height
                verify(!bar.fading)
                compare(bar.opacity, 0)
            }
            fadingList.contentHeight = 80
            verify(!bar.visible)
            fadingList.contentHeight = 300
            verify(bar.visible)
            tryVerify(function() { return bar.fading })
            tryCompare(bar, "opacity", 0, 5000)
        }

        // The first third of a fade changes the bar by less than its drawn alpha's half step: it
        // is waited out with no frame drawn, where an animation would draw the window at its frame
        // rate to show the same picture.
        function test_fadeDrawsNoFrameWhileNothingShowsOfIt() {
            const bar = verticalIndicator(fadingList)
            for (const list of [fadingList, stayingList, growingList]) {
                const other = verticalIndicator(list)
                tryVerify(function() { return !other.fading }, 5000)
            }
            fadingList.contentHeight = 80
            fadingList.contentHeight = 300
            tryVerify(function() { return bar.fading })
            let framesNearlyShown = 0
            const count = function() {
                if (bar.opacity >= 0.498) {
                    ++framesNearlyShown
                }
            }
            bar.Window.window.frameSwapped.connect(count)
            tryVerify(function() { return bar.opacity < 0.498 }, 5000)
            bar.Window.window.frameSwapped.disconnect(count)
            // The frame that shows the bar, and the fade's first animated ones.
            verify(framesNearlyShown <= 4, "frames while the bar was nearly fully shown: " + framesNearlyShown)
            tryCompare(bar, "opacity", 0, 5000)
        }
    }
}
