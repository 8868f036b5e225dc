import QtQuick
import QtTest
import Aerivon
import Aerivon.Controls
import Aerivon.FactControls

Item {
    id: harness
    width: 800
    height: 600

    QtObject {
        id: globals
        property int validationErrorCount: 0
        property string navigationBlockedReason: ""
    }

    Column {
        FactTextField { id: numberField; fact: testFacts.number }
        FactCheckBoxSlider { id: integerSlider; fact: testFacts.integer }
        FactBitMaskCheckBoxSlider { id: bitSlider; fact: testFacts.bitmask; bitMask: 4 }
        LabelledFactIncrementer { id: incrementer; fact: testFacts.number; step: 5 }
        FactComboBox { id: enumCombo; fact: testFacts.enumerated; indexModel: false }
        FactBitmask { id: bitmaskBoxes; fact: testFacts.bitmask; firstEntryIsAll: true }
    }

    TestCase {
        name: "FactControls"
        when: windowShown

        function init() {
            testFacts.reset()
            numberField.clearValidationError()
            numberField._followFact()
            globals.validationErrorCount = 0
        }

        function test_unchangedTextWritesNothing() {
            let writes = 0
            const counter = function() { writes++ }
            testFacts.number.rawValueChanged.connect(counter)
            numberField._onEditingFinished()
            testFacts.number.rawValueChanged.disconnect(counter)
            compare(writes, 0)
            verify(!numberField.validationError)
        }

        function test_invalidTextKeepsFactAndCountsError() {
            numberField.text = "abc"
            numberField._onEditingFinished()
            verify(numberField.validationError)
            compare(globals.validationErrorCount, 1)
            compare(Number(testFacts.number.rawValue), 50)
            numberField.text = "500"
            numberField._onEditingFinished()
            compare(globals.validationErrorCount, 1)
            compare(Number(testFacts.number.rawValue), 50)
        }

        function test_validTextWritesAndClears() {
            numberField.text = "abc"
            numberField._onEditingFinished()
            numberField.text = "42"
            numberField._onEditingFinished()
            verify(!numberField.validationError)
            compare(globals.validationErrorCount, 0)
            compare(Number(testFacts.number.rawValue), 42)
            // The field follows the fact again.
            testFacts.number.value = 7
            compare(numberField.text, "7")
        }

        function test_checkBoxSliderOnIntegerFact() {
            verify(integerSlider.checked)
            mouseClick(integerSlider)
            compare(Number(testFacts.integer.rawValue), 0)
            verify(!integerSlider.checked)
            mouseClick(integerSlider)
            compare(Number(testFacts.integer.rawValue), 1)
        }

        function test_bitMaskSlider() {
            verify(!bitSlider.checked)
            mouseClick(bitSlider)
            compare(Number(testFacts.bitmask.rawValue), 7)
            verify(bitSlider.checked)
        }

        // A step never writes past a limit: such a value could reach a vehicle as a parameter.
        function test_incrementerClampsToTheLimits_data() {
            return [
                { tag: "up to the maximum", start: 98, up: true, expected: 100 },
                { tag: "at the maximum", start: 100, up: true, expected: 100 },
                { tag: "inside", start: 50, up: true, expected: 55 },
                { tag: "down to the minimum", start: 3, up: false, expected: 0 },
                { tag: "at the minimum", start: 0, up: false, expected: 0 },
            ]
        }
        function test_incrementerClampsToTheLimits(data) {
            testFacts.number.value = data.start
            if (data.up) {
                incrementer.increment()
            } else {
                incrementer.decrement()
            }
            compare(Number(testFacts.number.rawValue), data.expected)
            testFacts.reset()
        }

        function test_comboByValue() {
            compare(enumCombo.currentIndex, 1)
            enumCombo.activated(0)
            compare(Number(testFacts.enumerated.rawValue), 10)
            tryCompare(enumCombo, "currentIndex", 0)
        }

        function test_firstEntryIsAllDisablesOthers() {
            // Value 3 has the first bit set at completion: the other boxes start disabled.
            const other = findChild(bitmaskBoxes, "factBitmask_box1")
            verify(other)
            verify(!other.enabled)
            const first = findChild(bitmaskBoxes, "factBitmask_box0")
            mouseClick(first)
            verify(other.enabled)
        }
    }
}
