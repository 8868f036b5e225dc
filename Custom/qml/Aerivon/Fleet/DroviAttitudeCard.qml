import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// One aircraft's attitude: the horizon only while the attitude is live (link up, a valid attitude
// message less than 3 s old and finite roll, pitch and heading), a status line that says why it is
// not, and roll, pitch and heading with one decimal. Compact cards draw a smaller horizon.
// The horizon follows every change; the numbers are written four times a second while the
// attitude streams (a digit that changes thirty times a second cannot be read, and every new text
// is laid out and drawn again), and at once when the card's vehicle or availability changes.
Rectangle {
    id: card
    objectName: "drovi_attitudeCard_" + (vehicle ? vehicle.id : 0)

    property var vehicle: null
    property bool compact: false
    property bool viewButtonVisible: true

    /// "View aircraft": make this card's aircraft the active one.
    signal viewRequested()

    readonly property bool _linkLost: !!vehicle && !!vehicle.vehicleLinkManager && vehicle.vehicleLinkManager.communicationLost
    // Whether the three angles are finite numbers comes from the monitor, which follows them in
    // C++: a new attitude runs no binding of the card (the horizon follows the facts itself).
    readonly property bool available: !!vehicle && !_linkLost && monitor.fresh && monitor.anglesKnown
    readonly property string statusText: {
        if (!vehicle) {
            return qsTr("Waiting for connection")
        }
        if (_linkLost) {
            return qsTr("Link lost")
        }
        if (available) {
            return qsTr("Live attitude")
        }
        return monitor.received ? qsTr("Attitude stale / invalid") : qsTr("Waiting for attitude")
    }
    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2

    function angleText(value) {
        return isFinite(value) ? value.toFixed(1) + "°" : "—"
    }

    // A fact's value while the attitude is live, NaN otherwise.
    function _shown(fact) {
        return available && fact ? Number(fact.rawValue) : NaN
    }

    function valuesText() {
        return qsTr("Roll %1 · Pitch %2 · Heading %3").arg(angleText(_shown(vehicle ? vehicle.roll : null)))
                .arg(angleText(_shown(vehicle ? vehicle.pitch : null))).arg(angleText(_shown(vehicle ? vehicle.heading : null)))
    }

    function _showValues() {
        valuesPacer.cancel()
        valuesLabel.text = valuesText()
    }

    onAvailableChanged: _showValues()
    onVehicleChanged: _showValues()
    Component.onCompleted: _showValues()

    implicitWidth: content.implicitWidth + _margin * 2
    implicitHeight: content.implicitHeight + _margin * 2
    radius: _margin / 2
    color: Aerivon.globalPalette.windowCard
    border.color: available ? Aerivon.globalPalette.borderSubtle : Aerivon.globalPalette.warningText

    DroviAttitudeMonitor {
        id: monitor
        vehicle: card.vehicle
    }

    // The three facts' changes reach the pacer from C++: no handler of the card runs for a change
    // that is not written.
    DisplayPacer {
        id: valuesPacer
        facts: card.vehicle ? [card.vehicle.roll, card.vehicle.pitch, card.vehicle.heading] : []
        onDue: valuesLabel.text = card.valuesText()
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: card._margin
        spacing: card._margin / 2

        RowLayout {
            Layout.fillWidth: true
            MOXLabel {
                Layout.fillWidth: true
                text: card.vehicle ? qsTr("Aircraft %1").arg(card.vehicle.id) : qsTr("No aircraft")
                font.bold: true
            }
            MOXButton {
                objectName: "drovi_attitudeViewAircraft_" + (card.vehicle ? card.vehicle.id : 0)
                visible: card.viewButtonVisible
                enabled: !!card.vehicle
                text: qsTr("View aircraft")
                onClicked: card.viewRequested()
            }
        }
        MOXLabel {
            objectName: "drovi_attitudeStatus_" + (card.vehicle ? card.vehicle.id : 0)
            text: card.statusText
            color: card.available ? Aerivon.globalPalette.successText : Aerivon.globalPalette.warningText
        }
        Item {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: horizon.width
            implicitHeight: horizon.height

            DroviAttitudeIndicator {
                id: horizon
                visible: card.available
                size: ScreenTools.defaultFontPixelHeight * (card.compact ? 4 : 7)
                rollFact: card.vehicle ? card.vehicle.roll : null
                pitchFact: card.vehicle ? card.vehicle.pitch : null
            }
            Rectangle {
                anchors.fill: horizon
                visible: !card.available
                radius: 2
                color: Aerivon.globalPalette.windowInset
                MOXLabel {
                    objectName: "drovi_attitudeNoLive_" + (card.vehicle ? card.vehicle.id : 0)
                    anchors.centerIn: parent
                    width: parent.width * 0.8
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: qsTr("No live attitude")
                    color: Aerivon.globalPalette.textSecondary
                }
            }
        }
        MOXLabel {
            id: valuesLabel
            objectName: "drovi_attitudeValues_" + (card.vehicle ? card.vehicle.id : 0)
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
        }
    }
}
