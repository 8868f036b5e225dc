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
    /// In a row too narrow for the label and the combo box side by side, the label goes above
    /// and the combo box takes the whole width (for editors in narrow panels).
    property bool stackWhenNarrow: false
    /// The width the row may take: the editor's own width, not this row's, which follows what
    /// it holds.
    property real availableWidth: 0
    property bool vertical: stackWhenNarrow && availableWidth > 0 && availableWidth < _sideBySideWidth

    readonly property real _sideBySideWidth: (label !== "" ? labelText.implicitWidth + columnSpacing : 0)
                                             + (_hasEntries ? labelledCombo.implicitWidth : 0)

    signal activated(int index)

    columns: vertical ? 1 : 2
    rowSpacing: 0
    columnSpacing: ScreenTools.defaultFontPixelWidth * 2

    // A parameter whose metadata lists no values would give an empty list: its value is edited
    // as text instead.
    readonly property bool _hasEntries: !fact || fact.enumStrings.length > 0

    // A long label wraps beside the combo box rather than running under it. The label fills its
    // cell's height: the layout sizes the row from the wrapped text, but hands the label the
    // one-line height it measured before the wrap, centred, so that the lines below the first
    // ran over the next row.
    MOXLabel {
        id: labelText
        Layout.fillWidth: true
        Layout.fillHeight: true
        text: control.label
        visible: text !== ""
        wrapMode: Text.WordWrap
        verticalAlignment: Text.AlignVCenter
    }
    FactComboBox {
        id: labelledCombo
        // Under its label, the combo box takes the whole width (and elides a long entry).
        Layout.fillWidth: control.vertical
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
