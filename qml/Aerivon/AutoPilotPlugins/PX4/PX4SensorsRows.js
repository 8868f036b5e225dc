.pragma library

// The tables and the sensor logic of the PX4 Sensors page: which calibrations the vehicle offers
// and whether each is done, the compasses with their priority and rotation, the sensor parameter
// rows, the GPS readiness of the barometer and large-vehicle calibrations, plain-language failure
// texts and the heading field. Pure functions; the page hands in its parameter look-ups.

var maxSensorInstances = 4
var customCompassRotation = 100
var poorGpsHeightAccuracy = 8

function sensorParam(sensor, instance, suffix) {
    return "CAL_" + sensor + instance + "_" + suffix
}

function _calibrationTable() {
    return [
        { id: "compass", title: qsTr("Compass"), calibration: "compass", idParam: "CAL_MAG0_ID",
          description: qsTr("Rotate the vehicle through the orientations the vehicle asks for."),
          shownWhen: { param: "SYS_HAS_MAG", op: "ne", value: 0, showIfMissing: true },
          alternate: { type: "compassLargeVehicle", label: qsTr("Large vehicle calibration…"),
                       note: qsTr("For vehicles too large or heavy to rotate. Needs the heading and a GPS position.") },
          params: ["CAL_MAG0_ID", "SENS_MAG_AUTOROT"],
          cells: [{ param: "SENS_MAG_AUTOROT", label: qsTr("Auto-detect external compass rotation"),
                    note: qsTr("Sets the rotation of an external compass when you calibrate.") }] },
        { id: "gyro", title: qsTr("Gyroscope"), calibration: "gyro", idParam: "CAL_GYRO0_ID", inline: true, progress: true,
          hint: qsTr("Keep the vehicle still on a flat surface."),
          description: qsTr("Measures the gyroscope offset while the vehicle is still."), params: ["CAL_GYRO0_ID"], cells: [] },
        { id: "accel", title: qsTr("Accelerometer"), calibration: "accel", idParam: "CAL_ACC0_ID",
          description: qsTr("Hold the vehicle on each of its six sides."), params: ["CAL_ACC0_ID"], cells: [] },
        { id: "level", title: qsTr("Level horizon"), calibration: "level", optional: true, inline: true, progress: true,
          requires: ["gyro", "accel"], hint: qsTr("Place the vehicle in its level flight position and keep it still."),
          description: qsTr("Sets the attitude the autopilot treats as level. Needs the gyroscope and accelerometer done first."),
          params: ["SENS_BOARD_X_OFF", "SENS_BOARD_Y_OFF"], cells: [] },
        { id: "baro", title: qsTr("Barometer"), calibration: "baro", idParam: "CAL_BARO0_ID", optional: true, inline: true, gps: true,
          description: qsTr("Matches the barometer to the GPS altitude. The vehicle also does this itself after boot."),
          params: ["CAL_BARO0_ID"], cells: [] },
        { id: "airspeed", title: qsTr("Airspeed"), calibration: "airspeed", offsetParam: "SENS_DPRES_OFF", vehicles: ["fixedWing", "vtol"],
          description: qsTr("Cover the pitot tube, then blow across it when asked."), params: ["SENS_DPRES_OFF", "SYS_HAS_NUM_ASPD"], cells: [] },
    ]
}

function _vehicleMatches(list, vehicle) {
    if (list === undefined) {
        return true
    }
    return list.some(function(kind) { return vehicle && vehicle[kind] === true })
}

function _copy(object) {
    const copy = {}
    for (const key in object) {
        copy[key] = object[key]
    }
    return copy
}

function calibrationRows(vehicle, paramExists) {
    const rows = []
    _calibrationTable().forEach(function(row) {
        if (!_vehicleMatches(row.vehicles, vehicle)) {
            return
        }
        if ((row.idParam !== undefined && !paramExists(row.idParam)) || (row.offsetParam !== undefined && !paramExists(row.offsetParam))) {
            return
        }
        const copy = _copy(row)
        copy.params = row.params.filter(function(name) { return paramExists(name) })
        copy.cells = row.cells.filter(function(cell) { return paramExists(cell.param) })
        rows.push(copy)
    })
    return rows
}

function calibrationRowShown(row, rawValueOf) {
    if (row.shownWhen === undefined) {
        return true
    }
    const value = rawValueOf(row.shownWhen.param)
    if (value === undefined) {
        return row.shownWhen.showIfMissing === true
    }
    return row.shownWhen.op === "gt" ? Number(value) > row.shownWhen.value : Number(value) !== row.shownWhen.value
}

function calibrationState(row, rawValueOf) {
    const param = row.idParam !== undefined ? row.idParam : row.offsetParam
    if (param === undefined) {
        return "optional"
    }
    const value = rawValueOf(param)
    if (value !== undefined && Number(value) !== 0) {
        return "ok"
    }
    return row.optional === true ? "optional" : "needs"
}

function calibrationStatusText(row, state) {
    if (state === "ok") {
        return qsTr("Calibrated")
    }
    if (state === "needs") {
        return qsTr("Needs calibration")
    }
    return row.idParam !== undefined ? qsTr("Not calibrated") : qsTr("Optional")
}

