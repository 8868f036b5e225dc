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
    property real fieldWidth: fact && fact.typeIsString ? ScreenTools.defaultFontPixelWidth * 30 : -1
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
