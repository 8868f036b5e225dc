import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The catalogue of MQTT connections: one button per connection (name, state, aircraft count),
// add, rename and remove, the catalogue's message, and one page per connection of which the
// selected one shows. The page comes from `sessionPage`, created with the property `session`
// (a DroviMqttSession: id, name, controller).
ColumnLayout {
    id: view
    objectName: "drovi_mqttSessionsView"

    property var manager: Aerivon.corePlugin ? Aerivon.corePlugin.mqttManager : null
    property Component sessionPage: null

    readonly property var _selected: manager ? manager.selectedSession : null
    readonly property int _count: manager ? manager.sessions.count : 0

    function _controllerActive(session) {
        return !!session && !!session.controller && !!session.controller.active
    }
    function _aircraftCount(session) {
        return session && session.controller && session.controller.aircraft ? session.controller.aircraft.length : 0
    }

    spacing: ScreenTools.defaultFontPixelHeight / 2

    MOXLabel {
        text: qsTr("MQTT connections (%1/%2)").arg(view._count).arg(view.manager ? view.manager.maximumSessions : 0)
        font.bold: true
    }

    Flow {
        Layout.fillWidth: true
        spacing: ScreenTools.defaultFontPixelWidth / 2
        Repeater {
            model: view.manager ? view.manager.sessions : null
            delegate: MOXButton {
                required property var object
                objectName: "drovi_mqttSession_" + object.id
                checkable: true
                checked: view._selected === object
                text: qsTr("%1 · %2 · %3 aircraft").arg(object.name)
                                                   .arg(view._controllerActive(object) ? qsTr("Active") : qsTr("Stopped"))
                                                   .arg(view._aircraftCount(object))
                onClicked: {
                    view.manager.selectSession(object.id)
                    checked = Qt.binding(() => view._selected === object)
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: ScreenTools.defaultFontPixelWidth
        MOXTextField {
            id: nameField
            objectName: "drovi_mqttSessionName"
            Layout.fillWidth: true
            maximumLength: 128
            enabled: !!view.manager && view.manager.editable
            placeholderText: qsTr("Connection name")
        }
        MOXButton {
            objectName: "drovi_mqttSessionAdd"
            text: qsTr("Add connection")
            enabled: !!view.manager && view.manager.canAdd
            onClicked: {
                if (view.manager.addSession(nameField.text) !== "") {
                    nameField.text = ""
                }
            }
        }
        MOXButton {
            objectName: "drovi_mqttSessionRename"
            text: qsTr("Rename")
            enabled: !!view.manager && view.manager.editable && view._selected !== null && nameField.text !== ""
            onClicked: {
                if (view.manager.renameSession(view._selected.id, nameField.text)) {
                    nameField.text = ""
                }
            }
        }
        MOXButton {
            objectName: "drovi_mqttSessionRemove"
            text: qsTr("Remove connection")
            enabled: !!view.manager && view.manager.editable && view._selected !== null && view._selected.id !== "default"
                     && !view._controllerActive(view._selected) && !(view._selected.controller && view._selected.controller.importBusy)
            onClicked: view.manager.removeSession(view._selected.id)
        }
    }

    MOXLabel {
        objectName: "drovi_mqttSessionsMessage"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: view.manager && view.manager.message !== ""
              ? view.manager.message
              : qsTr("Switching keeps other connections running. Each aircraft must have a unique MAVLink system ID. Connections start manually.")
    }

    StackLayout {
        Layout.fillWidth: true
        Layout.fillHeight: true
        currentIndex: view.manager ? view.manager.selectedIndex : -1
        Repeater {
            model: view.manager ? view.manager.sessions : null
            delegate: Loader {
                required property var object
                sourceComponent: view.sessionPage
                onLoaded: item.session = object
            }
        }
    }
}
