.pragma library

// The ESC settings of PX4: DShot output and telemetry, DroneCAN ESC messages, and which parts
// apply to the protocols the vehicle's output groups are set to.

function timerParams() {
    const names = []
    for (let i = 0; i < 8; i++) {
        names.push("PWM_MAIN_TIM" + i)
        names.push("PWM_AUX_TIM" + i)
    }
    return names
}

// A protocol value below -1 is DShot (or bidirectional DShot); -1 and above PWM or OneShot.
function outputKinds(protocols) {
    return { known: protocols.length > 0, dshot: protocols.some(function(p) { return p < -1 }),
             pwm: protocols.some(function(p) { return p >= -1 }) }
}

// A vehicle that reports no output protocols keeps the calibration.
function calibrationShown(kinds) { return !kinds.known || kinds.pwm }
function rowShown(row, kinds) { return row.outputs !== "dshot" || kinds.dshot }
function cellShown(cell, rawValueOf) {
    if (cell.shownWhen === undefined) {
        return true
    }
    const value = rawValueOf(cell.shownWhen.param)
    return value !== undefined && Number(value) > cell.shownWhen.value
}

function escRows(motorCount) {
    const telemetryCells = [
        { label: qsTr("Bidirectional DShot"), param: "DSHOT_BIDIR_EN", note: qsTr("Needs ESCs which support it, such as BLHeli32.") },
        { label: qsTr("Extended DShot telemetry"), param: "DSHOT_BIDIR_EDT", note: qsTr("Reports ESC temperature, voltage and current over DShot. Needs ESCs that support it.") },
        { label: qsTr("ESC firmware"), param: "DSHOT_ESC_TYPE", note: qsTr("Lets the flight controller read ESC settings over the telemetry wire.") },
        { label: qsTr("Motor poles"), param: "MOT_POLE_COUNT", note: qsTr("Needed to turn the ESC's electrical RPM into motor RPM. Typical 5 inch motors have 14.") } ]
    for (let m = 1; m <= motorCount; m++) {
        telemetryCells.push({ label: qsTr("Motor %1 poles").arg(m), param: "DSHOT_MOT_POL" + m })
    }
    const deadbandShown = { param: "DSHOT_3D_ENABLE", value: 0 }
    return [
        { id: "dshotOutput", group: qsTr("DShot"), outputs: "dshot", title: qsTr("Output"), description: qsTr("Applies to every output group set to DShot."),
          cells: [ { label: qsTr("Minimum output"), param: "DSHOT_MIN", note: qsTr("Set high enough that the motors keep spinning while armed.") },
                   { label: qsTr("3D mode"), param: "DSHOT_3D_ENABLE", note: qsTr("The ESC must be set to 3D mode and the minimum output to 0.") },
                   { label: qsTr("3D deadband low"), param: "DSHOT_3D_DEAD_L", shownWhen: deadbandShown },
                   { label: qsTr("3D deadband high"), param: "DSHOT_3D_DEAD_H", shownWhen: deadbandShown } ] },
        { id: "dshotTelemetry", group: qsTr("DShot"), outputs: "dshot", title: qsTr("Telemetry"),
          description: qsTr("Data the ESCs return over the DShot signal wire. Telemetry over a separate serial wire is set on the Ports page."),
          cells: telemetryCells },
        { id: "dronecanEsc", group: qsTr("DroneCAN"), title: qsTr("ESC messages"),
          description: qsTr("ESC messages are sent often at high priority, so use only the CAN interfaces which have ESCs on them."),
          cells: [ { label: qsTr("CAN interfaces"), param: "UAVCAN_ESC_IFACE" } ] },
    ]
}
