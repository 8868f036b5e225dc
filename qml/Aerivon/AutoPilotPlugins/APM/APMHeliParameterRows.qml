import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// Rows of one helicopter settings group: a combo for each parameter with values to choose from,
// a field for each of the others, labelled with the parameter's own description.
ColumnLayout {
    id: rows

    Layout.fillWidth: true

    property var combos: []
    property var fields: []

    FactPanelController { id: rowsController }

    MOXLayoutRepeater {
        model: rows.combos
        delegate: LabelledFactComboBox {
            required property string modelData
            Layout.fillWidth: true
            objectName: "apmHeli_" + modelData
            fact: rowsController.getParameterFact(-1, modelData)
            label: fact && fact.shortDescription !== "" ? fact.shortDescription : modelData
            indexModel: false
        }
    }
    MOXLayoutRepeater {
        model: rows.fields
        delegate: LabelledFactTextField {
            required property string modelData
            Layout.fillWidth: true
            objectName: "apmHeli_" + modelData
            fact: rowsController.getParameterFact(-1, modelData)
            label: fact && fact.shortDescription !== "" ? fact.shortDescription : modelData
            textFieldPreferredWidth: ScreenTools.defaultFontPixelWidth * 10
        }
    }
}
