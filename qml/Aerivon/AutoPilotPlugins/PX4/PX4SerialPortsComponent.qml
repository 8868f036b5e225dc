import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Aerivon
import Aerivon.FactControls
import Aerivon.Controls
import MOX

// The PX4 serial ports page: per port the functions on it (one on a serial port, several on the
// shared Ethernet port), its baud rate and the options of its function, conflicts, and a banner
// counting the ports changed since the page opened with "Revert Changes" and "Reboot Vehicle".
SetupPage {
    id: setupPage
    pageComponent: pageComponent

    Component {
        id: pageComponent

        Item {
            id: page
            width: Math.max(setupPage.availableWidth, pageColumn.implicitWidth)
            height: pageColumn.implicitHeight

            PX4SerialPortsController { id: controller }
            MOXPalette { id: pagePalette }

            readonly property var _vehicle: controller.vehicle
            readonly property var _parameters: _vehicle ? _vehicle.parameterManager : null
            readonly property bool _writesPending: _parameters ? _parameters.pendingWrites : false
            readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2
            property bool inUseOnly: _anyAssigned()
            property int _revision: 0 // bumped when a row's state changes, so the counts follow

            function _anyAssigned() {
                for (let i = 0; i < controller.ports.count; i++) {
                    if (controller.ports.get(i).assignments.length > 0) {
                        return true
                    }
                }
                return false
            }
            function portShown(port) { return !inUseOnly || port.assignments.length > 0 || port.rebootRequired }
            function shownCount() {
                void _revision
                let count = 0
                for (let i = 0; i < controller.ports.count; i++) {
                    if (portShown(controller.ports.get(i))) {
                        count++
                    }
                }
                return count
            }
            function optionCaption(fact, shared) {
                const match = /^[A-Z]+_(\d)_(.+)$/.exec(fact.name)
                const suffix = match ? match[2] : ""
                const captions = { "MODE": qsTr("Mode"), "RATE": qsTr("Send rate"), "FORWARD": qsTr("Forwarding"), "FLOW_CTRL": qsTr("Flow control"),
                                   "UDP_PRT": qsTr("UDP port"), "REMOTE_PRT": qsTr("Remote port"), "BROADCAST": qsTr("Broadcast"), "PROTOCOL": qsTr("Protocol") }
                const caption = captions[suffix] !== undefined ? captions[suffix] : fact.name
                return shared && match ? qsTr("%1 (instance %2)").arg(caption).arg(match[1]) : caption
            }

            ColumnLayout {
                id: pageColumn
                width: Math.max(implicitWidth, setupPage.availableWidth)
                spacing: page._margin

                Rectangle {
                    objectName: "serialports_reboot_banner"
                    visible: controller.changedPortCount > 0
                    Layout.fillWidth: true
                    implicitHeight: bannerRow.implicitHeight + page._margin * 2
                    color: pagePalette.alertBackground
                    border.color: pagePalette.alertBorder
                    radius: page._margin / 2

                    RowLayout {
                        id: bannerRow
                        anchors.fill: parent
                        anchors.margins: page._margin
                        MOXLabel {
                            objectName: "serialports_reboot_text"
                            Layout.fillWidth: true
                            color: pagePalette.alertText
                            wrapMode: Text.WordWrap
                            text: controller.changedPortCount === 1
                                  ? qsTr("1 port changed. Changes take effect after the vehicle reboots.")
                                  : qsTr("%1 ports changed. Changes take effect after the vehicle reboots.").arg(controller.changedPortCount)
                        }
                        MOXButton {
                            objectName: "serialports_revert"
                            text: qsTr("Revert Changes")
                            enabled: !page._writesPending
                            onClicked: controller.revertChanges()
                        }
                        MOXButton {
                            objectName: "serialports_reboot"
                            text: qsTr("Reboot Vehicle")
                            primary: true
                            enabled: page._vehicle && !page._vehicle.armed && !page._writesPending
                            onClicked: page._vehicle.rebootVehicle()
                        }
                    }
                }

                RowLayout {
                    spacing: page._margin
                    MOXRadioButton {
                        objectName: "serialports_filter_all"
                        text: qsTr("All Ports")
                        checked: !page.inUseOnly
                        onClicked: page.inUseOnly = false
                    }
                    MOXRadioButton {
                        objectName: "serialports_filter_inuse"
                        text: qsTr("In Use")
                        checked: page.inUseOnly
                        onClicked: page.inUseOnly = true
                    }
                    MOXLabel {
                        objectName: "serialports_count"
                        text: page.shownCount() === controller.ports.count
                              ? qsTr("Showing all %1 ports.").arg(controller.ports.count)
                              : qsTr("Showing %1 of %2 ports.").arg(page.shownCount()).arg(controller.ports.count)
                    }
                }

                MOXLayoutRepeater {
                    model: controller.ports

                    ColumnLayout {
                        id: portItem
                        objectName: "serialports_row_" + object.portId
                        readonly property var port: object
                        readonly property bool _hasDefaultNote: port.defaultFunctionOnPort && port.conflictText === ""
                        visible: page.portShown(port)
                        Layout.fillWidth: true
                        spacing: page._margin / 2

                        Connections {
                            target: portItem.port
                            function onAssignmentsChanged() { page._revision++ }
                            function onRebootRequiredChanged() { page._revision++ }
                        }

                        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: pagePalette.borderSubtle }

                        GridLayout {
                            columns: 4
                            columnSpacing: page._margin * 2
                            Layout.fillWidth: true

                            // 1. The port.
                            ColumnLayout {
                                Layout.alignment: Qt.AlignTop
                                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 26
                                RowLayout {
                                    Rectangle {
                                        objectName: "serialports_dot_" + portItem.port.portId
                                        readonly property bool _warn: portItem.port.rebootRequired || portItem.port.conflictText !== ""
                                        readonly property bool _inUse: portItem.port.assignments.length > 0
                                        width: ScreenTools.defaultFontPixelHeight / 2
                                        height: width
                                        radius: width / 2
                                        color: _warn ? pagePalette.colorOrange : (_inUse ? pagePalette.colorGreen : "transparent")
                                        border.color: _warn ? pagePalette.colorOrange : (_inUse ? pagePalette.colorGreen : pagePalette.textSecondary)
                                    }
                                    MOXLabel { text: portItem.port.label.toUpperCase(); font.bold: true }
                                    MOXChip { visible: portItem.port.shared; text: qsTr("Shared") }
                                    MOXChip {
                                        objectName: "serialports_reboot_chip_" + portItem.port.portId
                                        visible: portItem.port.rebootRequired
                                        text: qsTr("Reboot required")
                                        textColor: pagePalette.warningText
                                    }
                                }
                                MOXLayoutRepeater {
                                    model: portItem.port.assignments
                                    MOXLabel { text: modelData; font.family: "monospace"; color: pagePalette.textSecondary }
                                }
                                MOXLabel {
                                    visible: portItem.port.assignments.length === 0
                                    text: qsTr("No function assigned")
                                    color: pagePalette.textSecondary
                                }
                            }

                            // 2. The function(s). Never narrower than its boxes: a row short of room
                            // wraps its options instead (the grid would otherwise squeeze every
                            // column, and the boxes overlapped the next column or showed nothing).
                            ColumnLayout {
                                Layout.alignment: Qt.AlignTop
                                // The box's widest entry and its frame, known while the page is being
                                // made: the box measures its entries only on completion, a change the
                                // grid (not complete yet) dropped, so that the box kept the width it
                                // had before its entries.
                                Layout.minimumWidth: Math.max(implicitWidth, portItem.port.shared ? 0 : _functionBoxWidth)
                                readonly property real _functionBoxWidth: {
                                    let widest = 0
                                    for (const label of portItem.port.functionLabels) {
                                        widest = Math.max(widest, functionMetrics.advanceWidth(label))
                                    }
                                    return Math.ceil(widest) + functionCombo.leftPadding + functionCombo.rightPadding
                                            + ScreenTools.comboBoxPadding + ScreenTools.defaultFontPixelWidth + functionCombo.spacing
                                }
                                FontMetrics { id: functionMetrics; font: functionCombo.font }
                                Layout.preferredWidth: Layout.minimumWidth
                                Layout.fillWidth: false  // the box fills the column, the column does not grow
                                MOXLabel { text: portItem.port.shared ? qsTr("Functions") : qsTr("Function"); color: pagePalette.textSecondary }
                                MOXComboBox {
                                    id: functionCombo
                                    objectName: "serialports_function_" + portItem.port.portId
                                    // Fills its column (which is never narrower than the box): left to the
                                    // layout's own hint, the box kept a width measured before its entries.
                                    Layout.fillWidth: true
                                    visible: !portItem.port.shared
                                    sizeToContents: true
                                    model: portItem.port.functionLabels
                                    currentIndex: portItem.port.functionIndex
                                    onActivated: function(index) {
                                        controller.setPortFunction(portItem.port.portId, index)
                                        currentIndex = Qt.binding(function() { return portItem.port.functionIndex })
                                    }
                                    onModelChanged: currentIndex = Qt.binding(function() { return portItem.port.functionIndex })
                                }
                                MOXLayoutRepeater {
                                    model: portItem.port.shared ? portItem.port.functionLabels : []
                                    MOXCheckBoxSlider {
                                        id: functionSwitch
                                        objectName: "serialports_function_" + portItem.port.portId + "_" + index
                                        visible: index > 0 || portItem.port.defaultFunctionOnPort
                                        text: modelData
                                        checked: portItem.port.functionEnabled[index] === true
                                        onClicked: {
                                            controller.setPortFunctionEnabled(portItem.port.portId, index, checked)
                                            checked = Qt.binding(function() { return portItem.port.functionEnabled[index] === true })
                                        }
                                    }
                                }
                                MOXLabel {
                                    visible: portItem._hasDefaultNote
                                    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 30
                                    wrapMode: Text.WordWrap
                                    color: pagePalette.textSecondary
                                    text: qsTr("%1 always runs on this port unless it is assigned to another port.")
                                          .arg(portItem.port.functionLabels[portItem.port.functionIndex] || "")
                                }
                            }

                            // 3. The baud rate.
                            ColumnLayout {
                                Layout.alignment: Qt.AlignTop
                                Layout.minimumWidth: Math.max(implicitWidth, baudCombo.visible ? baudCombo.implicitWidth : 0)
                                Layout.preferredWidth: Layout.minimumWidth
                                MOXLabel { text: qsTr("Baud"); color: pagePalette.textSecondary }
                                FactComboBox {
                                    id: baudCombo
                                    objectName: "serialports_baud_" + portItem.port.portId
                                    visible: portItem.port.baudFact !== null
                                    fact: portItem.port.baudFact
                                    indexModel: false
                                    sizeToContents: true
                                }
                                MOXLabel {
                                    visible: portItem.port.baudFact === null
                                    text: portItem.port.baudLoading ? qsTr("Loading...") : qsTr("N/A")
                                }
                            }

                            // 4. The options of the function.
                            Flow {
                                Layout.alignment: Qt.AlignTop
                                Layout.fillWidth: true
                                Layout.minimumWidth: ScreenTools.defaultFontPixelWidth * 20
                                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 40
                                spacing: page._margin
                                Repeater {
                                    model: portItem.port.optionFacts
                                    ColumnLayout {
                                        readonly property var optionFact: modelData
                                        readonly property string _suffix: optionFact.name.replace(/^[A-Z]+_\d_/, "")
                                        MOXLabel { text: page.optionCaption(optionFact, portItem.port.shared); color: pagePalette.textSecondary }
                                        FactComboBox {
                                            visible: optionFact.enumStrings.length > 0
                                            fact: optionFact
                                            indexModel: false
                                            sizeToContents: true
                                        }
                                        FactTextField {
                                            visible: optionFact.enumStrings.length === 0
                                            fact: optionFact
                                        }
                                        MOXLabel {
                                            visible: parent._suffix === "RATE"
                                            color: pagePalette.textSecondary
                                            text: portItem.port.shared ? qsTr("0 uses 100000 bytes/s.") : qsTr("0 uses half the link bandwidth.")
                                        }
                                    }
                                }
                                MOXLabel {
                                    visible: portItem.port.optionFacts.length === 0
                                    color: pagePalette.textSecondary
                                    text: portItem.port.optionsLoading ? qsTr("Loading...")
                                          : portItem.port.conflictText !== "" ? qsTr("Options are hidden while more than one function is assigned.")
                                          : qsTr("No options for this port.")
                                }
                            }
                        }

                        Rectangle {
                            objectName: "serialports_conflict_" + portItem.port.portId
                            visible: portItem.port.conflictText !== ""
                            Layout.fillWidth: true
                            implicitHeight: conflictLabel.implicitHeight + page._margin
                            color: "transparent"
                            border.color: pagePalette.warningText
                            radius: page._margin / 2
                            MOXLabel {
                                id: conflictLabel
                                anchors.fill: parent
                                anchors.margins: page._margin / 2
                                wrapMode: Text.WordWrap
                                color: pagePalette.warningText
                                text: portItem.port.conflictText
                            }
                        }
                    }
                }
            }
        }
    }
}
