import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// A parameter that may be left unchanged (NaN): a check box chooses between a value and
// "unchanged".
RowLayout {
    id: root

    required property var fact

    readonly property bool _unchanged: isNaN(fact.rawValue)

    MOXLabel {
        Layout.fillWidth: true
        text: root.fact.name
    }
    MOXCheckBox {
        text: qsTr("Set")
        checked: !root._unchanged
        onClicked: root.fact.rawValue = checked ? 0 : NaN
    }
    FactTextField {
        Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 12
        fact: root.fact
        visible: !root._unchanged
    }
    FactComboBox {
        fact: root.fact
        indexModel: false
        visible: !root._unchanged && root.fact.enumStrings.length > 0
    }
}
