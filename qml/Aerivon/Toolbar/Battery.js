.pragma library

// Which batteries the battery indicator shows and in which colour. A battery here is
// { percent, voltage, chargeState } with NaN for what the vehicle did not report; chargeState is
// MAV_BATTERY_CHARGE_STATE (0 undefined, 1 ok, 2 low, 3 critical, 4 emergency, 5 failed,
// 6 unhealthy, 7 charging). displayMode: 0 percentage, 1 voltage, 2 both.

function _known(value) {
    return value !== undefined && value !== null && isFinite(Number(value))
}

// Index of the battery with the lowest charge, or -1 when that cannot be decided (then every
// battery is shown). Ties keep the first battery.
function lowestBattery(batteries, displayMode) {
    if (batteries.length === 0) {
        return -1
    }
    if (batteries.length === 1) {
        return 0
    }
    const pick = (value, lower) => {
        let best = 0
        for (let i = 1; i < batteries.length; i++) {
            if (lower ? value(batteries[i]) < value(batteries[best]) : value(batteries[i]) > value(batteries[best])) {
                best = i
            }
        }
        return best
    }
    if (displayMode !== 1 && batteries.every((b) => _known(b.percent))) {
        return pick((b) => Number(b.percent), true)
    }
    if (displayMode === 1 && batteries.every((b) => _known(b.voltage))) {
        return pick((b) => Number(b.voltage), true)
    }
    if (batteries.every((b) => _known(b.chargeState) && Number(b.chargeState) > 0)) {
        return pick((b) => Number(b.chargeState), false)
    }
    return -1
}

// Indices of the batteries shown.
function shownBatteries(batteries, displayMode, consolidate) {
    const lowest = lowestBattery(batteries, displayMode)
    if (lowest < 0 || !consolidate) {
        return batteries.map((b, i) => i)
    }
    return [lowest]
}

// The palette colour name of one battery's icon.
function colorName(battery, threshold1, threshold2) {
    const state = Number(battery.chargeState)
    switch (state) {
    case 1:
        if (!_known(battery.percent)) {
            return "textPrimary"
        }
        if (battery.percent > threshold1) {
            return "colorGreen"
        }
        if (battery.percent > threshold2) {
            return "colorYellowGreen"
        }
        return "colorYellow"
    case 2:
        return "colorOrange"
    case 3:
    case 4:
    case 5:
    case 6:
        return "colorRed"
    }
    return "textPrimary"
}

// The icon of one battery: { source, tinted } where a tinted icon takes the primary text colour
// and the others carry their own colour.
function icon(battery, threshold1, threshold2) {
    const plain = { source: "/qmlimages/Battery.svg", tinted: true }
    switch (Number(battery.chargeState)) {
    case 1:
        if (!_known(battery.percent)) {
            return plain
        }
        if (battery.percent > threshold1) {
            return { source: "/qmlimages/BatteryGreen.svg", tinted: false }
        }
        if (battery.percent > threshold2) {
            return { source: "/qmlimages/BatteryYellowGreen.svg", tinted: false }
        }
        return { source: "/qmlimages/BatteryYellow.svg", tinted: false }
    case 2:
        return { source: "/qmlimages/BatteryOrange.svg", tinted: false }
    case 3:
        return { source: "/qmlimages/BatteryCritical.svg", tinted: false }
    case 4:
    case 5:
    case 6:
        return { source: "/qmlimages/BatteryEMERGENCY.svg", tinted: false }
    }
    return plain
}

// MAV_BATTERY_FUNCTION; empty when unknown (0) and for the all-purpose function (1).
function functionText(batteryFunction) {
    switch (Number(batteryFunction)) {
    case 2: return qsTr("Propulsion")
    case 3: return qsTr("Avionics")
    case 4: return qsTr("Payload")
    }
    return ""
}

function chargeStateText(state) {
    switch (Number(state)) {
    case 1: return qsTr("OK")
    case 2: return qsTr("Low")
    case 3: return qsTr("Critical")
    case 4: return qsTr("Emergency")
    case 5: return qsTr("Failed")
    case 6: return qsTr("Unhealthy")
    case 7: return qsTr("Charging")
    }
    return ""
}

// The percentage line: "100%" above 98.9, else the percentage, else the voltage, the charge
// state, or "n/a".
function percentText(battery) {
    if (_known(battery.percent)) {
        return battery.percent > 98.9 ? "100%" : Math.round(battery.percent) + "%"
    }
    return voltageText(battery)
}

function voltageText(battery) {
    if (_known(battery.voltage)) {
        return Number(battery.voltage).toFixed(1) + " V"
    }
    const state = chargeStateText(battery.chargeState)
    return state !== "" ? state : qsTr("n/a")
}
