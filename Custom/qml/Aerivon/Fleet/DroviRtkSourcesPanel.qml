import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.GPS

// The ground station's RTK correction sources: the correction routing, the local receiver and the
// NTRIP client, with buttons that ask the host to open their settings pages ("GNSS Receiver" and
// "RTK Corrections").
ColumnLayout {
    id: panel
    objectName: "drovi_rtkSourcesPanel"

    /// The settings page to open, by its name.
    signal settingsRequested(string page)

    spacing: ScreenTools.defaultFontPixelHeight / 2

    CorrectionsStatus {
        Layout.fillWidth: true
    }
    GPSReceiverStatus {
        Layout.fillWidth: true
        showWhenDisconnected: true
    }
    NTRIPConnectionStatus {
        Layout.fillWidth: true
    }
    RowLayout {
        spacing: ScreenTools.defaultFontPixelHeight / 2
        MOXButton {
            objectName: "drovi_rtkLocalReceiverSettings"
            text: qsTr("Local receiver settings")
            onClicked: panel.settingsRequested("GNSS Receiver")
        }
        MOXButton {
            objectName: "drovi_rtkCorrectionSettings"
            text: qsTr("NTRIP / correction settings")
            onClicked: panel.settingsRequested("RTK Corrections")
        }
    }
}
