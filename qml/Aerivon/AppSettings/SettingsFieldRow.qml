import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// A text or number setting: a labelled text field that validates through the fact (invalid text
// shows the setting's own message and is not stored), and the fact's short description below.
ColumnLayout {
    id: row

    property var fact: null
    property string text: fact ? fact.label : ""
    property bool shown: true
    // Text gets room for an address or a name; a number for seven characters with its units inside
    // the field (the help button takes some of that while editing).
    property real fieldWidth: ScreenTools.defaultFontPixelWidth * (fact && fact.typeIsString ? 30 : 14)
    property alias textField: field.textField
    // The label above the field (for a label too long to share a row with the field).
    property alias vertical: field.vertical

    objectName: fact ? "settingsRow_" + fact.name : ""
    Layout.fillWidth: true
    spacing: 0
    visible: fact !== null && fact.userVisible !== false && shown

    LabelledFactTextField {
        id: field
        Layout.fillWidth: true
        label: row.text
        fact: row.fact
        textFieldPreferredWidth: row.fieldWidth
        textField.objectName: row.fact ? "settingsTextField_" + row.fact.name : ""
    }
    SettingsDescription { text: row.fact && row.fact.shortDescription !== row.text ? row.fact.shortDescription : "" }
}
