import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Assigns an action (and repeat) to each button of a joystick and lists the assigned ones.
ColumnLayout {
    id: panel

    property var joystick: null
    property int _button: 0

    spacing: ScreenTools.defaultFontPixelHeight / 2

    MOXLabel {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: qsTr("Multiple buttons that have the same action must be pressed simultaneously to invoke the action.")
    }

    RowLayout {
        spacing: ScreenTools.defaultFontPixelWidth

        MOXComboBox {
            id: buttonCombo
            objectName: "joystickButtons_button"
            model: panel.joystick ? panel.joystick.buttonCount : 0
            onActivated: (index) => panel._button = index
        }
        MOXComboBox {
            id: actionCombo
            objectName: "joystickButtons_action"
            sizeToContents: true
            model: panel.joystick ? panel.joystick.assignableActionTitles : []
            currentIndex: {
                if (!panel.joystick) {
                    return -1
                }
                const index = panel.joystick.assignableActionTitles.indexOf(panel.joystick.buttonActions[panel._button])
                return index < 0 ? 0 : index
            }
            onActivated: (index) => panel.joystick.setButtonAction(panel._button, textAt(index))
        }
        MOXCheckBox {
            id: repeatCheck
            objectName: "joystickButtons_repeat"
            text: qsTr("Repeat")
            enabled: {
                if (!panel.joystick || actionCombo.currentIndex < 0 || !panel.joystick.assignableActions) {
                    return false
                }
                const action = panel.joystick.assignableActions.get(actionCombo.currentIndex)
                return action !== null && action !== undefined && action.canRepeat
            }
            checked: panel.joystick ? (panel.joystick.buttonActions, panel.joystick.getButtonRepeat(panel._button)) : false
            onClicked: {
                panel.joystick.setButtonRepeat(panel._button, checked)
                assigned.rebuild()
            }
        }
    }

    GridLayout {
        id: assigned
        objectName: "joystickButtons_assigned"
        columns: 3
        columnSpacing: ScreenTools.defaultFontPixelWidth * 2
        rowSpacing: 0

        property var rows: []

        function rebuild() {
            const list = []
            if (panel.joystick) {
                for (let i = 0; i < panel.joystick.buttonActions.length; ++i) {
                    if (panel.joystick.buttonActions[i] !== panel.joystick.buttonActionNone) {
                        list.push({ button: i, action: panel.joystick.buttonActions[i], repeat: panel.joystick.getButtonRepeat(i) })
                    }
                }
            }
            rows = list
        }

        MOXLayoutRepeater {
            model: assigned.rows.length * 3
            MOXLabel {
                required property int index
                readonly property var row: assigned.rows[Math.floor(index / 3)]
                text: index % 3 === 0 ? row.button : (index % 3 === 1 ? row.action : (row.repeat ? qsTr("Repeat") : ""))
            }
        }

        Component.onCompleted: rebuild()
        Connections {
            target: panel.joystick
            function onButtonActionsChanged() { assigned.rebuild() }
        }
    }
}
