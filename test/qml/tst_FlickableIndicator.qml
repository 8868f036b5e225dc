import QtQuick
import QtTest
import Aerivon
import Aerivon.Controls

Item {
    width: 300
    height: 200

    MOXFlickable { id: fadingList; width: 100; height: 100; contentHeight: 300 }
    MOXFlickable { id: stayingList; x: 150; width: 100; height: 100; contentHeight: 300; indicatorsStay: true }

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
            verify(bar.fading)
            tryCompare(bar, "opacity", 0, 5000)
        }
    }
}
