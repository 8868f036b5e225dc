import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

GridLayout {
    id: control

    property string label
    property var fact: null
    property alias indexModel: labelledCombo.indexModel
    property alias comboBox: labelledCombo
    property real comboBoxPreferredWidth: -1
    property bool vertical: false

    signal activated(int index)

    columns: vertical ? 1 : 2
    rowSpacing: 0
    columnSpacing: ScreenTools.defaultFontPixelWidth * 2

    // A parameter whose metadata lists no values would give an empty list: its value is edited
    // as text instead.
    readonly property bool _hasEntries: !fact || fact.enumStrings.length > 0

    // A long label wraps beside the combo box rather than running under it.
    MOXLabel { Layout.fillWidth: true; text: control.label; visible: text !== ""; wrapMode: Text.WordWrap }
    FactComboBox {
        id: labelledCombo
        Layout.preferredWidth: control.comboBoxPreferredWidth
        visible: control._hasEntries
        fact: control.fact
        sizeToContents: true
        onActivated: (index) => control.activated(index)
    }
    FactTextField {
        objectName: "labelledFactComboBox_valueField"
        visible: !control._hasEntries
        fact: control._hasEntries ? null : control.fact
    }
}
