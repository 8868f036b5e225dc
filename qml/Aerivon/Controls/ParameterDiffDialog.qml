import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Review of a parameter file against the vehicle before its values are sent: a summary, one
// row per difference with a tick to send it, and hints for the rows that cannot be sent.
MOXPopupDialog {
    id: root

    required property var paramController

    readonly property int _sendable: paramController.diffSendableCount
    readonly property bool _multiComp: paramController.diffMultipleComponents

    title: qsTr("Load Parameters")
    buttons: _sendable > 0 ? (Dialog.Ok | Dialog.Cancel) : Dialog.Cancel
    acceptButtonEnabled: paramController.diffSelectedCount > 0

    onAccepted: paramController.sendDiff()
    Component.onDestruction: paramController.clearDiff()

    function summaryText() {
        const c = paramController
        const clauses = []
        if (c.diffSendableCount > 0) {
            clauses.push(c.diffNoVehicleCount > 0 ? qsTr("%1 will be changed (including %2 not currently on the Vehicle)").arg(c.diffSendableCount).arg(c.diffNoVehicleCount)
                                                  : qsTr("%1 will be changed").arg(c.diffSendableCount))
        }
        if (c.diffUnchangedCount === 1) {
            clauses.push(qsTr("1 already matches the Vehicle"))
        } else if (c.diffUnchangedCount > 1) {
            clauses.push(qsTr("%1 already match the Vehicle").arg(c.diffUnchangedCount))
        }
        if (c.diffReadOnlyCount === 1) {
            clauses.push(qsTr("1 read-only parameter will not be sent"))
        } else if (c.diffReadOnlyCount > 1) {
            clauses.push(qsTr("%1 read-only parameters will not be sent").arg(c.diffReadOnlyCount))
        }
        if (c.diffMissingParams.length > 0) {
            clauses.push(qsTr("%1 not found on the Vehicle and cannot be sent").arg(c.diffMissingParams.length))
        }
        if (c.diffInvalidParams.length === 1) {
            clauses.push(qsTr("1 has an invalid value and will not be sent"))
        } else if (c.diffInvalidParams.length > 1) {
            clauses.push(qsTr("%1 have invalid values and will not be sent").arg(c.diffInvalidParams.length))
        }
        const list = clauses.join(", ")
        if (c.diffParsedCount === 1) {
            return list === "" ? qsTr("Loaded 1 parameter from file.") : qsTr("Loaded 1 parameter from file: %1.").arg(list)
        }
        return list === "" ? qsTr("Loaded %1 parameters from file.").arg(c.diffParsedCount)
                           : qsTr("Loaded %1 parameters from file: %2.").arg(c.diffParsedCount).arg(list)
    }

    function rowValue(entry) {
        if (entry.noVehicleValue) {
            return qsTr("N/A — new to Vehicle")
        }
        if (entry.cannotSend && !entry.invalidFileValue) {
            return qsTr("N/A — not on Vehicle")
        }
        return entry.vehicleValue + (entry.units !== "" ? " " + entry.units : "")
    }

    ColumnLayout {
        spacing: ScreenTools.defaultFontPixelHeight / 2

        MOXLabel {
            objectName: "diffSummaryLabel"
            Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 80
            wrapMode: Text.WordWrap
            text: root.summaryText()
        }
        MOXLabel {
            objectName: "diffOkHintLabel"
            visible: root._sendable > 0
            text: qsTr("Click 'Ok' to update the parameters below on the Vehicle.")
        }

        GridLayout {
            objectName: "diffGrid"
            visible: root.paramController.diffList.count > 0
            flow: GridLayout.TopToBottom
            rows: root.paramController.diffList.count + 1
            columnSpacing: ScreenTools.defaultFontPixelWidth
            rowSpacing: 0

            MOXCheckBox {
                id: checkAll
                objectName: "diffCheckAllCheckbox"
                checked: true
                onClicked: {
                    for (let i = 0; i < root.paramController.diffList.count; i++) {
                        const entry = root.paramController.diffList.get(i)
                        if (!entry.cannotSend) {
                            entry.load = checked
                        }
                    }
                }
            }
            MOXLayoutRepeater {
                model: root.paramController.diffList
                MOXCheckBox {
                    objectName: "diffRowCheckbox_" + (root._multiComp ? object.componentId + "_" : "") + object.name
                    enabled: !object.cannotSend
                    checked: object.load
                    onClicked: object.load = checked
                }
            }

            MOXLabel { visible: root._multiComp; font.bold: true; text: qsTr("Comp ID") }
            MOXLayoutRepeater {
                model: root._multiComp ? root.paramController.diffList : 0
                MOXLabel { text: object.componentId }
            }

            MOXLabel { font.bold: true; text: qsTr("Name") }
            MOXLayoutRepeater {
                model: root.paramController.diffList
                MOXLabel { text: object.name }
            }

            MOXLabel { font.bold: true; text: qsTr("File") }
            MOXLayoutRepeater {
                model: root.paramController.diffList
                MOXLabel {
                    text: object.invalidFileValue ? qsTr("%1 — invalid").arg(object.fileValue)
                                                  : object.fileValue + (object.units !== "" ? " " + object.units : "")
                }
            }

            MOXLabel { font.bold: true; text: qsTr("Vehicle") }
            MOXLayoutRepeater {
                model: root.paramController.diffList
                MOXLabel { text: root.rowValue(object) }
            }
        }

        MOXLabel {
            objectName: "diffNoVehicleHintLabel"
            Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 80
            wrapMode: Text.WordWrap
            visible: root.paramController.diffNoVehicleCount > 0
            text: qsTr("Parameters marked 'new to Vehicle' have not been reported by the Vehicle. They may only become visible after they are sent and the Vehicle is rebooted.")
        }
        MOXLabel {
            objectName: "diffCannotSendHintLabel"
            Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 80
            wrapMode: Text.WordWrap
            visible: root.paramController.diffMissingParams.length > 0
            text: qsTr("Parameters marked 'not on Vehicle' cannot be sent since the file does not include type information. They may only exist after another parameter is changed and the Vehicle is rebooted, after which you can load this file again.")
        }
        MOXLabel {
            objectName: "diffInvalidHintLabel"
            Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 80
            wrapMode: Text.WordWrap
            visible: root.paramController.diffInvalidParams.length > 0
            text: qsTr("Parameters marked 'invalid' have a value in the file that cannot be converted to the parameter's type on the Vehicle. They will not be sent.")
        }
    }
}
