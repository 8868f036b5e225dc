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
    }
}
