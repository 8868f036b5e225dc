.pragma library

// The flight-mode setup of PX4: the row table (mode selection, transmitter switches, stick
// gestures, slow-mode limits and pilot takeover) and the RC arithmetic of the live display.

var modeSlotCount = 6
// A mode button counts as pressed above 0.75 of its channel range.
var buttonPressedThreshold = 0.5

function _switchRow(id, title, description, channelParam, thresholdParam, extras) {
    const thresholdNote = qsTr("0 to 1 across the channel range. On above it, or below it when negative.")
    const cells = [ { label: qsTr("Channel"), param: channelParam } ]
    if (thresholdParam !== "") {
        cells.push({ label: qsTr("Threshold"), param: thresholdParam, note: thresholdNote })
    }
    const row = { id: id, kind: "switch", group: qsTr("Switches"), title: title, description: description, channelParam: channelParam,
                  thresholdParam: thresholdParam, activeWhen: [ { param: channelParam, op: "gt", value: 0 } ], cells: cells }
    if (extras !== undefined) {
        for (const key in extras) {
            if (key === "cells") {
                for (let c = 0; c < extras.cells.length; c++) row.cells.push(extras.cells[c])
            } else {
                row[key] = extras[key]
            }
        }
    }
    return row
}

function flightModeRows() {
    const slotCells = []
    for (let n = 1; n <= modeSlotCount; n++) {
        slotCells.push({ label: qsTr("Slot %1").arg(n), param: "COM_FLTMODE" + n, customUi: true })
    }
    const multi = ["multiRotor", "vtol"]
    const auxCells = []
    const auxAny = []
    for (let n = 1; n <= 6; n++) {
        auxCells.push({ label: "AUX" + n, param: "RC_MAP_AUX" + n })
        auxAny.push([ { param: "RC_MAP_AUX" + n, op: "gt", value: 0 } ])
    }
    return [
        { id: "selection", kind: "method", group: qsTr("Mode Selection"), title: qsTr("Selection method"),
          description: qsTr("A switch channel picks one of six slots by its position. Momentary buttons pick a slot each, lowest channel first. Only one method can be used."),
          cells: [ { label: qsTr("Mode channel"), param: "RC_MAP_FLTMODE", customUi: true },
                   { label: qsTr("Mode buttons"), param: "RC_MAP_FLTM_BTN", customUi: true } ] },
        { id: "slots", kind: "slots", group: qsTr("Mode Selection"), title: qsTr("Mode slots"), description: qsTr("The flight mode each slot selects."),
          cells: slotCells },
        { id: "bootMode", group: qsTr("Mode Selection"), title: qsTr("Mode on boot"),
          description: qsTr("Mode set at power-up, before any RC input or mode command arrives."),
          cells: [ { label: qsTr("Mode"), param: "COM_FLTMODE_BOOT" } ] },

        _switchRow("return", qsTr("Return"), qsTr("Switches to Return while on."), "RC_MAP_RETURN_SW", "RC_RETURN_TH"),
        _switchRow("loiter", qsTr("Hold"), qsTr("Switches to Hold while on."), "RC_MAP_LOITER_SW", "RC_LOITER_TH"),
        _switchRow("offboard", qsTr("Offboard"), qsTr("Switches to Offboard while on."), "RC_MAP_OFFB_SW", "RC_OFFB_TH"),
        _switchRow("arm", qsTr("Arm"), qsTr("Arms and disarms from a switch, or from a momentary button held down."), "RC_MAP_ARM_SW", "RC_ARMSWITCH_TH",
                   { cells: [ { label: qsTr("Momentary button"), param: "COM_ARM_SWISBTN" },
                              { label: qsTr("Button hold time"), param: "COM_RC_ARM_HYST", note: qsTr("Also the arm gesture's hold time.") } ] }),
        _switchRow("kill", qsTr("Kill"), qsTr("Stops the motors at once. Turning the switch off restores them."), "RC_MAP_KILL_SW", "RC_KILLSWITCH_TH",
                   { cells: [ { label: qsTr("Disarm after"), param: "COM_KILL_DISARM", note: qsTr("Disarms if the switch stays on this long.") } ] }),
        _switchRow("termination", qsTr("Flight termination"),
                   qsTr("Turns off all outputs and triggers MAVLink parachutes. Unlike Kill, it cannot be undone until the vehicle reboots."),
                   "RC_MAP_TERM_SW", "", { fixedThreshold: 0.75, irreversible: true }),
        _switchRow("transition", qsTr("VTOL transition"), qsTr("On flies fixed-wing, off flies multicopter."), "RC_MAP_TRANS_SW", "RC_TRANS_TH",
                   { vehicles: ["vtol"] }),
        _switchRow("gear", qsTr("Landing gear"), qsTr("Retracts the landing gear while on."), "RC_MAP_GEAR_SW", "RC_GEAR_TH"),
        _switchRow("payload", qsTr("Payload power"), qsTr("Three positions: off, mid and on."), "RC_MAP_PAY_SW", "RC_PAYLOAD_TH",
                   { midThresholdParam: "RC_PAYLOAD_MIDTH", cells: [ { label: qsTr("Mid threshold"), param: "RC_PAYLOAD_MIDTH" } ] }),
        _switchRow("flaps", qsTr("Flaps"), qsTr("Sets the flaps from the channel position."), "RC_MAP_FLAPS", "", { vehicles: ["fixedWing", "vtol"] }),

        { id: "armGesture", group: qsTr("Stick Gestures"), title: qsTr("Arm / disarm gesture"),
          description: qsTr("Throttle low with yaw right arms, throttle low with yaw left disarms. Roll and pitch must stay centered."),
          activeWhen: [ { param: "MAN_ARM_GESTURE", op: "gt", value: 0 } ],
          cells: [ { label: qsTr("Gesture"), param: "MAN_ARM_GESTURE" },
                   { label: qsTr("Hold time"), param: "COM_RC_ARM_HYST", note: qsTr("Also how long a momentary arm button is held.") },
                   { label: qsTr("Disarm in manual flight"), param: "COM_DISARM_MAN", vehicles: multi } ] },
        { id: "killGesture", group: qsTr("Stick Gestures"), title: qsTr("Kill gesture"),
          description: qsTr("Throttle low, yaw left, pitch back and roll right, all held together, stop the motors. It cannot be undone in flight."),
          activeWhen: [ { param: "MAN_KILL_GEST_T", op: "gt", value: 0 } ],
          cells: [ { label: qsTr("Hold time"), param: "MAN_KILL_GEST_T", note: qsTr("Negative disables.") } ] },

        { id: "slowLimits", group: qsTr("Position Slow Mode"), title: qsTr("Speed limits"), vehicles: multi,
          description: qsTr("Limits in Position Slow mode when no knob or MAVLink limit sets them."),
          cells: [ { label: qsTr("Horizontal speed"), param: "MC_SLOW_DEF_HVEL" }, { label: qsTr("Vertical speed"), param: "MC_SLOW_DEF_VVEL" },
                   { label: qsTr("Yaw rate"), param: "MC_SLOW_DEF_YAWR" } ] },
        { id: "auxInputs", group: qsTr("Position Slow Mode"), title: qsTr("AUX inputs"), vehicles: multi,
          description: qsTr("RC channel each AUX input reads, for the speed knobs below."), activeWhenAny: auxAny, cells: auxCells },
        { id: "slowKnobs", group: qsTr("Position Slow Mode"), title: qsTr("Speed knobs"), vehicles: multi,
          description: qsTr("AUX inputs that scale a speed in flight, from its minimum up to the normal manual limit. Speed limits only apply when no knob is assigned."),
          activeWhenAny: [ [ { param: "MC_SLOW_MAP_HVEL", op: "gt", value: 0 } ], [ { param: "MC_SLOW_MAP_VVEL", op: "gt", value: 0 } ],
                           [ { param: "MC_SLOW_MAP_YAWR", op: "gt", value: 0 } ], [ { param: "MC_SLOW_MAP_PTCH", op: "gt", value: 0 } ] ],
          cells: [ { label: qsTr("Horizontal speed from"), param: "MC_SLOW_MAP_HVEL" }, { label: qsTr("Min horizontal speed"), param: "MC_SLOW_MIN_HVEL" },
                   { label: qsTr("Vertical speed from"), param: "MC_SLOW_MAP_VVEL" }, { label: qsTr("Min vertical speed"), param: "MC_SLOW_MIN_VVEL" },
                   { label: qsTr("Yaw rate from"), param: "MC_SLOW_MAP_YAWR" }, { label: qsTr("Min yaw rate"), param: "MC_SLOW_MIN_YAWR" },
                   { label: qsTr("Gimbal pitch rate from"), param: "MC_SLOW_MAP_PTCH" } ] },

        { id: "stickOverride", group: qsTr("Pilot Takeover"), title: qsTr("Stick override"), vehicles: multi,
          description: qsTr("Moving the sticks in an automatic mode switches to Position, or Altitude without a position estimate."),
          activeWhen: [ { param: "COM_RC_OVERRIDE", op: "gt", value: 0 }, { param: "MAN_OVERRIDE_SPD", op: "ge", value: 0 } ],
          cells: [ { label: qsTr("Override in"), param: "COM_RC_OVERRIDE" }, { label: qsTr("Stick threshold"), param: "COM_RC_STICK_OV" },
                   { label: qsTr("Stick speed"), param: "MAN_OVERRIDE_SPD",
                     note: qsTr("Negative disables. At 1, moving a stick half its range in about half a second takes over.") } ] },
    ]
}

