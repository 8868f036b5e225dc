import QtQuick
import Aerivon.Controls

// A manual range test of the radio link; its telemetry check never fails.
PreFlightCheckButton {
    name: qsTr("Radio Control")
    manualText: qsTr("Receiving signal. Perform range test & confirm.")
}
