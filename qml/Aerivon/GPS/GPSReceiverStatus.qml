pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.GPS

// The station's GNSS receiver as it is now: its status sentence, what was detected and where it
// is connected, fix, satellites and interference states, and a running or finished survey-in.
// A finished survey's position can be saved here as the fixed base position.
MOXGroupBox {
    id: panel

    property QtObject receiver: Aerivon.gpsManager ? Aerivon.gpsManager.receiver : null
    property QtObject facts: receiver ? receiver.facts : null
    // Saves a finished survey's position as the fixed base position.
    property QtObject gpsManager: Aerivon.gpsManager
    // Keeps the panel visible while no receiver is connected.
    property bool showWhenDisconnected: false
    // The status line while the receiver has no status text.
    property string disconnectedText: qsTr("No GNSS receiver connected.")

    // Base mode survey-in (BaseModeDefinition).
    readonly property int _baseSurveyIn: 0

    readonly property bool _connected: !!facts && facts.telemetryAvailable === true
    readonly property bool _hasReceiver: !!receiver && receiver.hasReceiver === true
    readonly property var _presentation: receiver ? receiver.activePresentation : null
    readonly property bool _surveyConnected: !!receiver && receiver.activeBaseMode === _baseSurveyIn
    readonly property bool _surveyComplete: _connected && _surveyConnected && !!facts
                                            && facts.active.rawValue !== true && facts.canSaveCurrentBasePosition === true
    readonly property bool _surveySaved: !!facts && facts.currentBasePositionSaved === true
    readonly property string _statusText: receiver ? String(receiver.statusText) : ""

    function _factText(fact) {
        return fact ? String(fact.enumOrValueString) : ""
    }

    function _valueWithUnits(fact) {
        if (!fact) {
            return ""
        }
        return fact.units !== "" ? fact.valueString + " " + fact.units : fact.valueString
    }

    heading: qsTr("GNSS Receiver Status")
    visible: _connected || _hasReceiver || (!!receiver && receiver.reconnecting === true) || showWhenDisconnected

    GPSNoteLabel {
        objectName: "rtkReceiverStatus"
        text: panel._statusText !== "" ? panel._statusText : panel.disconnectedText
    }
    LabelledLabel {
        objectName: "rtkDetectedReceiver"
        Layout.fillWidth: true
        visible: panel._hasReceiver && labelText !== ""
        label: qsTr("Detected")
        labelTextFormat: Text.PlainText
        labelText: panel.receiver ? String(panel.receiver.detectedReceiver) : ""
    }
    RowLayout {
        objectName: "rtkReceiverIdentity"
        Layout.fillWidth: true
        spacing: ScreenTools.defaultFontPixelWidth * 2
        visible: panel._connected && identityValue.text !== ""
        MOXLabel { text: qsTr("Receiver") }
        GPSNoteLabel {
            id: identityValue
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.WrapAnywhere
            text: panel.receiver ? String(panel.receiver.receiverIdentity) : ""
        }
    }
    RowLayout {
        objectName: "rtkReceiverEndpoint"
        Layout.fillWidth: true
        spacing: ScreenTools.defaultFontPixelWidth * 2
        visible: panel._hasReceiver && endpointValue.text !== ""
        MOXLabel { text: qsTr("Connection") }
        GPSNoteLabel {
            id: endpointValue
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.WrapAnywhere
            text: panel.receiver ? String(panel.receiver.activeEndpoint) : ""
        }
    }
    LabelledLabel {
        objectName: "rtkFixType"
        Layout.fillWidth: true
        visible: panel._connected && Number(panel.facts.fixType.rawValue) !== GPSFixQuality.Unknown
        label: panel.facts ? panel.facts.fixType.shortDescription : ""
        labelText: panel._factText(panel.facts ? panel.facts.fixType : null)
    }
    LabelledLabel {
        objectName: "rtkSatellitesInView"
        Layout.fillWidth: true
        visible: panel._connected && Number(panel.facts.numSatellites.rawValue) >= 0
        label: panel.facts ? panel.facts.numSatellites.shortDescription : ""
        labelText: panel._factText(panel.facts ? panel.facts.numSatellites : null)
    }
    LabelledLabel {
        objectName: "rtkSatellitesUsed"
        Layout.fillWidth: true
        visible: panel._connected && Number(panel.facts.numSatellitesUsed.rawValue) >= 0
        label: panel.facts ? panel.facts.numSatellitesUsed.shortDescription : ""
        labelText: panel._factText(panel.facts ? panel.facts.numSatellitesUsed : null)
    }
    LabelledLabel {
        objectName: "rtkJamming"
        Layout.fillWidth: true
        visible: panel._connected && Number(panel.facts.jammingState.rawValue) > 0
        label: panel.facts ? panel.facts.jammingState.shortDescription : ""
        labelText: panel._factText(panel.facts ? panel.facts.jammingState : null)
    }
    LabelledLabel {
        objectName: "rtkSpoofing"
        Layout.fillWidth: true
        visible: panel._connected && Number(panel.facts.spoofingState.rawValue) > 0
        label: panel.facts ? panel.facts.spoofingState.shortDescription : ""
        labelText: panel._factText(panel.facts ? panel.facts.spoofingState : null)
    }
    LabelledLabel {
        objectName: "rtkAntenna"
        Layout.fillWidth: true
        visible: panel._connected && Number(panel.facts.antennaState.rawValue) > 0
        label: panel.facts ? panel.facts.antennaState.shortDescription : ""
        labelText: panel._factText(panel.facts ? panel.facts.antennaState : null)
    }
    LabelledLabel {
        objectName: "rtkSurveyDuration"
        Layout.fillWidth: true
        visible: panel._connected && !!panel._presentation && panel._presentation.reportsSurveyDuration === true && panel._surveyConnected
        label: (!!panel._presentation && panel._presentation.acceptedObservationTime === true) ? qsTr("Accepted observation time") : qsTr("Duration")
        labelText: panel._valueWithUnits(panel.facts ? panel.facts.currentDuration : null)
    }
    LabelledLabel {
        objectName: "rtkSurveyAccuracy"
        Layout.fillWidth: true
        visible: panel._connected && panel._surveyConnected && Number(panel.facts.currentAccuracy.rawValue) > 0
        label: (panel.facts && panel.facts.valid.rawValue === true) ? qsTr("Accuracy") : qsTr("Current Accuracy")
        labelText: panel._valueWithUnits(panel.facts ? panel.facts.currentAccuracy : null)
    }
    GPSNoteLabel {
        objectName: "rtkSurveyCompletePrompt"
        visible: panel._surveyComplete
        text: panel._surveySaved ? qsTr("Survey position saved. Select Fixed position to start from it next time.")
                                 : qsTr("Survey complete. Save this position to start the base from it next time.")
    }
    MOXButton {
        objectName: "rtkSurveySaveButton"
        Layout.fillWidth: true
        visible: panel._surveyComplete && !panel._surveySaved
        wrapMode: Text.Wrap
        text: qsTr("Save Survey Position")
        onClicked: {
            if (panel.gpsManager) {
                panel.gpsManager.saveCurrentBasePosition()
            }
        }
    }
}