function normalizedChannel(pwm, min, trim, max, reversed) {
    let value
    if (pwm <= min) value = -1
    else if (pwm >= max) value = 1
    else if (pwm < trim) value = (pwm - trim) / (trim - min)
    else if (pwm > trim) value = (pwm - trim) / (max - trim)
    else value = 0
    if (!isFinite(value)) value = 0
    return reversed ? -value : value
}

function modeSlot(v) {
    const slot = Math.floor(((v + 1.05) * 6 + 1 / 6) / 2.1 + 1 / 6) + 1
    return Math.min(modeSlotCount, Math.max(1, slot))
}

function slotBoundaries() {
    const bounds = []
    for (let n = 1; n <= 5; n++) {
        bounds.push(((n - 1 / 6) * 2.1 - 1 / 6) / 6 - 1.05)
    }
    return bounds
}

function slotStripPosition(v) {
    const clamped = Math.min(1, Math.max(-1, v))
    const s = modeSlot(clamped)
    const bounds = [-1].concat(slotBoundaries()).concat([1])
    const low = bounds[s - 1]
    const high = bounds[s]
    let fraction = high > low ? (clamped - low) / (high - low) : 0
    fraction = Math.min(1, Math.max(0, fraction))
    return (s - 1 + fraction) / modeSlotCount
}

