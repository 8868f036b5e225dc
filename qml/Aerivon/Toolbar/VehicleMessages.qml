import QtQuick
import MOX
import "VehicleText.js" as VehicleText

// The text messages of every vehicle, newest first, with the counts of unread messages by
// severity. Messages are kept per vehicle id while the station runs.
Item {
    id: store
    visible: false

    property var multiVehicleManager: Aerivon.multiVehicleManager
    property var vehicle: multiVehicleManager ? multiVehicleManager.activeVehicle : null
    readonly property int maxMessages: 500

    // Of `vehicle`:
    property var messages: []
    property int unreadCount: 0
    property int unreadWarningCount: 0
    property int unreadCriticalCount: 0
    readonly property string formattedMessages: _format(messages)

    signal newFormattedMessage(string message)

    property var _byVehicle: ({})

    onVehicleChanged: _publish()

    function _entry(id) {
        if (!_byVehicle[id]) {
            _byVehicle[id] = { messages: [], unread: 0, warnings: 0, critical: 0 }
        }
        return _byVehicle[id]
    }

    function _publish() {
        if (!vehicle) {
            messages = []
            unreadCount = 0
            unreadWarningCount = 0
            unreadCriticalCount = 0
            return
        }
        const entry = _entry(vehicle.id)
        messages = entry.messages.slice()
        unreadCount = entry.unread
        unreadWarningCount = entry.warnings
        unreadCriticalCount = entry.critical
    }

    // MAV_SEVERITY: 0..3 emergency to error are critical, 4 a warning.
    function isCritical(severity) { return severity <= 3 }
    function isWarning(severity) { return severity === 4 }

    function addMessage(vehicleId, componentId, severity, text) {
        const entry = _entry(vehicleId)
        const message = { componentId: componentId, severity: severity, text: String(text), time: new Date() }
        entry.messages.unshift(message)
        if (entry.messages.length > maxMessages) {
            entry.messages.length = maxMessages
        }
        entry.unread++
        if (isCritical(severity)) {
            entry.critical++
        } else if (isWarning(severity)) {
            entry.warnings++
        }
        if (vehicle && vehicle.id === vehicleId) {
            _publish()
            newFormattedMessage(formatMessage(message))
        }
    }

    function markMessagesRead() {
        if (!vehicle) {
            return
        }
        const entry = _entry(vehicle.id)
        entry.unread = 0
        entry.warnings = 0
        entry.critical = 0
        _publish()
    }

    function clearMessages() {
        if (!vehicle) {
            return
        }
        _byVehicle[vehicle.id] = { messages: [], unread: 0, warnings: 0, critical: 0 }
        _publish()
    }

    // One message as rich text: the vehicle's words escaped, then its web and parameter
    // addresses made into links (which the list confirms before opening).
    function formatMessage(message) {
        const style = isCritical(message.severity) ? "<#E>" : (isWarning(message.severity) ? "<#I>" : "<#N>")
        const time = Qt.formatTime(message.time, "hh:mm:ss")
        let text = VehicleText.escapeHtml(message.text)
        text = text.replace(/\b((?:https?|param):\/\/[^\s<>"']+)/gi, "<a href=\"$1\"><span style=\"<#L>\">$1</span></a>")
        return "<span style=\"" + style + "\">[" + time + "] " + text + "</span>"
    }

    function _format(list) {
        return list.map(formatMessage).join("<br/>")
    }

    Instantiator {
        model: store.multiVehicleManager ? store.multiVehicleManager.vehicles : null
        delegate: Connections {
            required property var object
            target: object
            ignoreUnknownSignals: true
            function onTextMessageReceived(sysid, componentid, severity, text, description) {
                store.addMessage(sysid, componentid, severity, text)
            }
        }
    }
}