function calibrationEnabled(row, rows, rawValueOf) {
    const required = row.requires || []
    return required.every(function(id) {
        const needed = rows.filter(function(r) { return r.id === id })[0]
        return needed !== undefined && calibrationState(needed, rawValueOf) === "ok"
    })
}

function rowsNeedingCalibration(rows, rawValueOf) {
    return rows.filter(function(row) { return calibrationRowShown(row, rawValueOf) && calibrationState(row, rawValueOf) === "needs" })
}

function _satelliteText(satellites) {
    return satellites === 1 ? qsTr("1 satellite") : qsTr("%1 satellites").arg(satellites)
}

function gpsReadiness(lock, satellites, verticalAccuracy) {
    const satelliteText = _satelliteText(satellites)
    const accuracyKnown = isFinite(verticalAccuracy) && verticalAccuracy > 0
    const accuracy = accuracyKnown ? Math.round(verticalAccuracy * 10) / 10 : NaN
    if (!(lock >= 3)) {
        const twoD = lock === 2
        return { ready: false, level: "none", summary: twoD ? qsTr("2D fix") : qsTr("No fix"), detail: satelliteText,
                 message: twoD ? qsTr("A 2D fix has no reliable height. Wait for a 3D fix.") : qsTr("Needs a GPS fix. Wait for the vehicle to get one.") }
    }
    const detail = accuracyKnown ? qsTr("±%1 m vertical").arg(accuracy) + " · " + satelliteText : satelliteText
    if (accuracyKnown && verticalAccuracy > poorGpsHeightAccuracy) {
        return { ready: true, level: "poor", summary: qsTr("3D fix"), detail: detail,
                 message: qsTr("GPS height is only accurate to ±%1 m. Wait for a better fix if you can.").arg(accuracy) }
    }
    return { ready: true, level: "good", summary: qsTr("3D fix"), detail: detail, message: qsTr("Keep the vehicle still. It takes about 3 seconds.") }
}

function inlineFailureText(message) {
    const text = message === undefined || message === null ? "" : String(message)
    const lower = text.toLowerCase()
    if (lower.indexOf("gps required") >= 0) {
        return qsTr("No GPS data arrived. Check the GPS has a fix and try again.")
    }
    if (lower.indexOf("motion during calibration") >= 0) {
        return qsTr("The vehicle moved. Keep it still and try again.")
    }
    if (lower.indexOf("excess roll angle") >= 0 || lower.indexOf("excess pitch angle") >= 0) {
        return qsTr("The vehicle is too far from level. Place it level and try again.")
    }
    if (lower.indexOf("attitude estimator not running") >= 0) {
        return qsTr("The attitude estimator is not running.")
    }
    if (lower.indexOf("no gyros found") >= 0) {
        return qsTr("The vehicle reports no gyroscope.")
    }
    if (lower.indexOf("save failed") >= 0 || lower.indexOf("cannot open calibration storage") >= 0) {
        return qsTr("The calibration could not be saved. Try again.")
    }
    return text !== "" ? text : qsTr("The calibration did not finish. Try again.")
}

function parseHeading(text) {
    const trimmed = String(text === undefined || text === null ? "" : text).trim()
    return /^[0-9]+(\.[0-9]+)?$/.test(trimmed) ? Number(trimmed) : NaN
}

function compassRows(rawValueOf, paramExists) {
    const rows = []
    for (let i = 0; i < maxSensorInstances; i++) {
        const idParam = sensorParam("MAG", i, "ID")
        const id = rawValueOf(idParam)
        if (!paramExists(idParam) || id === undefined || Number(id) === 0) {
            continue
        }
        const priorityParam = sensorParam("MAG", i, "PRIO")
        const rotationParam = sensorParam("MAG", i, "ROT")
        const angleParams = ["ROLL", "PITCH", "YAW"].map(function(s) { return sensorParam("MAG", i, s) }).filter(paramExists)
        const params = [idParam, priorityParam, rotationParam].concat(angleParams).filter(paramExists)
        const cells = []
        if (paramExists(priorityParam)) {
            const priority = { param: priorityParam, label: qsTr("Priority") }
            if (i === 0) {
                priority.note = qsTr("The highest priority compass is the primary one.")
            }
            cells.push(priority)
        }
        if (paramExists(rotationParam)) {
            cells.push({ param: rotationParam, label: qsTr("Rotation"), externalOnly: true })
        }
        const angleLabels = { ROLL: qsTr("Custom roll"), PITCH: qsTr("Custom pitch"), YAW: qsTr("Custom yaw") }
        ;["ROLL", "PITCH", "YAW"].forEach(function(s) {
            const name = sensorParam("MAG", i, s)
            if (paramExists(name)) {
                cells.push({ param: name, label: angleLabels[s], externalOnly: true, shownWhen: { param: rotationParam, value: customCompassRotation - 1 } })
            }
        })
        rows.push({ id: "compass" + i, group: qsTr("Compasses"), title: qsTr("Compass %1").arg(i), instance: i, idParam: idParam,
                    rotationParam: rotationParam, angleParams: angleParams, params: params, cells: cells })
    }
    return rows
}

