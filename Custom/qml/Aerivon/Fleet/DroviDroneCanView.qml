pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon
import Aerivon.Controls

// The DroneCAN modules behind the active aircraft: open a session on a CAN port, pick a module,
// read, edit, save and restart it. The page holds its own session controller, which ends the
// session when the page goes.
Item {
    id: page
    objectName: "drovi_droneCanView"

    property int selectedNodeId: 0

    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2

    DroviDroneCanController {
        id: session
        objectName: "drovi_droneCanController"
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelHeight
        spacing: page._margin

        MOXLabel {
            objectName: "drovi_canHeading"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font.bold: true
            text: session.vehicle ? qsTr("Aircraft %1 — DroneCAN modules").arg(session.vehicle.id)
                                  : qsTr("Connect a disarmed aircraft and wait for parameters.")
        }
        MOXLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("ArduPilot classic CAN forwarding. Configure the port as DroneCAN in Device interfaces first. Select a module to read its internal parameters.")
        }

        RowLayout {
            spacing: page._margin
            MOXComboBox {
                id: portBox
                objectName: "drovi_canPort"
                model: [qsTr("CAN 1"), qsTr("CAN 2"), qsTr("CAN 3")]
                enabled: !session.active
            }
            MOXButton {
                objectName: "drovi_canDiscover"
                text: qsTr("Discover nodes")
                enabled: session.available && !session.active
                onClicked: session.start(portBox.currentIndex + 1)
            }
            MOXButton {
                objectName: "drovi_canStop"
                text: qsTr("Stop")
                enabled: session.active
                onClicked: session.stop()
            }
            MOXLabel {
                text: qsTr("Client node %1").arg(session.clientNode)
            }
        }

        RowLayout {
            spacing: page._margin
            MOXComboBox {
                id: nodeBox
                objectName: "drovi_canNode"
                Layout.minimumWidth: ScreenTools.defaultFontPixelWidth * 34
                model: session.nodes
                textRole: "label"
                valueRole: "nodeId"
                enabled: session.active && !session.busy
                // Found modules but none chosen yet: say so instead of an empty box.
                alternateText: currentIndex < 0 && count > 0 ? qsTr("Modules found: %1. Choose one.").arg(count) : ""
                onActivated: page.selectedNodeId = currentValue
                onModelChanged: currentIndex = page.selectedNodeId > 0 ? indexOfValue(page.selectedNodeId) : -1
            }
            MOXButton {
                objectName: "drovi_canRead"
                text: qsTr("Read parameters")
                enabled: session.active && !session.busy && page.selectedNodeId > 0 && nodeBox.currentIndex >= 0
                         && session.clientNode > 0
                onClicked: session.readNode(page.selectedNodeId)
            }
            MOXButton {
                objectName: "drovi_canSave"
                text: qsTr("Save module parameters")
                enabled: session.canWrite
                onClicked: session.save()
            }
            MOXButton {
                objectName: "drovi_canRestart"
                text: qsTr("Restart module…")
                enabled: session.canWrite
                onClicked: restartFactory.open({ requestedGeneration: session.generation, targetIdentity: session.identity,
                                                 hasUnsavedChanges: session.unsaved })
            }
        }

        MOXLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("Strings use printable UTF-8 text or HEX byte pairs (00 ff), up to 128 encoded bytes. Empty input writes an empty string. Changing the encoding resets the draft.")
        }
        MOXLabel {
            Layout.fillWidth: true
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            text: session.identity
        }
        MOXLabel {
            objectName: "drovi_canMessage"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            text: session.message
        }
        MOXLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            visible: session.unsaved
            text: qsTr("Changes were transmitted. Saving all current module parameters has not been confirmed.")
        }

        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: page._margin
            model: session.parameters
            delegate: RowLayout {
                id: row
                required property var object
                readonly property var parameter: object
                readonly property bool editable: session.canWrite && !parameter.readOnly
                property bool hexMode: parameter.stringValue && !parameter.textEditable
                property string draft: ""

                function resetDraft() {
                    if (parameter.stringValue) {
                        draft = hexMode ? parameter.hexInput : parameter.textInput
                    } else {
                        draft = parameter.observed
                    }
                }

                width: ListView.view.width
                spacing: ScreenTools.defaultFontPixelWidth
                Component.onCompleted: {
                    encodingBox.currentIndex = hexMode ? 1 : 0
                    resetDraft()
                }

                MOXLabel {
                    Layout.preferredWidth: row.width * 0.3
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    text: row.parameter.name
                }
                MOXLabel {
                    objectName: "drovi_canObserved_" + row.parameter.name
                    Layout.preferredWidth: row.width * 0.2
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    text: row.parameter.observed
                }
                MOXTextField {
                    objectName: "drovi_canDraft_" + row.parameter.name
                    Layout.fillWidth: true
                    text: row.draft
                    enabled: row.editable
                    onTextEdited: row.draft = text
                }
                MOXComboBox {
                    id: encodingBox
                    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 14
                    visible: row.parameter.stringValue
                    enabled: row.editable
                    model: [qsTr("UTF-8 text"), qsTr("HEX bytes")]
                    onActivated: (index) => {
                        row.hexMode = index === 1
                        row.resetDraft()
                    }
                }
                MOXButton {
                    objectName: "drovi_canWrite_" + row.parameter.name
                    text: qsTr("Write and verify")
                    enabled: row.editable
                    onClicked: session.writeParameter(row.parameter, row.draft, row.parameter.generation,
                                                      row.parameter.stringValue && row.hexMode)
                }
            }
        }
    }

    MOXPopupDialogFactory {
        id: restartFactory
        dialogComponent: restartDialog
    }

    Component {
        id: restartDialog
        MOXPopupDialog {
            id: dialog
            objectName: "drovi_canRestartConfirmation"
            required property var requestedGeneration
            required property string targetIdentity
            required property bool hasUnsavedChanges
            title: qsTr("Restart selected module?")
            buttons: Dialog.Yes | Dialog.Cancel
            acceptButtonEnabled: session.canWrite && session.generation === requestedGeneration
            onAccepted: session.restart(requestedGeneration)

            MOXLabel {
                width: Math.min(implicitWidth, ScreenTools.defaultFontPixelWidth * 70)
                Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 70
                textFormat: Text.PlainText
                wrapMode: Text.WrapAnywhere
                text: dialog.targetIdentity + "\n\n"
                      + qsTr("Restart temporarily interrupts this module's service. Read its parameters again after it returns.")
                      + (dialog.hasUnsavedChanges
                         ? "\n\n" + qsTr("Saving has not been confirmed. Unsaved module changes may be lost on restart.") : "")
            }
        }
    }
}
