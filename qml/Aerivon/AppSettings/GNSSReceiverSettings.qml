import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The station's own GNSS receiver: status, receiver settings and the station's position source.
SettingsPage {
    id: page

    objectName: "settingsPage_GNSSReceiver"
    translationContext: "GNSSReceiver.SettingsUI.json"

    readonly property string _gpsModule: "qrc:/qml/Aerivon/GPS/"

    SettingsSection {
        sectionIndex: 0
        sectionName: "GNSS Receiver Status"
        plain: true
        OptionalPanel {
            source: page._gpsModule + "GPSReceiverStatus.qml"
            properties: ({ showWhenDisconnected: true })
            missingText: qsTr("GNSS receiver status: no receiver support in this build.")
        }
    }
    SettingsSection {
        sectionIndex: 1
        sectionName: "GNSS Receiver"
        plain: true
        OptionalPanel {
            source: page._gpsModule + "GPSReceiverSettings.qml"
            missingText: qsTr("GNSS receiver settings: no receiver support in this build.")
        }
    }
    SettingsSection {
        sectionIndex: 2
        sectionName: "GCS Position"
        plain: true
        OptionalPanel {
            source: page._gpsModule + "GcsPositionStatus.qml"
            missingText: qsTr("Ground station position: no positioning support in this build.")
        }
    }
}