function compassExternal(rotation) {
    return rotation !== undefined && rotation !== null && Number(rotation) >= 0
}

function staleCustomAngles(row, rawValueOf) {
    const rotation = rawValueOf(row.rotationParam)
    if (!compassExternal(rotation) || Number(rotation) >= customCompassRotation) {
        return []
    }
    return (row.angleParams || []).filter(function(name) {
        const value = rawValueOf(name)
        return value !== undefined && Number(value) !== 0
    })
}

function hardwareDevices(rawValueOf, paramExists) {
    const sensors = [["GYRO", qsTr("Gyroscope %1")], ["ACC", qsTr("Accelerometer %1")], ["MAG", qsTr("Compass %1")], ["BARO", qsTr("Barometer %1")]]
    const devices = []
    sensors.forEach(function(sensor) {
        for (let i = 0; i < maxSensorInstances; i++) {
            const param = sensorParam(sensor[0], i, "ID")
            const value = rawValueOf(param)
            if (paramExists(param) && value !== undefined && Number(value) !== 0) {
                devices.push({ label: sensor[1].arg(i), param: param })
            }
        }
    })
    return devices
}

function sensorRows() {
    return [
        { id: "autopilot", group: qsTr("Orientation"), title: qsTr("Autopilot"), hiddenWhenFixedOrientation: true,
          description: qsTr("How the autopilot is mounted compared to the vehicle. Tilt the vehicle and check the live view follows."),
          cells: [{ param: "SENS_BOARD_ROT", label: qsTr("Rotation") }, { param: "SENS_BOARD_X_OFF", label: qsTr("Roll trim") },
                  { param: "SENS_BOARD_Y_OFF", label: qsTr("Pitch trim") }, { param: "SENS_BOARD_Z_OFF", label: qsTr("Yaw trim") }] },
        { id: "required", group: qsTr("Sensors"), title: qsTr("Required sensors"),
          description: qsTr("Preflight checks fail when a required sensor is missing."),
          cells: [{ param: "SYS_HAS_MAG", label: qsTr("Compasses required"), note: qsTr("Zero skips the compass check.") },
                  { param: "SYS_HAS_BARO", label: qsTr("Barometer required") },
                  { param: "SENS_INT_BARO_EN", label: qsTr("Internal barometers"), note: qsTr("Turn off to use an external barometer.") },
                  { param: "SYS_HAS_NUM_ASPD", label: qsTr("Airspeed sensor required"), vehicles: ["fixedWing", "vtol"] }] },
        { id: "autoCalibration", group: qsTr("Advanced"), title: qsTr("Automatic calibration"), advanced: true,
          description: qsTr("Lets the vehicle calibrate sensors itself. It sets an initial gyroscope, accelerometer and compass calibration from the estimator's bias estimates when the sensor is not calibrated, and calibrates the barometer against the GNSS height."),
          cells: [{ param: "SENS_IMU_AUTOCAL", label: qsTr("Gyroscope and accelerometer") }, { param: "SENS_MAG_AUTOCAL", label: qsTr("Compass") },
                  { param: "SENS_BAR_AUTOCAL", label: qsTr("Barometer") }] },
        { id: "compassCompensation", group: qsTr("Advanced"), title: qsTr("Compass compensation"), advanced: true,
          description: qsTr("Removes the magnetic interference of the motors from the compass."),
          cells: [{ param: "CAL_MAG_COMP_TYP", label: qsTr("Compensation") }] },
        { id: "clipping", group: qsTr("Advanced"), title: qsTr("Clipping notice"), advanced: true,
          cells: [{ param: "SENS_IMU_CLPNOTI", label: qsTr("Notify when the IMU clips") }] },
        { id: "airspeedTubing", group: qsTr("Advanced"), title: qsTr("Airspeed tubing"), advanced: true, vehicles: ["fixedWing", "vtol"],
          description: qsTr("Compensation for an SDP3x sensor. Reverse the readings when the static and dynamic ports are swapped."),
          cells: [{ param: "CAL_AIR_CMODEL", label: qsTr("Compensation model") }, { param: "CAL_AIR_TUBELEN", label: qsTr("Tube length") },
                  { param: "CAL_AIR_TUBED_MM", label: qsTr("Tube diameter"), shownWhen: { param: "CAL_AIR_CMODEL", value: 1 } },
                  { param: "SENS_DPRES_REV", label: qsTr("Reverse readings") }] },
    ]
}

function cellShown(cell, rawValueOf) {
    if (cell.shownWhen === undefined) {
        return true
    }
    const value = rawValueOf(cell.shownWhen.param)
    return value !== undefined && Number(value) > cell.shownWhen.value
}

function rowShown(row, fixedOrientation) {
    return !(row.hiddenWhenFixedOrientation === true && fixedOrientation)
}

function tabGroups(groups, advanced) {
    const kept = []
    groups.forEach(function(group) {
        const rows = group.rows.filter(function(row) { return (row.advanced === true) === advanced })
        if (rows.length > 0) {
            kept.push({ name: group.name, rows: rows })
        }
    })
    return kept
}
