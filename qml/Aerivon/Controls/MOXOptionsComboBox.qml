import QtQuick
import QtQuick.Controls
import MOX

// A menu of check options behind a button. Entries are objects with text, visible, enabled and
// either a fact or a checked flag.
MOXComboBox {
    id: control

    property string labelText: qsTr("Options")
    property string _flashText: ""

    signal itemClicked(int index)

    function _entryChecked(entry) {
        if (!entry) {
            return false
        }
        if (entry.fact) {
            const value = entry.fact.value
            return typeof value === "boolean" ? value !== false : Number(value) !== 0
        }
        return !!entry.checked
    }

    // Toggles entry `index`: a fact gets 1 or 0, any other entry is reported with itemClicked.
    function chooseEntry(index) {
        const entry = model[index]
        const nowChecked = !_entryChecked(entry)
        if (entry.fact) {
            entry.fact.value = nowChecked ? 1 : 0
        } else {
            itemClicked(index)
        }
        _flashText = (nowChecked ? "\u2611 " : "\u2610 ") + entry.text
        flashTimer.restart()
        popup.close()
    }

    alternateText: _flashText !== "" ? _flashText : labelText
    textRole: "text"

    Timer {
        id: flashTimer
        interval: 1500
        onTriggered: control._flashText = ""
    }

    delegate: ItemDelegate {
        width: control.popup.width - 2
        height: modelData.visible === false ? 0 : implicitHeight
        visible: modelData.visible !== false
        enabled: modelData.enabled !== false
        contentItem: MOXCheckBox {
            text: modelData.text
            checked: control._entryChecked(modelData)
            onClicked: control.chooseEntry(index)
        }
        onClicked: control.chooseEntry(index)
    }
}
