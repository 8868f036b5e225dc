.pragma library
.import "PX4ConfigRows.js" as ConfigRows

// The batteries and power monitors of PX4: which settings the firmware uses with each battery
// source, the MAVLink id a battery's telemetry comes under, and the calculators' arithmetic.

var maxBatteries = 3

// The smallest vehicle reading a calculator scales from: below it the bench reading is noise and
// the ratio would be absurd (0 A on the bench gives an infinite multiplier).
var minimumVoltageReading = 0.5
var minimumCurrentReading = 0.5

function batteryRows() {
    const estimated = ["powerModule", "escs", "canFiltered"]
    const analog = ["powerModule"]
    const rows = []
    for (let n = 1; n <= maxBatteries; n++) {
        const p = function(suffix) { return "BAT" + n + "_" + suffix }
        rows.push({ id: "battery" + n, group: qsTr("Batteries"), title: qsTr("Battery %1").arg(n), instance: n, sourceParam: p("SOURCE"),
                    activeWhenAny: [ [ { param: p("SOURCE"), op: "ne", value: -1 } ],
                                     [ { param: "UAVCAN_ENABLE", op: "gt", value: 0 }, { param: "UAVCAN_SUB_BAT", op: "gt", value: 1 } ] ],
                    cells: [ { label: qsTr("Source"), param: p("SOURCE") },
                             { label: qsTr("Cells in series"), param: p("N_CELLS"), inputs: estimated },
                             { label: qsTr("Empty voltage per cell"), param: p("V_EMPTY"), inputs: estimated,
                               note: qsTr("Keep above the steep drop-off, about 3.5 V for LiPo.") },
                             { label: qsTr("Full voltage per cell"), param: p("V_CHARGED"), inputs: estimated,
                               note: qsTr("Slightly below the true full voltage gives a better estimate.") },
                             { label: qsTr("Capacity"), param: p("CAPACITY"), inputs: estimated,
                               note: qsTr("-1 disables. Needed for charge counting and remaining flight time.") },
                             { label: qsTr("Internal resistance per cell"), param: p("R_INTERNAL"), inputs: estimated,
                               note: qsTr("Negative estimates it in flight.") },
                             { label: qsTr("Current while disarmed"), param: p("I_OVERWRITE"), inputs: ["idleOverwrite"],
                               note: qsTr("Replaces an inaccurate no-load reading. 0 disables.") },
                             { label: qsTr("Voltage divider"), param: p("V_DIV"), inputs: analog, calc: "voltageDivider",
                               note: qsTr("-1 uses the board default. Calculate needs a set value.") },
                             { label: qsTr("Amps per volt"), param: p("A_PER_V"), inputs: analog, calc: "ampsPerVolt",
                               note: qsTr("-1 uses the board default. Calculate needs a set value.") },
                             { label: qsTr("Voltage ADC channel"), param: p("V_CHANNEL"), inputs: analog,
                               note: qsTr("-1 uses the board default. -2 turns off analog voltage.") },
                             { label: qsTr("Current ADC channel"), param: p("I_CHANNEL"), inputs: analog, note: qsTr("-1 uses the board default.") },
                             { label: qsTr("Voltage filter"), param: p("V_FILT"), inputs: analog, note: qsTr("0 disables.") },
                             { label: qsTr("Current filter"), param: p("I_FILT"), inputs: analog, note: qsTr("0 disables.") } ] })
    }
    rows.push({ id: "droneCan", group: qsTr("DroneCAN"), title: qsTr("DroneCAN battery"),
                description: qsTr("Smart batteries and power monitors on the CAN bus. Use the External battery source."),
                activeWhen: [ { param: "UAVCAN_ENABLE", op: "gt", value: 0 }, { param: "UAVCAN_SUB_BAT", op: "gt", value: 0 } ],
                cells: [ { label: qsTr("DroneCAN"), param: "UAVCAN_ENABLE" }, { label: qsTr("Battery data"), param: "UAVCAN_SUB_BAT" } ] })
    rows.push({ id: "levels", group: qsTr("All Batteries"), shared: true, title: qsTr("Charge levels"),
                description: qsTr("Remaining charge at which each battery is reported low, critical and emergency. The action is set on the Failsafes page."),
                cells: [ { label: qsTr("Levels"), thresholdBar: ["BAT_EMERGEN_THR", "BAT_CRIT_THR", "BAT_LOW_THR"] },
                         { label: qsTr("Low"), param: "BAT_LOW_THR" }, { label: qsTr("Critical"), param: "BAT_CRIT_THR" },
                         { label: qsTr("Emergency"), param: "BAT_EMERGEN_THR" } ] })
    rows.push({ id: "flightTime", group: qsTr("All Batteries"), shared: true, title: qsTr("Flight time estimate"),
                description: qsTr("Starting point for the remaining flight time until the average current is measured in flight. Needs the battery capacity."),
                cells: [ { label: qsTr("Expected current in flight"), param: "BAT_AVRG_CURRENT" } ] })
    rows.push({ id: "analogOffset", group: qsTr("All Batteries"), shared: true, title: qsTr("Analog current offset"),
                description: qsTr("Analog power modules only. Subtracted from the current sensor voltage before scaling."),
                cells: [ { label: qsTr("Current sensor offset"), param: "BAT_V_OFFS_CURR" } ] })
    const models = ["INA226", "INA228", "INA238"]
    for (let m = 0; m < models.length; m++) {
        const model = models[m]
        rows.push({ id: model.toLowerCase(), group: qsTr("Power Monitors"), title: model,
                    description: qsTr("I2C power monitor. Reports as a Power Module battery source."),
                    activeWhenAny: [ [ { param: "SENS_EN_" + model, op: "gt", value: 0 } ], [ { param: "BAT1_SOURCE", op: "eq", value: 0 } ],
                                     [ { param: "BAT2_SOURCE", op: "eq", value: 0 } ], [ { param: "BAT3_SOURCE", op: "eq", value: 0 } ] ],
                    cells: [ { label: qsTr("Driver"), param: "SENS_EN_" + model }, { label: qsTr("Max current"), param: model + "_CURRENT" },
                             { label: qsTr("Shunt resistance"), param: model + "_SHUNT" } ] })
    }
    rows.push({ id: "ina220", group: qsTr("Power Monitors"), title: "INA220",
                description: qsTr("I2C power monitor for a battery and a regulator. Reports as a Power Module battery source."),
                activeWhen: [ { param: "SENS_EN_INA220", op: "gt", value: 0 } ],
                cells: [ { label: qsTr("Driver"), param: "SENS_EN_INA220" }, { label: qsTr("Battery max current"), param: "INA220_CUR_BAT" },
                         { label: qsTr("Battery shunt resistance"), param: "INA220_SHUNT_BAT" },
                         { label: qsTr("Regulator max current"), param: "INA220_CUR_REG" },
                         { label: qsTr("Regulator shunt resistance"), param: "INA220_SHUNT_REG" } ] })
    rows.push({ id: "voxlpm", group: qsTr("Power Monitors"), title: qsTr("VOXL Power Module"),
                description: qsTr("ModalAI power module. Reports as a Power Module battery source."),
                cells: [ { label: qsTr("Battery shunt resistance"), param: "VOXLPM_SHUNT_BAT" },
                         { label: qsTr("Regulator shunt resistance"), param: "VOXLPM_SHUNT_REG" } ] })
    return rows
}

