import QtQuick
import QtTest
import Aerivon.Controls

// A caption and its value in a row too narrow for both: they wrap between words, never inside a
// word, and neither runs past the row or under the other.
Item {
    width: 600
    height: 300

    LabelledLabel {
        id: row
        label: "Status"
        labelText: "Location permission denied"
    }



    TestCase {
        name: "LabelledLabel"
        when: windowShown

        function caption() { return findChild(row, "labelledLabelCaption") }
        function value() { return findChild(row, "labelledLabelValue") }

        function test_narrowRowBreaksBetweenWords_data() {
            return [
                { tag: "wide", width: 500, captionLines: 1, valueLines: 1 },
                { tag: "value wraps", width: 200, captionLines: 1, valueLines: 2 },
                { tag: "both narrow", width: 150, captionLines: 1, valueLines: 3 }
            ]
        }

        function test_narrowRowBreaksBetweenWords(data) {
            row.width = data.width
            waitForRendering(row)
            tryVerify(() => caption().lineCount === data.captionLines, 2000,
                      "caption lines " + caption().lineCount)
            verify(caption().width >= caption().contentWidth - 0.5, "caption cut: " + caption().width)
            compare(value().lineCount, data.valueLines)
            verify(caption().x + caption().width <= value().x, "caption under the value")
            verify(value().x + value().width <= row.width + 0.5, "value past the row")
            verify(value().contentWidth <= value().width + 0.5, "value cut")
            verify(row.implicitHeight >= value().contentHeight - 0.5, "row lower than its text")
        }
    }
}
