import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Per UDP connection: whether it listens, whether data and heartbeats arrive, and each heard
// aircraft's heartbeat age. Refreshed twice a second while shown.
MOXGroupBox {
    id: panel

    objectName: "drovi_udpStatus"
    Layout.fillWidth: true
    heading: qsTr("UDP connection status")

    property var rows: []
    readonly property DroviUdpStatus _status: DroviUdpStatus { }

    function _dataLine(row) {
        if (row.receivedBytes === 0) {
            return qsTr("Waiting for UDP data")
        }
        if (row.aircraft.length === 0) {
            return qsTr("UDP data received · Waiting for aircraft heartbeat")
        }
        return qsTr("UDP data received · %1").arg(Aerivon.bigSizeToString(row.receivedBytes))
    }

    Timer {
        interval: 500
        repeat: true
        running: panel.visible
        triggeredOnStart: true
        onTriggered: panel.rows = panel._status.snapshot()
    }

    MOXLabel {
        objectName: "drovi_udpStatusEmpty"
        Layout.fillWidth: true
        visible: panel.rows.length === 0
        wrapMode: Text.WordWrap
        text: qsTr("No UDP connection. Enable automatic discovery or connect a STA radio.")
    }
    Repeater {
        model: panel.rows
        ColumnLayout {
            required property var modelData
            Layout.fillWidth: true
            spacing: 0

            MOXLabel {
                Layout.fillWidth: true
                font.bold: true
                wrapMode: Text.WordWrap
                text: qsTr("%1 · UDP %2 · %3").arg(modelData.name).arg(modelData.port)
                      .arg(modelData.listening ? qsTr("Listening") : qsTr("Not listening"))
            }
            MOXLabel {
                Layout.fillWidth: true
                visible: modelData.listening
                wrapMode: Text.WordWrap
                text: panel._dataLine(modelData)
            }
            MOXLayoutRepeater {
                model: modelData.aircraft
                MOXLabel {
                    required property var modelData
                    Layout.fillWidth: true
                    color: modelData.overdue ? Aerivon.globalPalette.warningText : Aerivon.globalPalette.textPrimary
                    text: modelData.overdue ? qsTr("Aircraft %1 · Heartbeat overdue (%2 s)").arg(modelData.id).arg(modelData.ageSeconds)
                                            : qsTr("Aircraft %1 · Last heartbeat %2 s ago").arg(modelData.id).arg(modelData.ageSeconds)
                }
            }
        }
    }
}
