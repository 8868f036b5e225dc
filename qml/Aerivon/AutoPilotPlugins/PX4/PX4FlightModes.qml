import QtQuick
import QtQuick.Layouts
import Aerivon
import Aerivon.FactControls
import Aerivon.Controls
import MOX

import "PX4ConfigRows.js" as ConfigRows
import "PX4FlightModeRows.js" as ModeRows

// The PX4 flight modes page: how the pilot selects modes (switch channel or buttons) and the mode
// of each slot, with the live slot the transmitter selects; the switch functions with their live
// positions; channels on which two functions can be on together; gestures, slow mode and takeover.
SetupPage {
    id: setupPage
    pageComponent: pageComponent

    Component {
        id: pageComponent

        Item {
            id: page
            width: Math.max(setupPage.availableWidth, panel.implicitWidth)
            height: panel.implicitHeight

            PX4FlightModesController { id: controller; suppressRebootMessage: true; monitorRc: true }
            MOXPalette { id: pagePalette }

            property bool assignedOnly: false
            property string chosenMethod: ""
            property int lastButtonSlot: 0
            readonly property var initialValues: Object.create(null)
            readonly property var _vehicle: controller.vehicle
            readonly property var _classes: _vehicle ? { multiRotor: _vehicle.multiRotor, fixedWing: _vehicle.fixedWing, vtol: _vehicle.vtol }
                                                     : { multiRotor: false, fixedWing: false, vtol: false }
            readonly property var rows: ConfigRows.visibleRows(ModeRows.flightModeRows(), _classes, function(name) { return controller.parameterExists(-1, name) })
            readonly property var groups: ConfigRows.groupRows(rows)
            readonly property int shownCount: rows.filter(function(row) { return rowShown(row) }).length

            readonly property var modeChannelFact: factFor("RC_MAP_FLTMODE")
            readonly property var buttonMaskFact: factFor("RC_MAP_FLTM_BTN")
            readonly property int modeChannel: modeChannelFact ? Number(modeChannelFact.rawValue) : 0
            readonly property int buttonMask: buttonMaskFact ? Number(buttonMaskFact.rawValue) : 0
            readonly property string method: {
                const current = controller.selectionMethod(modeChannel, buttonMask)
                return current === "none" && chosenMethod !== "" ? chosenMethod : current
            }
            readonly property var buttonChannels: controller.buttonChannels(buttonMask)
            readonly property var ignoredButtons: controller.ignoredButtonChannels(buttonMask)
            readonly property var modeChannelValue: liveValue(modeChannel)
            readonly property int activeSlot: method === "switch" ? (modeChannelValue === undefined ? 0 : ModeRows.modeSlot(modeChannelValue))
                                                                  : (method === "buttons" ? lastButtonSlot : 0)
            readonly property var slotRanges: modeChannel > 0 && rawValueOf("RC" + modeChannel + "_MIN") !== undefined
                                              && rawValueOf("RC" + modeChannel + "_TRIM") !== undefined && rawValueOf("RC" + modeChannel + "_MAX") !== undefined
                                              ? ModeRows.slotPwmRanges(Number(rawValueOf("RC" + modeChannel + "_MIN")), Number(rawValueOf("RC" + modeChannel + "_TRIM")),
                                                                       Number(rawValueOf("RC" + modeChannel + "_MAX")), Number(rawValueOf("RC" + modeChannel + "_REV")) < 0)
                                              : []
            readonly property var conflicts: {
                const assignments = []
                const sticks = [["Roll", "RC_MAP_ROLL"], ["Pitch", "RC_MAP_PITCH"], ["Yaw", "RC_MAP_YAW"], ["Throttle", "RC_MAP_THROTTLE"]]
                const names = { Roll: qsTr("Roll"), Pitch: qsTr("Pitch"), Yaw: qsTr("Yaw"), Throttle: qsTr("Throttle") }
                for (let i = 0; i < sticks.length; i++) {
                    assignments.push({ name: names[sticks[i][0]], channel: rawValueOf(sticks[i][1]) })
                }
                if (method === "switch") {
                    assignments.push({ name: qsTr("Mode channel"), channel: modeChannel })
                } else if (method === "buttons") {
                    for (let b = 0; b < buttonChannels.length; b++) {
                        assignments.push({ name: qsTr("Mode button %1").arg(b + 1), channel: buttonChannels[b], range: ModeRows.switchOnRange(0.75) })
                    }
                }
                for (let r = 0; r < rows.length; r++) {
                    if (rows[r].kind === "switch") {
                        const thresholds = switchThresholds(rows[r])
                        assignments.push({ name: rows[r].title, channel: rawValueOf(rows[r].channelParam),
                                           range: thresholds.on === undefined ? null : ModeRows.switchOnRange(thresholds.on, thresholds.mid) })
                    }
                }
                return ModeRows.channelConflicts(assignments)
            }

            onButtonMaskChanged: lastButtonSlot = 0
            onMethodChanged: lastButtonSlot = 0
            Connections {
                target: controller
                function onRcChannelValuesChanged() {
                    if (page.method === "buttons") {
                        page.lastButtonSlot = ModeRows.nextButtonSlot(page.lastButtonSlot, page.buttonChannels, page.liveValue)
                    }
                }
            }

            function factFor(name) { return controller.getParameterFact(-1, name, false) }
            function rawValueOf(name) {
                const fact = factFor(name)
                return fact ? fact.rawValue : undefined
            }
            function rowActive(row) { return ConfigRows.isRowActive(row, rawValueOf) }
            function rowShown(row) { return !assignedOnly || !ConfigRows.isOptionalRow(row) || rowActive(row) }
            function groupRowsOf(row) {
                for (let i = 0; i < groups.length; i++) {
                    for (let j = 0; j < groups[i].rows.length; j++) {
                        if (groups[i].rows[j].id === row.id) {
                            return groups[i].rows
                        }
                    }
                }
                return []
            }
            // The normalised live value of channel n, or undefined without RC input or calibration.
            function liveValue(channel) {
                const values = controller.rcChannelValues
                if (!(channel > 0) || channel > values.length || values[channel - 1] < 0) {
                    return undefined
                }
                const min = rawValueOf("RC" + channel + "_MIN")
                const trim = rawValueOf("RC" + channel + "_TRIM")
                const max = rawValueOf("RC" + channel + "_MAX")
                if (min === undefined || trim === undefined || max === undefined) {
                    return undefined
                }
                const rev = rawValueOf("RC" + channel + "_REV")
                return ModeRows.normalizedChannel(values[channel - 1], Number(min), Number(trim), Number(max), rev !== undefined && Number(rev) < 0)
            }
            function rawChannelValue(channel) {
                const values = controller.rcChannelValues
                return channel > 0 && channel <= values.length && values[channel - 1] >= 0 ? values[channel - 1] : undefined
            }
            function switchThresholds(row) {
                let on = undefined
                if (row.thresholdParam !== "" && rawValueOf(row.thresholdParam) !== undefined) {
                    on = Number(rawValueOf(row.thresholdParam))
                } else if (row.fixedThreshold !== undefined) {
                    on = row.fixedThreshold
                }
                const mid = row.midThresholdParam !== undefined && rawValueOf(row.midThresholdParam) !== undefined ? Number(rawValueOf(row.midThresholdParam)) : undefined
                return { on: on, mid: mid }
            }
            function switchState(row) {
                const value = liveValue(Number(rawValueOf(row.channelParam)))
                const thresholds = switchThresholds(row)
                if (value === undefined || thresholds.on === undefined) {
                    return ""
                }
                return ModeRows.switchPosition(value, thresholds.on, thresholds.mid)
            }
            function slotModeName(slot) {
                const fact = factFor("COM_FLTMODE" + slot)
                if (!fact || Number(fact.rawValue) < 0) {
                    return qsTr("Unassigned")
                }
                const name = controller.modeName(fact.name, fact.enumStrings, fact.enumValues, controller.externalModeNames, fact.rawValue)
                return name !== "" ? name : qsTr("Unassigned")
            }
            function slotRangeText(slot) {
                if (method === "buttons") {
                    return slot <= buttonChannels.length ? qsTr("Ch %1 button").arg(buttonChannels[slot - 1]) : qsTr("No button")
                }
                if (method !== "switch" || slotRanges.length === 0) {
                    return ""
                }
                const range = slotRanges[slot - 1]
                if (range.low === null) return qsTr("up to %1 µs").arg(range.high)
                if (range.high === null) return qsTr("%1 µs and up").arg(range.low)
                return qsTr("%1 – %2 µs").arg(range.low).arg(range.high)
            }
            function chooseMethod(newMethod) {
                chosenMethod = newMethod
                const writes = ModeRows.selectionWrites(newMethod, modeChannel, buttonMask)
                for (let i = 0; i < writes.length; i++) {
                    const fact = factFor(writes[i].param)
                    if (fact) {
                        fact.rawValue = writes[i].value
                    }
                }
            }

            ConfigRowsPanel {
                id: panel
                width: page.width

                ConfigRowsFilterBar {
                    objectName: "flightModes_filter"
                    filterLabels: [qsTr("All"), qsTr("Assigned")]
                    filterIndex: page.assignedOnly ? 1 : 0
                    summary: page.assignedOnly ? qsTr("Showing %1 of %2 settings.").arg(page.shownCount).arg(page.rows.length)
                                               : qsTr("Showing all %1 settings.").arg(page.rows.length)
                    onFilterActivated: (index) => page.assignedOnly = index === 1
                }

                MOXLabel {
                    objectName: "flightModes_inputSource"
                    readonly property var _fact: page.factFor("COM_RC_IN_MODE")
                    readonly property bool _rcUnused: _fact !== null && (Number(_fact.rawValue) === 1 || Number(_fact.rawValue) === 4)
                    Layout.fillWidth: true
                    visible: _fact !== null
                    wrapMode: Text.WordWrap
                    color: _rcUnused ? pagePalette.warningText : pagePalette.textSecondary
                    text: _fact === null ? ""
                                         : (_rcUnused ? qsTr("Manual control source: %1. RC input is not used, so the mode channel and switches have no effect.")
                                                      : qsTr("Manual control source: %1. The mode channel, mode buttons and switches act on RC input.")).arg(_fact.enumStringValue)
                }

                Repeater {
                    model: page.conflicts
                    MOXLabel {
                        required property var modelData
                        objectName: "flightModes_conflict_" + modelData.channel
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        color: pagePalette.warningText
                        text: qsTr("Channel %1: %2 can be on at the same time. Use separate channels, or thresholds that do not overlap.")
                              .arg(modelData.channel).arg(modelData.names.join(", "))
                    }
                }

                ConfigRowGroups {
                    Layout.fillWidth: true
                    groups: page.groups
                    groupShown: function(group) {
                        for (let i = 0; i < group.rows.length; i++) {
                            if (page.rowShown(group.rows[i])) {
                                return true
                            }
                        }
                        return false
                    }
                    rowDelegate: ConfigRow {
                        id: modeRow
                        required property var modelData
                        required property int index
                        readonly property bool isSwitch: modelData.kind === "switch"
                        readonly property string liveState: isSwitch ? page.switchState(modelData) : ""
                        readonly property bool rowIsActive: page.rowActive(modelData)
                        objectName: "flightModes_row_" + modelData.id
                        visible: page.rowShown(modelData)
                        title: modelData.title
                        params: modelData.params
                        active: rowIsActive
                        activeColor: liveState === "on" || liveState === "mid" ? pagePalette.colorYellow : pagePalette.colorGreen
                        showSeparator: ConfigRows.hasShownRowAbove(page.groupRowsOf(modelData), modelData, page.rowShown)

                        MOXChip {
                            visible: modeRow.modelData.irreversible === true
                            text: qsTr("Cannot be undone until reboot")
                            textColor: pagePalette.warningText
                        }
                        ConfigNote { text: modeRow.modelData.description !== undefined ? modeRow.modelData.description : "" }

                        cellsData: [
                            // Selection method: radio buttons and the channel or the button bits.
                            MOXCaptionCell {
                                visible: modeRow.modelData.kind === "method"
                                caption: qsTr("Method")
                                MOXRadioButtonBar {
                                    objectName: "flightModes_method"
                                    readonly property var _methods: page.buttonMaskFact ? ["switch", "buttons", "none"] : ["switch", "none"]
                                    model: page.buttonMaskFact ? [qsTr("Switch channel"), qsTr("Buttons"), qsTr("None")] : [qsTr("Switch channel"), qsTr("None")]
                                    currentIndex: _methods.indexOf(page.method)
                                    onActivated: (index) => page.chooseMethod(_methods[index])
                                }
                            },
                            MOXCaptionCell {
                                visible: modeRow.modelData.kind === "method" && page.method === "switch"
                                caption: qsTr("Mode channel")
                                FactComboBox {
                                    objectName: "flightModes_modeChannel"
                                    visible: modeRow.modelData.kind === "method" && page.modeChannelFact !== null && page.modeChannelFact.enumStrings.length > 0
                                    fact: visible ? page.modeChannelFact : null
                                    indexModel: false
                                    sizeToContents: true
                                }
                                // Without channel choices in the metadata the channel is typed in.
                                FactTextField {
                                    objectName: "flightModes_modeChannelNumber"
                                    visible: page.modeChannelFact !== null && page.modeChannelFact.enumStrings.length === 0
                                    fact: visible ? page.modeChannelFact : null
                                    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 10
                                }
                            },
                            MOXCaptionCell {
                                visible: modeRow.modelData.kind === "method" && page.method === "buttons" && page.buttonMaskFact !== null
                                caption: qsTr("Mode button channels")
                                GridLayout {
                                    columns: 6
                                    MOXLayoutRepeater {
                                        model: modeRow.modelData.kind === "method" && page.buttonMaskFact !== null ? 18 : 0
                                        FactBitMaskCheckBoxSlider {
                                            required property int index
                                            objectName: "flightModes_button_" + (index + 1)
                                            text: qsTr("Ch %1").arg(index + 1)
                                            fact: page.buttonMaskFact
                                            bitMask: 1 << index
                                        }
                                    }
                                }
                                ConfigNote { text: qsTr("The lowest channel selects slot 1, the next slot 2, and so on. PX4 uses up to six.") }
                                MOXLabel {
                                    objectName: "flightModes_ignoredButtons"
                                    visible: page.ignoredButtons.length > 0
                                    color: pagePalette.warningText
                                    wrapMode: Text.WordWrap
                                    text: qsTr("PX4 ignores %1, as only the lowest six channels select a slot.")
                                          .arg(page.ignoredButtons.map(function(c) { return qsTr("Ch %1").arg(c) }).join(", "))
                                }
                            },
                            // Mode slots: the live strip and one line per slot.
                            MOXCaptionCell {
                                visible: modeRow.modelData.kind === "slots" && page.method === "switch" && page.slotRanges.length > 0
                                caption: page.modeChannelValue !== undefined ? qsTr("Channel %1 live").arg(page.modeChannel)
                                                                            : qsTr("Channel %1, no RC input").arg(page.modeChannel)
                                Item {
                                    implicitWidth: ScreenTools.defaultFontPixelWidth * 72
                                    implicitHeight: ScreenTools.defaultFontPixelHeight * 2.5
                                    Row {
                                        id: strip
                                        anchors.fill: parent
                                        Repeater {
                                            model: modeRow.modelData.kind === "slots" ? ModeRows.modeSlotCount : 0
                                            Rectangle {
                                                required property int index
                                                objectName: "flightModes_strip_" + (index + 1)
                                                width: strip.width / ModeRows.modeSlotCount
                                                height: strip.height
                                                color: page.activeSlot === index + 1 ? pagePalette.colorYellow : "transparent"
                                                border.color: pagePalette.textSecondary
                                                MOXLabel {
                                                    anchors.fill: parent
                                                    anchors.margins: 2
                                                    horizontalAlignment: Text.AlignHCenter
                                                    verticalAlignment: Text.AlignVCenter
                                                    elide: Text.ElideRight
                                                    font.pointSize: ScreenTools.smallFontPointSize
                                                    color: page.activeSlot === index + 1 ? "black" : pagePalette.textPrimary
                                                    text: (index + 1) + " " + page.slotModeName(index + 1)
                                                }
                                            }
                                        }
                                    }
                                    Rectangle {
                                        objectName: "flightModes_stripMarker"
                                        visible: page.modeChannelValue !== undefined
                                        width: 2
                                        height: parent.height
                                        color: pagePalette.colorRed
                                        x: page.modeChannelValue !== undefined ? ModeRows.slotStripPosition(page.modeChannelValue) * parent.width - 1 : 0
                                    }
                                }
                            },
                            MOXCaptionCell {
                                visible: modeRow.modelData.kind === "slots"
                                caption: qsTr("Slots")
                                GridLayout {
                                    columns: 4
                                    columnSpacing: ScreenTools.defaultFontPixelWidth
                                    MOXLayoutRepeater {
                                        model: modeRow.modelData.kind === "slots" ? ModeRows.modeSlotCount * 4 : 0
                                        Loader {
                                            required property int index
                                            readonly property int slot: Math.floor(index / 4) + 1
                                            readonly property int column: index % 4
                                            sourceComponent: [slotLabel, slotRange, slotCombo, slotChip][column]
                                        }
                                    }
                                    Component {
                                        id: slotLabel
                                        MOXLabel {
                                            readonly property int slot: parent ? parent.slot : 0
                                            text: qsTr("Slot %1").arg(slot)
                                            font.bold: page.activeSlot === slot
                                            color: page.activeSlot === slot ? pagePalette.colorYellow : pagePalette.textPrimary
                                        }
                                    }
                                    Component {
                                        id: slotRange
                                        MOXLabel {
                                            readonly property int slot: parent ? parent.slot : 0
                                            color: pagePalette.textSecondary
                                            text: page.slotRangeText(slot)
                                        }
                                    }
                                    Component {
                                        id: slotCombo
                                        ConfigChoiceComboBox {
                                            readonly property int slot: parent ? parent.slot : 0
                                            objectName: "flightModes_slot_" + slot
                                            fact: page.factFor("COM_FLTMODE" + slot)
                                            choices: fact ? controller.modeChoices(fact.name, fact.enumStrings, fact.enumValues, controller.externalModeNames, fact.rawValue) : []
                                        }
                                    }
                                    Component {
                                        id: slotChip
                                        MOXChip {
                                            readonly property int slot: parent ? parent.slot : 0
                                            objectName: "flightModes_slotActive_" + slot
                                            opacity: page.activeSlot === slot ? 1 : 0
                                            text: page.method === "buttons" ? qsTr("Last pressed") : qsTr("Active")
                                            textColor: pagePalette.colorYellow
                                        }
                                    }
                                }
                            },
                            // Switch rows: the live position.
                            MOXCaptionCell {
                                visible: modeRow.isSwitch && modeRow.rowIsActive
                                caption: qsTr("Live")
                                MOXLabel {
                                    objectName: "flightModes_live_" + modeRow.modelData.id
                                    readonly property var _raw: modeRow.isSwitch ? page.rawChannelValue(Number(page.rawValueOf(modeRow.modelData.channelParam))) : undefined
                                    color: modeRow.liveState === "on" || modeRow.liveState === "mid" ? pagePalette.colorYellow : pagePalette.textPrimary
                                    text: {
                                        if (_raw === undefined) return qsTr("No RC input")
                                        const names = { on: qsTr("On"), mid: qsTr("Mid"), off: qsTr("Off") }
                                        return modeRow.liveState === "" ? qsTr("%1 µs").arg(_raw) : qsTr("%1 · %2 µs").arg(names[modeRow.liveState]).arg(_raw)
                                    }
                                }
                            },
                            Repeater {
                                model: modeRow.modelData.cells.filter(function(cell, index) {
                                    if (cell.customUi === true) return false
                                    // An inactive switch shows only its channel.
                                    return !modeRow.isSwitch || modeRow.rowIsActive || index === 0
                                })
                                ConfigParamCell {
                                    required property var modelData
                                    cell: modelData
                                    factFor: page.factFor
                                    initialValues: page.initialValues
                                    objectNamePrefix: "flightModes"
                                    enumChoices: modelData.param === "COM_FLTMODE_BOOT" && fact
                                                 ? controller.modeChoices(fact.name, fact.enumStrings, fact.enumValues, controller.externalModeNames, fact.rawValue)
                                                 : null
                                }
                            }
                        ]
                    }
                }
            }
        }
    }
}
