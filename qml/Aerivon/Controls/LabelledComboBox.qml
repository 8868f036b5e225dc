import QtQuick
import QtQuick.Layouts
import MOX

RowLayout {
    id: control

    property alias label: comboCaption.text
    property alias model: labelledCombo.model
    property alias textRole: labelledCombo.textRole
    property alias valueRole: labelledCombo.valueRole
    property alias currentIndex: labelledCombo.currentIndex
    property alias currentText: labelledCombo.currentText
    property alias currentValue: labelledCombo.currentValue
    property alias alternateText: labelledCombo.alternateText
    property alias comboBox: labelledCombo
    property real comboBoxPreferredWidth: -1

    signal activated(int index)

    spacing: ScreenTools.defaultFontPixelWidth

    // A wrapped caption fills the row's height: the layout would hand it the one-line height it
    // measured before the wrap, centred, and its lower lines would run over the row below.
    MOXLabel { id: comboCaption; Layout.fillWidth: true; Layout.fillHeight: true; wrapMode: Text.WordWrap; verticalAlignment: Text.AlignVCenter }
    MOXComboBox {
        id: labelledCombo
        Layout.preferredWidth: control.comboBoxPreferredWidth
        sizeToContents: true
        onActivated: (index) => control.activated(index)
    }
}
