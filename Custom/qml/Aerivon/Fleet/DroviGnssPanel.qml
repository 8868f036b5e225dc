import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The fleet's GNSS / RTK state: the summary line, a filter, and one card per aircraft with its
// receivers (GPS1 and, once it speaks, GPS2), each coloured by its state. Reports older than
// 5 seconds count as stale; the model ages them.
ColumnLayout {
    id: panel
    objectName: "drovi_gnssPanel"

    /// The fleet controller's GNSS model.
    property var model: null

    /// "View aircraft": the fleet view inspects that aircraft.
    signal inspectVehicle(int vehicleId)
    /// "Correction sources": the host opens the RTK correction sources page.
    signal correctionSourcesRequested()

    readonly property var _summary: model ? model.summary : ({})
    /// Cards the filter lets through, counted again after every change of rows or filter.
    property int _shownCount: 0

    function _recount() {
        let count = 0
        for (let i = 0; i < cards.count; i++) {
            const card = cards.itemAt(i)
            if (card && card.shown) {
                count++
            }
        }
        _shownCount = count
    }
    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2

    function _shown(primaryState) {
        switch (filter.currentIndex) {
        case 1: return primaryState !== "fixed"
        case 2: return primaryState === "stale"
        default: return true
        }
    }
    function _valueText(value, decimals) {
        return (value === undefined || value === null || !isFinite(value)) ? "—" : Number(value).toFixed(decimals)
    }
    function _stateColor(state) {
        if (state === "fixed") {
            return Aerivon.globalPalette.accent
        }
        if (state === "float" || state === "no-fix" || state === "stale") {
            return Aerivon.globalPalette.warningText
        }
        return Aerivon.globalPalette.textPrimary
    }
    function receiverTitle(receiver) {
        let state = receiver.fresh ? receiver.fixText : receiver.stateText
        if (!receiver.fresh && receiver.reported) {
            state += qsTr(" · Last %1").arg(receiver.fixText)
        }
        return qsTr("GPS%1 · %2").arg(receiver.receiver).arg(state)
    }

    spacing: _margin

    MOXLabel {
        objectName: "drovi_gnssSummary"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: qsTr("Aircraft %1 · Online %2 · GPS1 RTK fixed %3 · Float %4 · Stale %5")
              .arg(panel._summary.aircraft || 0).arg(panel._summary.online || 0).arg(panel._summary.fixed || 0)
              .arg(panel._summary.floating || 0).arg(panel._summary.stale || 0)
        font.bold: true
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: panel._margin
        MOXComboBox {
            id: filter
            objectName: "drovi_gnssFilter"
            model: [qsTr("All aircraft"), qsTr("GPS1 not RTK fixed"), qsTr("GPS1 reports stale")]
        }
        Item { Layout.fillWidth: true }
        MOXButton {
            objectName: "drovi_gnssCorrectionSources"
            text: qsTr("Correction sources")
            onClicked: panel.correctionSourcesRequested()
        }
    }
    MOXLabel {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: qsTr("Reports older than 5 seconds are marked stale. GPS1 and GPS2 are shown separately.")
        color: Aerivon.globalPalette.textSecondary
    }
    MOXLabel {
        objectName: "drovi_gnssEmpty"
        visible: cards.count === 0 || panel._shownCount === 0
        text: cards.count === 0 ? qsTr("Waiting for aircraft connections") : qsTr("No aircraft match this filter")
        color: Aerivon.globalPalette.textSecondary
    }

    MOXLayoutRepeater {
        id: cards
        model: panel.model
        onItemAdded: Qt.callLater(panel._recount)
        onItemRemoved: Qt.callLater(panel._recount)
        delegate: Rectangle {
            id: card
            required property var vehicleId
            required property bool online
            required property var receivers
            required property string primaryState
            objectName: "drovi_gnssCard_" + vehicleId
            Layout.fillWidth: true
            readonly property bool shown: panel._shown(primaryState)
            visible: shown
            onShownChanged: Qt.callLater(panel._recount)
            implicitHeight: visible ? cardColumn.implicitHeight + panel._margin * 2 : 0
            radius: panel._margin / 2
            color: Aerivon.globalPalette.windowCard
            border.color: Aerivon.globalPalette.borderSubtle

            ColumnLayout {
                id: cardColumn
                anchors.fill: parent
                anchors.margins: panel._margin
                spacing: panel._margin / 2

                RowLayout {
                    Layout.fillWidth: true
                    MOXLabel {
                        Layout.fillWidth: true
                        text: qsTr("Aircraft %1").arg(card.vehicleId)
                        font.bold: true
                    }
                    MOXButton {
                        objectName: "drovi_gnssView_" + card.vehicleId
                        text: qsTr("View aircraft")
                        enabled: card.online
                        onClicked: panel.inspectVehicle(card.vehicleId)
                    }
                }
                // By count: a row's receivers change with every refresh (their reports' age at
                // least), and a list as the model made its lines anew each time; by count the
                // lines stay and only their texts follow.
                MOXLayoutRepeater {
                    model: card.receivers ? card.receivers.length : 0
                    delegate: ColumnLayout {
                        required property int index
                        readonly property var modelData: card.receivers[index] || ({})
                        Layout.fillWidth: true
                        spacing: 0
                        MOXLabel {
                            objectName: "drovi_gnssReceiver_" + card.vehicleId + "_" + modelData.receiver
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            text: panel.receiverTitle(modelData)
                            color: panel._stateColor(modelData.state)
                            font.bold: true
                        }
                        MOXLabel {
                            objectName: "drovi_gnssDetails_" + card.vehicleId + "_" + modelData.receiver
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            text: [qsTr("Satellites %1").arg(panel._valueText(modelData.satellites, 0)),
                                   qsTr("HDOP %1").arg(panel._valueText(modelData.hdop, 2)),
                                   qsTr("H accuracy %1 m").arg(panel._valueText(modelData.horizontalAccuracy, 2)),
                                   qsTr("V accuracy %1 m").arg(panel._valueText(modelData.verticalAccuracy, 2)),
                                   qsTr("Corrections %1 Hz").arg(panel._valueText(modelData.rtkRate, 1)),
                                   qsTr("Baseline %1 m").arg(panel._valueText(modelData.rtkBaseline, 2)),
                                   qsTr("RTK satellites %1").arg(panel._valueText(modelData.rtkSatellites, 0)),
                                   modelData.reported ? qsTr("Updated %1 s ago").arg((modelData.ageMs / 1000).toFixed(1))
                                                      : qsTr("No position report")].join(" · ")
                            color: Aerivon.globalPalette.textSecondary
                        }
                    }
                }
            }
        }
    }
}
