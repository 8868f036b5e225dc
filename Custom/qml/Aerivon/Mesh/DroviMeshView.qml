import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.AppSettings as SettingsRows

// The mesh radio network: the settings that switch the topology display on and say where the
// source radio and the ground radio are, the controller's status with a refresh, one row per
// radio node with its aircraft binding, and the topology graph. All mesh logic is the core
// plugin's mesh controller; the page only shows it and forwards the operator's bindings.
Item {
    id: page
    objectName: "drovi_meshView"

    readonly property var controller: Aerivon.corePlugin ? Aerivon.corePlugin.meshController : null
    readonly property var _drovi: Aerivon.settingsManager && Aerivon.settingsManager.droviSettings !== undefined
                                  ? Aerivon.settingsManager.droviSettings : null
    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2
    readonly property var _nodes: controller ? controller.nodes : []
    readonly property var _bindings: controller ? controller.bindings : []
    readonly property int _groundNode: _drovi ? Number(_drovi.meshGroundNode.rawValue) : 0
    /// The node whose links the graph brings forward (0: none).
    property int focusNode: 0

    /// The published node entry of a node number, or null when the state does not report it.
    function nodeEntry(nodeId) {
        for (let i = 0; i < _nodes.length; i++) {
            if (_nodes[i].nodeId === nodeId) {
                return _nodes[i]
            }
        }
        return null
    }

    function nodeText(nodeId) {
        const entry = nodeEntry(nodeId)
        const parts = ["N" + nodeId]
        if (nodeId === _groundNode) {
            parts.push(qsTr("Ground"))
        }
        if (entry) {
            parts.push(entry.ip)
            parts.push(entry.mac)
        } else {
            parts.push(qsTr("Not reported"))
        }
        return parts.join(" · ")
    }

    component LegendEntry: RowLayout {
        property color lineColor
        property alias text: legendLabel.text
        spacing: ScreenTools.defaultFontPixelWidth / 2
        Rectangle { width: ScreenTools.defaultFontPixelWidth * 3; height: 3; color: parent.lineColor }
        MOXLabel { id: legendLabel; font.pointSize: ScreenTools.smallFontPointSize }
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: page._margin
        spacing: page._margin * 2

        MOXFlickable {
            id: side
            Layout.fillHeight: true
            Layout.preferredWidth: Math.min(ScreenTools.defaultFontPixelWidth * 72, page.width * 0.55)
            contentHeight: form.height + page._margin
            contentWidth: width

            ColumnLayout {
                id: form
                width: side.width - page._margin
                spacing: page._margin

                MOXLabel {
                    objectName: "drovi_meshTitle"
                    text: qsTr("Mesh topology")
                    font.bold: true
                    font.pointSize: ScreenTools.mediumFontPointSize
                }
                MOXLabel {
                    objectName: "drovi_meshStatus"
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: page.controller ? page.controller.status : qsTr("Mesh topology is not available in this build.")
                }
                MOXButton {
                    objectName: "drovi_meshRefresh"
                    text: qsTr("Refresh now")
                    enabled: !!page.controller && page.controller.enabled && !page.controller.busy
                    onClicked: page.controller.refresh()
                }

                MOXLabel {
                    Layout.fillWidth: true
                    font.bold: true
                    text: qsTr("Mesh radio")
                }
                SettingsRows.SettingsComboRow { fact: page._drovi ? page._drovi.networkMode : null }
                SettingsRows.SettingsFieldRow { fact: page._drovi ? page._drovi.meshEndpoint : null }
                SettingsRows.SettingsCheckRow { fact: page._drovi ? page._drovi.meshShowTopology : null }
                SettingsRows.SettingsCheckRow { fact: page._drovi ? page._drovi.meshMapLinks : null }
                SettingsRows.SettingsFieldRow { fact: page._drovi ? page._drovi.meshGroundNode : null }
                SettingsRows.SettingsFieldRow { fact: page._drovi ? page._drovi.meshGroundPosition : null }

                MOXLabel {
                    Layout.fillWidth: true
                    font.bold: true
                    text: qsTr("Nodes and aircraft")
                }
                MOXLabel {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    font.pointSize: ScreenTools.smallFontPointSize
                    color: Aerivon.globalPalette.textSecondary
                    text: qsTr("Enter the MAVLink system ID of the aircraft that carries each radio and press Bind; 0 removes the binding. Only bound nodes and the ground radio appear on the map.")
                }

                MOXLayoutRepeater {
                    model: page._bindings

                    delegate: RowLayout {
                        id: bindingRow
                        required property var modelData
                        readonly property int nodeId: modelData.nodeId
                        readonly property bool reported: page.nodeEntry(nodeId) !== null
                        readonly property bool ground: nodeId === page._groundNode
                        readonly property int enteredId: idField.acceptableInput ? parseInt(idField.text, 10) : -1

                        objectName: "drovi_meshNodeRow_" + nodeId
                        Layout.fillWidth: true
                        spacing: ScreenTools.defaultFontPixelWidth

                        Rectangle {
                            width: ScreenTools.defaultFontPixelHeight / 2
                            height: width
                            radius: width / 2
                            color: bindingRow.reported ? Aerivon.globalPalette.successIndicator : Aerivon.globalPalette.borderSubtle
                        }
                        MOXLabel {
                            objectName: "drovi_meshNodeText_" + bindingRow.nodeId
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            text: page.nodeText(bindingRow.nodeId)
                            color: bindingRow.reported ? Aerivon.globalPalette.textPrimary : Aerivon.globalPalette.textSecondary
                        }
                        MOXTextField {
                            id: idField
                            objectName: "drovi_meshBindId_" + bindingRow.nodeId
                            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 7
                            numericValuesOnly: true
                            validator: IntValidator { bottom: 0; top: 255 }
                            text: String(bindingRow.modelData.vehicleId)
                            onAccepted: if (bindButton.enabled) bindButton.clicked()
                        }
                        MOXButton {
                            id: bindButton
                            objectName: "drovi_meshBind_" + bindingRow.nodeId
                            text: qsTr("Bind")
                            enabled: !!page.controller && bindingRow.enteredId >= 0 && !(bindingRow.ground && bindingRow.enteredId !== 0)
                            onClicked: page.controller.bindVehicle(bindingRow.nodeId, bindingRow.enteredId)
                        }
                    }
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: page._margin

            DroviMeshGraph {
                id: graph
                Layout.fillWidth: true
                Layout.fillHeight: true
                nodes: page._nodes
                links: page.controller ? page.controller.links : []
                focusNode: page.focusNode
                onNodeClicked: function(id) { page.focusNode = id }
            }
            Flow {
                Layout.fillWidth: true
                spacing: page._margin * 2
                LegendEntry { lineColor: "#32b86b"; text: qsTr("Above 20 dB") }
                LegendEntry { lineColor: "#e5b82e"; text: qsTr("10 to 20 dB") }
                LegendEntry { lineColor: "#df5b5b"; text: qsTr("Below 10 dB") }
                LegendEntry { lineColor: "#8492a2"; text: qsTr("Unknown (dashed)") }
            }
            MOXLabel {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                font.pointSize: ScreenTools.smallFontPointSize
                color: Aerivon.globalPalette.textSecondary
                text: qsTr("Hover over a link to view both SNR directions. Select a node to focus its links.")
            }
        }
    }
}
