import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// A boolean setting: a check-box slider labelled with the fact's label (or `text`), and the
// fact's short description below it.
ColumnLayout {
    id: row

    property var fact: null
    property string text: fact ? fact.label : ""
    property bool shown: true
    property alias control: checkBox

    objectName: fact ? "settingsRow_" + fact.name : ""
    Layout.fillWidth: true
    spacing: 0
    visible: fact !== null && fact.userVisible !== false && shown

    FactCheckBoxSlider {
        id: checkBox
        objectName: row.fact ? "settingsCheckBox_" + row.fact.name : ""
        Layout.fillWidth: true
        fact: row.fact
        text: row.text
    }
    SettingsDescription { text: row.fact && row.fact.shortDescription !== row.text ? row.fact.shortDescription : "" }
}
