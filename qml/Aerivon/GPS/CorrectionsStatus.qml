pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Which RTCM correction stream the vehicles receive and at what rate, and why the UDP correction
// input or output does not work. The errors show even while the panel would otherwise be hidden.
MOXGroupBox {
    id: panel

    property GPSCorrectionManager corrections: Aerivon.gpsManager ? Aerivon.gpsManager.corrections : null
    // Keeps the panel visible while no correction source is configured.
    property bool showWhenInactive: true

    readonly property int _state: corrections ? corrections.state : GPSCorrectionManager.Inactive
    readonly property bool _active: _state !== GPSCorrectionManager.Inactive
    readonly property bool _fresh: _state === GPSCorrectionManager.Fresh
    readonly property string _instanceId: corrections ? corrections.selectedStream.instanceId : ""
    readonly property string _udpInputError: corrections ? corrections.udpInputError : ""
    readonly property string _udpOutputError: corrections ? corrections.udpOutputError : ""
    readonly property string _udpInputStatus: corrections && corrections.udpInputStatus ? String(corrections.udpInputStatus) : ""
    readonly property string _udpInputSender: corrections && corrections.udpInputSender ? String(corrections.udpInputSender) : ""
    readonly property string _udpInputRefused: corrections && corrections.udpInputRefusedSender ? String(corrections.udpInputRefusedSender) : ""

    heading: qsTr("Corrections Status")
    visible: showWhenInactive || _active || _udpInputError !== "" || _udpOutputError !== "" || _udpInputRefused !== ""

    LabelledLabel {
        objectName: "correctionsSelectedSource"
        Layout.fillWidth: true
        label: qsTr("Source")
        labelTextFormat: Text.PlainText
        labelText: panel._fresh ? panel.corrections.sourceName(panel.corrections.selectedStream.source)
                                : (panel._active ? qsTr("Waiting") : qsTr("None"))
    }
    GPSNoteLabel {
        objectName: "correctionsSelectedStream"
        visible: panel._fresh && text !== ""
        wrapMode: Text.WrapAnywhere
        text: panel._instanceId
    }
    LabelledLabel {
        objectName: "correctionsDataRate"
        Layout.fillWidth: true
        visible: panel._fresh
        label: qsTr("Data rate")
        labelText: qsTr("%1/s").arg(Aerivon.bigSizeToString(panel.corrections ? panel.corrections.selectedBytesPerSecond : 0))
    }
    GPSNoteLabel {
        objectName: "correctionsUdpInputStatus"
        visible: text !== ""
        wrapMode: Text.WordWrap
        text: panel._udpInputStatus === "" ? ""
              : (panel._udpInputSender === "" ? qsTr("UDP input: %1; waiting for a sender").arg(panel._udpInputStatus)
                                              : qsTr("UDP input: %1; receiving from %2").arg(panel._udpInputStatus).arg(panel._udpInputSender))
    }
    GPSNoteLabel {
        objectName: "correctionsUdpInputRefused"
        warning: true
        visible: text !== ""
        wrapMode: Text.WordWrap
        text: panel._udpInputRefused === "" ? ""
              : qsTr("UDP input is refusing datagrams from %1: not the expected sender. Check the sender setting and the program sending them.").arg(panel._udpInputRefused)
    }
    GPSNoteLabel {
        objectName: "correctionsUdpInputError"
        warning: true
        visible: text !== ""
        text: panel._udpInputError
    }
    GPSNoteLabel {
        objectName: "correctionsUdpOutputError"
        warning: true
        visible: text !== ""
        text: panel._udpOutputError
    }
}
