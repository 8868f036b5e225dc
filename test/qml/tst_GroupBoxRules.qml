import QtQuick
import QtTest
import "qrc:/qml/Aerivon/Controls/MOXGroupBox.js" as GroupBox

TestCase {
    name: "GroupBoxRules"

    function test_validTabIndex_data() {
        return [
            { tag: "current visible", current: 1, flags: [true, true, true], expected: 1 },
            { tag: "current hidden falls back to first visible", current: 1, flags: [true, false, true], expected: 0 },
            { tag: "all hidden", current: 0, flags: [false, false, false], expected: -1 },
            { tag: "index out of range", current: 5, flags: [false, true], expected: 1 },
            { tag: "no tabs", current: 0, flags: [], expected: -1 },
        ]
    }
    function test_validTabIndex(data) {
        compare(GroupBox.validTabIndex(data.current, data.flags), data.expected)
    }

    function test_maxHeaderButtonWidth_data() {
        return [
            { tag: "wide button capped", widths: [50, 80, 200], available: 300, spacing: 10, expected: 150 },
            { tag: "all fit", widths: [50, 60], available: 300, spacing: 10, expected: 300 },
            { tag: "no room", widths: [50, 60], available: 5, spacing: 10, expected: 0 },
        ]
    }
    function test_maxHeaderButtonWidth(data) {
        fuzzyCompare(GroupBox.maxHeaderButtonWidth(data.widths, data.available, data.spacing), data.expected, 1e-9)
    }

    function test_sameItems() {
        const a = {}, b = {}
        verify(GroupBox.sameItems([a, b], [a, b]))
        verify(!GroupBox.sameItems([a, b], [b, a]))
        verify(!GroupBox.sameItems([a], [a, b]))
    }

    function test_topBorderSegments() {
        const segments = GroupBox.topBorderSegments(200, 5, 20, 80)
        compare(segments[0].x, 5)
        compare(segments[0].width, 15)
        compare(segments[1].x, 80)
        compare(segments[1].width, 115)
    }

    function test_dividerVisibleAfter() {
        const items = [
            { visible: true, isRepeater: false },
            { visible: false, isRepeater: false },
            { visible: true, isRepeater: true },
            { visible: true, isRepeater: false },
            { visible: false, isRepeater: false },
        ]
        verify(GroupBox.dividerVisibleAfter(0, items))
        verify(!GroupBox.dividerVisibleAfter(1, items))
        verify(!GroupBox.dividerVisibleAfter(2, items))
        verify(!GroupBox.dividerVisibleAfter(3, items))
    }
}
