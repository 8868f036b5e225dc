import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// An enumerated setting: a labelled combo box working on the fact's values, and the fact's
// short description below it.
ColumnLayout {
    id: row

    property var fact: null
    property string text: fact ? fact.label : ""
    property bool shown: true
    property alias comboBox: combo.comboBox

    objectName: fact ? "settingsRow_" + fact.name : ""
    Layout.fillWidth: true
    spacing: 0
    visible: fact !== null && fact.userVisible !== false && shown

    LabelledFactComboBox {
        id: combo
        objectName: row.fact ? "settingsComboBox_" + row.fact.name : ""
        Layout.fillWidth: true
        label: row.text
        fact: row.fact
        indexModel: false
    }
    SettingsDescription { text: row.fact && row.fact.shortDescription !== row.text ? row.fact.shortDescription : "" }
}
