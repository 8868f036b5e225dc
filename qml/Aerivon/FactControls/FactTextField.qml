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

    function _onEditingFinished() {
        if (!fact) {
            return
        }
        if (text === fact.valueString) {
            clearValidationError()
            return
        }
        const errorString = fact.validate(text, false)
        if (errorString === "") {
            clearValidationError()
            fact.value = text
            updated()
        } else {
            showValidationError(errorString, fact.valueString)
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
