import QtQuick
import QtTest
import Aerivon
import Aerivon.Controls

// The validation-error protocol between text fields and the main window's error count.
Item {
    id: harness
    width: 400
    height: 300

    QtObject {
        id: globals
        property int validationErrorCount: 0
        property string navigationBlockedReason: ""
    }

    MOXTextField { id: field; text: "12" }
    MOXTextField { id: otherField; text: "x" }

    TestCase {
        name: "TextFieldValidation"
        when: windowShown

        function init() {
            field.clearValidationError()
            otherField.clearValidationError()
            globals.validationErrorCount = 0
        }

        function test_errorCountsOnce() {
            field.showValidationError("Invalid number", "12")
            field.showValidationError("Invalid number", "12")
            compare(globals.validationErrorCount, 1)
            verify(field.validationError)
            field.clearValidationError()
            field.clearValidationError()
            compare(globals.validationErrorCount, 0)
            verify(!field.validationError)
        }

        function test_errorNotCountedForNavigation() {
            field.showValidationError("Invalid number", "12", false)
            compare(globals.validationErrorCount, 0)
            verify(field.validationError)
            field.clearValidationError(false)
            compare(globals.validationErrorCount, 0)
        }

        function test_twoFieldsCountTwice() {
            field.showValidationError("a", "1")
            otherField.showValidationError("b", "2")
            compare(globals.validationErrorCount, 2)
        }

        function test_restoreLastValidValue() {
            field.text = "abc"
            field.showValidationError("Invalid number", "12")
            field._restoreLastValidValue()
            compare(field.text, "12")
            verify(!field.validationError)
            compare(globals.validationErrorCount, 0)
        }
    }
}