function slotPwmRanges(min, trim, max, reversed) {
    const first = []
    const last = []
    let lowestSlot = 0
    let highestSlot = 0
    for (let pwm = Math.ceil(min); pwm <= Math.floor(max); pwm++) {
        const slot = modeSlot(normalizedChannel(pwm, min, trim, max, reversed))
        if (first[slot] === undefined) first[slot] = pwm
        last[slot] = pwm
        if (lowestSlot === 0) lowestSlot = slot
        highestSlot = slot
    }
    const ranges = []
    for (let slot = 1; slot <= modeSlotCount; slot++) {
        if (first[slot] === undefined) {
            return []
        }
        ranges.push({ low: slot === lowestSlot ? null : first[slot], high: slot === highestSlot ? null : last[slot] })
    }
    return ranges
}

function switchPosition(v, on, mid) {
    let p = 0.5 * v + 0.5
    if (mid === undefined || mid === null) {
        if (on < 0) p = -p
        return p > on ? "on" : "off"
    }
    if (on < 0 ? p < -mid : p > on) return "on"
    if (mid < 0 ? p < -on : p > mid) return "mid"
    return "off"
}

function switchOnRange(on, mid) {
    if (mid === undefined || mid === null) {
        return on < 0 ? { low: 0, high: -on } : { low: on, high: 1 }
    }
    const candidates = [ on < 0 ? { low: 0, high: -mid } : { low: on, high: 1 },
                         mid < 0 ? { low: 0, high: -on } : { low: mid, high: 1 } ].filter(function(r) { return r.high > r.low })
    if (candidates.length === 0) {
        return { low: 1, high: 0 }
    }
    return { low: Math.min.apply(null, candidates.map(function(r) { return r.low })),
             high: Math.max.apply(null, candidates.map(function(r) { return r.high })) }
}

function buttonSlot(channels, valueOf) {
    for (let n = 0; n < channels.length; n++) {
        const value = valueOf(channels[n])
        if (value !== undefined && value > buttonPressedThreshold) {
            return n + 1
        }
    }
    return 0
}

function nextButtonSlot(previous, channels, valueOf) {
    let anyLive = false
    for (let n = 0; n < channels.length; n++) {
        if (valueOf(channels[n]) !== undefined) anyLive = true
    }
    if (!anyLive) {
        return 0
    }
    const pressed = buttonSlot(channels, valueOf)
    return pressed > 0 ? pressed : previous
}

function selectionWrites(method, modeChannel, buttonMask) {
    const writes = []
    if (method !== "switch" && modeChannel > 0) writes.push({ param: "RC_MAP_FLTMODE", value: 0 })
    if (method !== "buttons" && buttonMask > 0) writes.push({ param: "RC_MAP_FLTM_BTN", value: 0 })
    return writes
}

function channelConflicts(assignments) {
    const byChannel = {}
    const channels = []
    for (let i = 0; i < assignments.length; i++) {
        const channel = Number(assignments[i].channel)
        if (!(channel > 0)) continue
        if (byChannel[channel] === undefined) {
            byChannel[channel] = []
            channels.push(channel)
        }
        byChannel[channel].push(assignments[i])
    }
    channels.sort(function(a, b) { return a - b })
    const rangeOf = function(a) { return a.range !== undefined && a.range !== null ? a.range : { low: 0, high: 1 } }
    const conflicts = []
    for (let c = 0; c < channels.length; c++) {
        const list = byChannel[channels[c]]
        const names = []
        for (let i = 0; i < list.length; i++) {
            for (let j = 0; j < list.length; j++) {
                if (i === j) continue
                const a = rangeOf(list[i])
                const b = rangeOf(list[j])
                if (Math.max(a.low, b.low) < Math.min(a.high, b.high)) {
                    if (names.indexOf(list[i].name) < 0) names.push(list[i].name)
                    break
                }
            }
        }
        if (names.length >= 2) {
            conflicts.push({ channel: channels[c], names: names })
        }
    }
    return conflicts
}
