import QtQuick
import QtTest
import Aerivon
import Aerivon.Controls

// The ruler slider: typed values are clamped and rounded, dragging stops at the range ends, and
// tick labels carry the step's decimals.
Item {
    width: 600
    height: 300

    ValueSlider {
        id: slider
        width: 400
        from: 0
        to: 10
        decimalPlaces: 0
        majorTickStepSize: 1
        value: 5
    }

    ValueSlider {
        id: fineSlider
        y: 150
        width: 400
        from: 0
        to: 1
        decimalPlaces: 3
        majorTickStepSize: 0.025
    }

    ValueSlider {
        id: captionedSlider
        y: 220
        width: 300
        from: 1
        to: 360
        decimalPlaces: 0
        majorTickStepSize: 10
        value: 180
        label: "Min observation time"
    }

    TestCase {
        name: "ValueSlider"
        when: windowShown

        function ruler() { return findChild(slider, "valueSliderRuler") }
        function boxText() { return findChild(slider, "valueSliderText").text }

        function test_typedValue_data() {
            return [
                { tag: "above the range", decimals: 0, typed: "12", expected: 10 },
                { tag: "below the range", decimals: 0, typed: "-3", expected: 0 },
                { tag: "rounded", decimals: 2, typed: "3.14159", expected: 3.14 }
            ]
        }

        function test_typedValue(data) {
            slider.decimalPlaces = data.decimals
            mouseClick(findChild(slider, "valueSliderBox"))
            const field = findChild(slider, "valueSliderField")
            verify(field.visible)
            field.text = data.typed
            field.editingFinished()
            verify(!field.visible)
            compare(slider.value, data.expected)
            slider.decimalPlaces = 0
        }

        function test_setValueClampsAndMovesTheRuler() {
            slider.setValue(7.6)
            compare(slider.value, 8)
            fuzzyCompare(ruler().x, slider.xForValue(8), 0.5)
            fuzzyCompare(slider.valueForX(ruler().x), 8, 0.01)
        }

        function test_dragStopsAtTheEnds() {
            slider.setValue(5)
            const box = findChild(slider, "valueSliderRuler")
            mouseDrag(box, slider.width / 2 - box.x, 5, -2000, 0)
            tryCompare(slider, "value", 10)
            compare(boxText(), "10")
            mouseDrag(box, slider.width / 2 - box.x, 5, 4000, 0)
            tryCompare(slider, "value", 0)
            compare(boxText(), "0")
        }

        // The caption sits above the ruler, and a tick number cut by an edge of the slider is not
        // shown (a cut "360" reads as "6").
        function test_captionAndEdgeNumbersStayClear() {
            const ruler = findChild(captionedSlider, "valueSliderRuler")
            verify(ruler.y >= captionedSlider._captionHeight)
            verify(captionedSlider._captionHeight > 0)
            const width = captionedSlider.background.width
            let shown = 0
            for (let i = 0; i < ruler.children.length; i++) {
                const tick = ruler.children[i]
                for (let j = 0; j < tick.children.length; j++) {
                    const number = tick.children[j]
                    if (number.text === undefined || !number.visible) {
                        continue
                    }
                    const left = ruler.x + tick.x + number.x
                    verify(left >= 0 && left + number.width <= width, number.text)
                    ++shown
                }
            }
            verify(shown > 2)
        }

        // At either end the ruler goes on greyed, but numbers only values that can be set: no
        // "0" or "-10" left of a duration whose minimum is 1.
        function test_numbersOnlyWithinTheRange_data() {
            return [ { tag: "at the minimum", value: 1 }, { tag: "at the maximum", value: 360 } ]
        }
        function test_numbersOnlyWithinTheRange(data) {
            captionedSlider.setValue(data.value)
            const ruler = findChild(captionedSlider, "valueSliderRuler")
            let shown = 0
            for (let i = 0; i < ruler.children.length; i++) {
                const tick = ruler.children[i]
                for (let j = 0; j < tick.children.length; j++) {
                    const number = tick.children[j]
                    if (number.text === undefined || !number.visible) {
                        continue
                    }
                    const value = Number(number.text)
                    verify(value >= captionedSlider.from && value <= captionedSlider.to, number.text)
                    ++shown
                }
            }
            verify(shown > 0)
            captionedSlider.setValue(180)
        }

        function test_tickDecimalsFollowTheStep() {
            compare(fineSlider._tickDecimals, 3)
            compare(slider._tickDecimals, 0)
        }
    }
}
