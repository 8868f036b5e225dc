.pragma library

// The rules of the smaller toolbar indicators: RC signal bars, the Remote ID state, the ESC
// summary and the video stream's health.

// The signal-bar icon of an RC RSSI percentage.
function rcSignalIcon(rssi) {
    const steps = [[20, "Signal0"], [40, "Signal20"], [60, "Signal40"], [80, "Signal60"], [95, "Signal80"]]
    for (const step of steps) {
        if (rssi < step[0]) {
            return "/qmlimages/" + step[1] + ".svg"
        }
    }
    return "/qmlimages/Signal100.svg"
}

// The RC RSSI indicator shows for a vehicle with a radio reporting 1..100.
function showRcRssi(supportsRadio, rssi) {
    return supportsRadio === true && isFinite(rssi) && rssi > 0 && rssi <= 100
}

const RidUnavailable = 0
const RidError = 1
const RidWarning = 2
const RidHealthy = 3

// flags: { haveVehicle, commsGood, armGood, emergency, gcsGpsGood, basicIdGood, operatorIdValid,
// regionEU, sendOperatorId }
function remoteIdState(flags) {
    if (!flags.haveVehicle) {
        return RidUnavailable
    }
    if (!flags.commsGood || !flags.armGood || flags.emergency) {
        return RidError
    }
    if (!flags.gcsGpsGood || !flags.basicIdGood) {
        return RidWarning
    }
    if ((flags.regionEU || flags.sendOperatorId) && !flags.operatorIdValid) {
        return RidWarning
    }
    return RidHealthy
}

function remoteIdColorName(state) {
    return ["colorGrey", "colorRed", "colorYellow", "colorGreen"][state]
}

function bitCount(value) {
    let count = 0
    let bits = Math.max(0, Math.floor(Number(value))) >>> 0
    while (bits) {
        count += bits & 1
        bits >>>= 1
    }
    return count
}

// motorCount and onlineMask from the first ESC group; failureFlags: one entry per motor.
// Returns { online, healthy }.
function escSummary(motorCount, onlineMask, failureFlags) {
    const online = motorCount > 0 ? bitCount(onlineMask) : 0
    let healthy = motorCount > 0 && online === motorCount
    for (let i = 0; healthy && i < Math.min(4, failureFlags.length); i++) {
        const isOnline = ((onlineMask >>> i) & 1) === 1
        if (isOnline && Number(failureFlags[i]) > 0) {
            healthy = false
        }
    }
    return { online: online, healthy: healthy }
}

// A stream is degraded while its figures are valid and it loses packets, drops frames, or runs
// below three quarters of the frame rate the camera advertises.
function videoDegraded(stats, advertisedFps) {
    if (!stats || !stats.valid) {
        return false
    }
    return stats.lossPercent > 0 || stats.droppedFps > 0 || (advertisedFps > 0 && stats.fps < 0.75 * advertisedFps)
}

// The second line of the video indicator.
function videoDetail(stats, videoHeight) {
    if (stats && stats.bitrateKbps >= 0) {
        return bitrateText(stats.bitrateKbps)
    }
    return videoHeight > 0 ? videoHeight + "p" : ""
}

function bitrateText(kbps) {
    return kbps >= 1000 ? (kbps / 1000).toFixed(1) + " Mbps" : Math.round(kbps) + " kbps"
}
