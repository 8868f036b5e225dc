.pragma library

// The vehicle's overall state in one word and the colour it is shown on. `state` holds:
// haveVehicle, communicationLost, armed, underway, landing, syncing, readiness (0 unknown,
// 1 not ready, 2 ready, 3 syncing), healthErrors, healthWarnings. The colour is a palette name.
function status(state) {
    if (!state.haveVehicle) {
        return { text: qsTr("Disconnected - Click to manually connect"), color: "brandPrimary" }
    }
    if (state.communicationLost) {
        return { text: qsTr("Comms Lost"), color: "colorRed" }
    }
    const healthIssues = (state.healthErrors > 0) || (state.healthWarnings > 0)
    if (state.armed) {
        let color = "colorGreen"
        if (state.readiness === 1) {
            color = "colorRed"
        } else if (healthIssues || state.readiness === 0 || state.syncing) {
            color = "colorYellow"
        }
        let text = qsTr("Armed")
        if (state.underway) {
            text = qsTr("Flying")
        } else if (state.landing) {
            text = qsTr("Landing")
        }
        return { text: text, color: color }
    }
    if (state.readiness === 2) {
        return { text: qsTr("Ready"), color: healthIssues ? "colorYellow" : "colorGreen" }
    }
    return { text: qsTr("Not Ready"), color: state.readiness === 1 ? "colorRed" : "colorYellow" }
}

// The severity pill of the status badge: "error", "warning", "info" or "".
function severity(errorCount, warningCount, unreadCount) {
    if (errorCount > 0) {
        return "error"
    }
    if (warningCount > 0) {
        return "warning"
    }
    if (unreadCount > 0) {
        return "info"
    }
    return ""
}
