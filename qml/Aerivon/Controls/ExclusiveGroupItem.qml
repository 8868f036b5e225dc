import QtQuick
import QtQuick.Controls

// Base for items that are not buttons but take part in a button group: they are checked when
// the group's checked button is their proxy.
Item {
    id: control

    property bool checked: false
    property ButtonGroup buttonGroup: null

    AbstractButton {
        id: groupProxy
        visible: false
        checkable: true
        checked: control.checked
        onCheckedChanged: control.checked = checked
    }
    onButtonGroupChanged: if (buttonGroup) buttonGroup.addButton(groupProxy)
}
