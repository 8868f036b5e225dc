import QtQuick
import QtQuick.Controls
import MOX
import Aerivon.Controls

// Text entry bound to a fact. Invalid text never reaches the fact: the field keeps it, shows the
// fact's validation message and counts as an error for the navigation guard until corrected.
MOXTextField {
    id: control

    property var fact: null

    signal updated()

    text: fact ? fact.valueString : ""
    unitsLabel: fact ? fact.units : ""
    showUnits: true
    showHelp: false
    numericValuesOnly: fact ? !fact.typeIsString : false
    maximumLength: fact && fact.maxStringLength > 0 ? fact.maxStringLength : 32767

    // Shows the fact's value again and follows it (typing replaces the binding).
    function _followFact() {
        text = Qt.binding(function() { return control.fact ? control.fact.valueString : "" })
    }

    function _onEditingFinished() {
        if (!fact) {
            return
        }
        if (text === fact.valueString) {
            clearValidationError()
            _followFact()
            return
        }
        const errorString = fact.validate(text, false)
        if (errorString === "") {
            clearValidationError()
            fact.value = text
            _followFact()
            updated()
        } else {
            showValidationError(errorString, fact.valueString)
        }
    }

    // A value that changes from outside shows unless the user holds an invalid entry.
    Connections {
        target: control.fact
        function onValueChanged() {
            if (!control.validationError) {
                control._followFact()
            }
        }
    }

    onEditingFinished: _onEditingFinished()
    onHelpClicked: valueDetailsFactory.open({ fact: control.fact, title: qsTr("Value Details") })

    MOXPopupDialogFactory {
        id: valueDetailsFactory
        dialogComponent: Component {
            MOXSimpleMessageDialog {
                property var fact
                text: fact ? (fact.longDescription !== "" ? fact.longDescription : fact.shortDescription) : ""
            }
        }
    }
}
