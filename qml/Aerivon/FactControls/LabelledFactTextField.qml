import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

GridLayout {
    id: control

    property string label: fact ? fact.shortDescription : ""
    property var fact: null
    property real textFieldPreferredWidth: -1
    property alias textFieldUnitsLabel: labelledTextField.unitsLabel
    property alias textFieldShowUnits: labelledTextField.showUnits
    property alias textFieldShowHelp: labelledTextField.showHelp
    property alias textField: labelledTextField
    property bool vertical: false

    columns: vertical ? 1 : 2
    rowSpacing: 0
    columnSpacing: ScreenTools.defaultFontPixelWidth * 2

    // A long label wraps beside the field rather than running under it; it fills its cell's
    // height (see LabelledFactComboBox).
    MOXLabel {
        Layout.fillWidth: true
        Layout.fillHeight: true
        text: control.label
        visible: text !== ""
        wrapMode: Text.WordWrap
        verticalAlignment: Text.AlignVCenter
    }
    FactTextField {
        id: labelledTextField
        // Under its label, the field takes the whole width.
        Layout.fillWidth: control.vertical
        Layout.preferredWidth: control.textFieldPreferredWidth
        fact: control.fact
    }
}