function visibleRows(rows, paramExists) { return ConfigRows.visibleRows(rows, {}, paramExists) }
function isRowActive(row, rawValueOf) { return ConfigRows.isRowActive(row, rawValueOf) }
function allParams(rows) { return ConfigRows.allParams(rows) }
function usedParams(row, inputs) { return ConfigRows.usedParams(row, function(cell) { return cellUsed(cell, inputs) }) }

function overwriteInEstimator(firmwareMajor, firmwareMinor) {
    if (firmwareMajor === undefined || firmwareMajor === null || firmwareMajor < 0) {
        return true
    }
    return firmwareMajor > 1 || (firmwareMajor === 1 && firmwareMinor >= 18)
}

function batteryInputs(source, canSubscription, canEnabled, estimatorOverwrite) {
    const canFiltered = canEnabled > 0 && canSubscription === 2
    const inputs = []
    if (source === -1) {
        if (canFiltered) inputs.push("canFiltered")
    } else if (source === 0) {
        inputs.push("powerModule")
    } else if (source === 1) {
        inputs.push("external")
        if (canFiltered) inputs.push("canFiltered")
    } else if (source === 2) {
        inputs.push("escs")
    }
    const has = function(name) { return inputs.indexOf(name) >= 0 }
    if (has("powerModule") || (estimatorOverwrite && (has("escs") || has("canFiltered")))) {
        inputs.push("idleOverwrite")
    }
    return inputs
}

function cellUsed(cell, inputs) {
    if (cell.inputs === undefined) {
        return true
    }
    for (let i = 0; i < cell.inputs.length; i++) {
        if (inputs.indexOf(cell.inputs[i]) >= 0) {
            return true
        }
    }
    return false
}

function telemetryId(instance, inputs) {
    if (inputs.indexOf("powerModule") >= 0 || (instance === 1 && inputs.indexOf("escs") >= 0)) {
        return instance - 1
    }
    return -1
}

function unclaimedTelemetryIds(reportedIds, batteries) {
    const claimed = batteries.map(function(b) { return telemetryId(b.instance, b.inputs) })
    return reportedIds.filter(function(id) { return claimed.indexOf(id) < 0 })
}

function sourceWarning(instance, source) {
    return source === 2 && instance !== 1 ? qsTr("PX4 only reads ESC telemetry into battery 1.") : ""
}

function sourceDescription(inputs) {
    const has = function(name) { return inputs.indexOf(name) >= 0 }
    if (has("canFiltered") && has("external")) {
        return qsTr("DroneCAN data filtered through the battery estimate below. Its live values are listed under Other Reported Batteries once the vehicle reports it.")
    }
    if (has("canFiltered")) return qsTr("DroneCAN data filtered through the battery estimate below.")
    if (has("external")) {
        return qsTr("Reported by MAVLink, DroneCAN or a driver, which estimates the charge itself. Its live values are listed under Other Reported Batteries once the vehicle reports it.")
    }
    if (has("escs")) return qsTr("Voltage and current from ESC telemetry.")
    if (has("powerModule")) return qsTr("Analog power module or I2C power monitor. The analog settings only apply to the board's ADC inputs.")
    return qsTr("Not monitored.")
}

// The calculators: the new multiplier from a meter reading, the current multiplier and the
// vehicle's own reading. NaN when any input is unusable: a measured value of 0 or no number, a
// vehicle reading below the minimum (or none), or a result that is not a finite positive number.
function calculatedMultiplier(measuredText, currentMultiplier, vehicleReading, minimumReading) {
    const measured = Number(String(measuredText).trim() === "" ? NaN : measuredText)
    const multiplier = Number(currentMultiplier)
    const reading = Number(vehicleReading)
    if (!isFinite(measured) || measured <= 0 || !isFinite(multiplier) || multiplier <= 0 || !isFinite(reading) || reading < minimumReading) {
        return NaN
    }
    const result = measured * multiplier / reading
    return isFinite(result) && result > 0 ? result : NaN
}
