pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// Configures the station's GNSS receiver (role, manufacturer, connection, base mode and its
// values, compact corrections, the one-shot flash-save permission, automatic connection) and
// connects or disconnects it. While a receiver is connected or an automatic reconnect is pending,
// the configuration stays as it is (the user disconnects first to edit); only the auto-connect
// switch stays usable.
MOXGroupBox {
    id: panel

    property QtObject receiver: Aerivon.gpsManager ? Aerivon.gpsManager.receiver : null
    property QtObject settings: Aerivon.settingsManager.rtkSettings
    property QtObject autoConnectFact: settings ? settings.autoConnect : null
    property var serialPorts: receiver ? receiver.serialPortEntries : []
    property var serialBaudRates: receiver ? receiver.serialBaudRates : []
    // A host that shows the receiver's error elsewhere hides the inline one.
    property bool showErrorMessage: true

    // RTKSettings.ReceiverRole, RTKSettings.ConnectionType and BaseModeDefinition values.
    readonly property int _rolePassive: 1
    readonly property int _roleConfiguredBase: 2
    readonly property int _connectionSerial: 0
    readonly property int _connectionTcp: 1
    readonly property int _connectionUdp: 2
    readonly property int _baseSurveyIn: 0
    readonly property int _baseFixed: 1
    readonly property int _baseReceiverAveraging: 2

    readonly property int role: settings ? Number(settings.receiverRole.rawValue) : _roleConfiguredBase
    readonly property bool configuredBase: role === _roleConfiguredBase
    readonly property int manufacturer: settings ? Number(settings.baseReceiverManufacturers.rawValue) : 0
    readonly property int baseMode: settings ? Number(settings.useFixedBasePosition.rawValue) : _baseSurveyIn
    readonly property var presentation: receiver ? receiver.capabilitiesFor(role, manufacturer) : null

    readonly property bool _active: !!receiver && (receiver.hasReceiver === true || receiver.reconnecting === true)
    readonly property bool _editable: !_active
    readonly property int _connection: receiver ? Number(receiver.effectiveConnectionType) : _connectionSerial
    readonly property bool _serialSupported: !!receiver && receiver.serialSupported === true
    readonly property bool _autoConnectOn: !!autoConnectFact && autoConnectFact.rawValue === true
    readonly property string _quectelPrefix: _has("automatic") ? qsTr("Applies only if a Quectel receiver is identified.") + " " : ""

    function _has(capability) {
        return !!presentation && presentation[capability] === true
    }

    function _shown(fact) {
        return !!fact && fact.userVisible !== false
    }

    function _editableNote() {
        if (_has("automatic")) {
            return qsTr("If the identified receiver does not support the selected base mode, connecting fails and names the receiver. Auto baud tries every rate the supported receivers use.")
        }
        if (!_has("specificReceiver")) {
            return qsTr("Select a receiver type and its connection to connect manually. Auto baud detects the rate of configurable receivers.")
        }
        return qsTr("Connect only the selected receiver; automatic connections configure it too. A USB adapter's identity only decides which USB ports are tried, not the GNSS manufacturer.")
    }

    function _modeLabel(mode) {
        const fact = settings ? settings.useFixedBasePosition : null
        if (!fact) {
            return ""
        }
        const index = fact.enumValues.indexOf(mode)
        return index >= 0 ? fact.enumStrings[index] : ""
    }

    function _connectClicked() {
        if (!receiver) {
            return
        }
        if (_active) {
            receiver.disconnectReceiver()
        } else {
            receiver.connectReceiver()
        }
    }

    heading: qsTr("GNSS Receiver")

    // The permission was given for the configuration shown here: it goes with the panel.
    Component.onDestruction: {
        if (receiver) {
            receiver.persistentChangesAllowed = false
        }
    }

    GPSField {
        visible: panel._shown(panel.settings.receiverRole)
        label: panel.settings.receiverRole.label
        note: panel.configuredBase
              ? qsTr("Aerivon configures a supported receiver as an RTK base station and forwards its RTCM corrections to vehicles.")
              : qsTr("Aerivon never configures this receiver. Its NMEA, u-blox UBX or Septentrio SBF position output provides the ground station position. Configure the receiver's output externally and select its existing baud rate. No survey-in status is inferred.")
        FactComboBox {
            objectName: "rtkReceiverRole"
            Layout.fillWidth: true
            enabled: panel._editable
            fact: panel.settings.receiverRole
        }
    }
    GPSField {
        visible: !panel.configuredBase && panel._shown(panel.settings.forwardReceiverRtcm)
        label: panel.settings.forwardReceiverRtcm.label
        note: panel.settings.forwardReceiverRtcm.shortDescription
        FactCheckBoxSlider {
            objectName: "rtkForwardReceiverRtcm"
            enabled: panel._editable
            fact: panel.settings.forwardReceiverRtcm
            Accessible.name: panel.settings.forwardReceiverRtcm.label
        }
    }
    GPSField {
        visible: panel.configuredBase && panel._shown(panel.settings.baseReceiverManufacturers)
        label: panel.settings.baseReceiverManufacturers.label
        FactComboBox {
            objectName: "rtkManufacturer"
            Layout.fillWidth: true
            enabled: panel._editable
            fact: panel.settings.baseReceiverManufacturers
        }
        GPSNoteLabel {
            objectName: "rtkAutomaticExplanation"
            visible: panel._has("automatic")
            text: panel.settings.baseReceiverManufacturers.shortDescription
        }
    }
    GPSField {
        visible: panel._shown(panel.settings.connectionType)
        label: panel.settings.connectionType.label
        FactComboBox {
            objectName: "rtkConnectionType"
            Layout.fillWidth: true
            enabled: panel._editable
            fact: panel.settings.connectionType
        }
        GPSNoteLabel {
            objectName: "rtkTcpOnly"
            visible: !!panel.receiver && !panel._serialSupported && Number(panel.settings.connectionType.rawValue) === panel._connectionSerial
            text: qsTr("Serial receivers are not supported on this platform, so the receiver connects over TCP.")
        }
    }
    GPSField {
        objectName: "rtkTcpHost"
        visible: panel._connection === panel._connectionTcp && panel._shown(panel.settings.tcpHost)
        label: panel.settings.tcpHost.label
        FactTextField {
            Layout.fillWidth: true
            enabled: panel._editable
            fact: panel.settings.tcpHost
        }
    }
    GPSField {
        objectName: "rtkTcpPort"
        visible: panel._connection === panel._connectionTcp && panel._shown(panel.settings.tcpPort)
        label: panel.settings.tcpPort.label
        note: qsTr("Connect to a receiver's TCP port or a serial-to-TCP bridge. A bridge must already run the receiver link at 115200 baud; Aerivon cannot change a bridge's rate.")
        FactTextField {
            Layout.fillWidth: true
            enabled: panel._editable
            fact: panel.settings.tcpPort
        }
    }
    GPSField {
        objectName: "rtkUdpPort"
        visible: panel._connection === panel._connectionUdp && panel._shown(panel.settings.udpPort)
        label: panel.settings.udpPort.label
        FactTextField {
            Layout.fillWidth: true
            enabled: panel._editable
            fact: panel.settings.udpPort
        }
        GPSNoteLabel {
            objectName: "rtkUdpExplanation"
            readonly property bool _supported: !!panel.receiver && panel.receiver.connectionSupported === true
            warning: !_supported
            text: _supported ? panel.settings.udpPort.shortDescription
                             : qsTr("A configured base needs a serial or TCP connection. UDP only receives data.")
        }
    }
    GPSField {
        objectName: "rtkUdpSender"
        visible: panel._connection === panel._connectionUdp && panel._shown(panel.settings.udpSender)
        label: panel.settings.udpSender.label
        note: panel.settings.udpSender.shortDescription
        FactTextField {
            Layout.fillWidth: true
            enabled: panel._editable
            fact: panel.settings.udpSender
        }
    }
    GPSField {
        objectName: "rtkUdpInterface"
        visible: panel._connection === panel._connectionUdp && panel._shown(panel.settings.udpInterface)
        label: panel.settings.udpInterface.label
        note: panel.settings.udpInterface.shortDescription
        FactTextField {
            Layout.fillWidth: true
            enabled: panel._editable
            fact: panel.settings.udpInterface
        }
    }
    GPSNoteLabel {
        objectName: "rtkUdpSenderInUse"
        visible: panel._connection === panel._connectionUdp && text !== ""
        wrapMode: Text.WordWrap
        text: panel.receiver && panel.receiver.udpSenderText ? String(panel.receiver.udpSenderText) : ""
    }
    GPSReceiverSerialPort {
        visible: panel._serialSupported && panel._connection === panel._connectionSerial
        deviceFact: panel.settings.serialDevice
        baudFact: panel.settings.serialBaudRate
        serialPorts: panel.serialPorts
        serialBaudRates: panel.serialBaudRates
        anyDeviceLabel: panel.configuredBase && panel._autoConnectOn ? qsTr("Any RTK receiver on USB") : ""
        allowAutoBaud: !panel._has("passive")
        editable: panel._editable
    }
    GPSNoteLabel {
        objectName: "rtkEditableNote"
        visible: panel._editable && panel.configuredBase
        text: panel._editableNote()
    }
    GPSNoteLabel {
        objectName: "rtkPersistentConfigurationWarning"
        visible: panel._has("restartOnConnect")
        text: panel._quectelPrefix + qsTr("Without permission to save, Quectel role and base settings must already match settings saved externally. The receiver restarts on connection. Survey-In counts accepted 1 Hz observations; its accuracy limit filters each observation and does not guarantee final position accuracy.")
    }
    GPSNoteLabel {
        objectName: "rtkSurveySavesPosition"
        visible: panel._has("surveyMaySavePosition") && panel.baseMode === panel._baseSurveyIn
        text: panel._quectelPrefix + qsTr("The Quectel receiver may automatically store the completed survey position in its own memory.")
    }
    GPSField {
        objectName: "rtkBaseModeGroup"
        visible: panel._has("rtkBase") && panel._shown(panel.settings.useFixedBasePosition)
        label: panel.settings.useFixedBasePosition.label
        MOXRadioButton {
            objectName: "rtkSurveyMode"
            Layout.fillWidth: true
            visible: panel._has("surveyIn")
            enabled: panel._editable
            focusPolicy: Qt.StrongFocus
            wrapMode: Text.Wrap
            text: panel._modeLabel(panel._baseSurveyIn)
            checked: panel.baseMode === panel._baseSurveyIn
            onClicked: panel.settings.useFixedBasePosition.rawValue = panel._baseSurveyIn
        }
        MOXRadioButton {
            objectName: "rtkFixedMode"
            Layout.fillWidth: true
            enabled: panel._editable
            focusPolicy: Qt.StrongFocus
            wrapMode: Text.Wrap
            text: panel._modeLabel(panel._baseFixed)
            checked: panel.baseMode === panel._baseFixed
            onClicked: panel.settings.useFixedBasePosition.rawValue = panel._baseFixed
        }
        MOXRadioButton {
            objectName: "rtkAveragingMode"
            Layout.fillWidth: true
            visible: panel._has("receiverAveraging")
            enabled: panel._editable
            focusPolicy: Qt.StrongFocus
            wrapMode: Text.Wrap
            text: panel._modeLabel(panel._baseReceiverAveraging)
            checked: panel.baseMode === panel._baseReceiverAveraging
            onClicked: panel.settings.useFixedBasePosition.rawValue = panel._baseReceiverAveraging
        }
    }
    GPSNoteLabel {
        objectName: "rtkBaseModeUnsupported"
        visible: !!panel.receiver && panel.receiver.baseModeSupported === false
        text: qsTr("The selected base mode is not supported by this receiver. Choose a supported mode explicitly.")
    }
    GPSField {
        objectName: "rtkReceiverAveragingDuration"
        visible: panel._has("receiverAveraging") && panel.baseMode === panel._baseReceiverAveraging
                 && panel._shown(panel.settings.receiverAveragingDuration)
        label: panel.settings.receiverAveragingDuration.label
        note: panel.settings.receiverAveragingDuration.shortDescription
        FactTextField {
            Layout.fillWidth: true
            enabled: panel._editable
            fact: panel.settings.receiverAveragingDuration
        }
    }
    ColumnLayout {
        objectName: "rtkSurveyInSliders"
        Layout.fillWidth: true
        spacing: ScreenTools.defaultFontPixelHeight / 2
        visible: panel.baseMode === panel._baseSurveyIn && (panel._has("surveyAccuracy") || panel._has("surveyDuration"))
        FactSlider {
            objectName: "rtkSurveyAccuracyLimit"
            Layout.fillWidth: true
            visible: panel._has("surveyAccuracy") && panel._shown(panel.settings.surveyInAccuracyLimit)
            enabled: panel._editable
            fact: panel.settings.surveyInAccuracyLimit
            label: panel._has("observationAccuracyFilter") ? qsTr("Observation accuracy limit") : panel.settings.surveyInAccuracyLimit.label
            majorTickStepSize: 0.1
        }
        FactSlider {
            objectName: "rtkSurveyMinDuration"
            Layout.fillWidth: true
            visible: panel._has("surveyDuration") && panel._shown(panel.settings.surveyInMinObservationDuration)
            enabled: panel._editable
            fact: panel.settings.surveyInMinObservationDuration
            label: panel._has("acceptedObservationTime") ? qsTr("Accepted observation time") : panel.settings.surveyInMinObservationDuration.label
            majorTickStepSize: 10
        }
    }
    ColumnLayout {
        objectName: "rtkFixedPosition"
        Layout.fillWidth: true
        spacing: ScreenTools.defaultFontPixelHeight / 2
        visible: panel.baseMode === panel._baseFixed && panel._has("rtkBase")
        GPSField {
            visible: panel._shown(panel.settings.fixedBasePositionLatitude)
            label: panel.settings.fixedBasePositionLatitude.label
            FactTextField { objectName: "rtkFixedLatitude"; Layout.fillWidth: true; enabled: panel._editable; fact: panel.settings.fixedBasePositionLatitude }
        }
        GPSField {
            visible: panel._shown(panel.settings.fixedBasePositionLongitude)
            label: panel.settings.fixedBasePositionLongitude.label
            FactTextField { objectName: "rtkFixedLongitude"; Layout.fillWidth: true; enabled: panel._editable; fact: panel.settings.fixedBasePositionLongitude }
        }
        GPSField {
            visible: panel._shown(panel.settings.fixedBasePositionAltitude)
            label: panel.settings.fixedBasePositionAltitude.label
            FactTextField { objectName: "rtkFixedAltitude"; Layout.fillWidth: true; enabled: panel._editable; fact: panel.settings.fixedBasePositionAltitude }
        }
        GPSField {
            visible: panel._has("fixedBaseAccuracy") && panel._shown(panel.settings.fixedBasePositionAccuracy)
            label: panel.settings.fixedBasePositionAccuracy.label
            FactTextField { objectName: "rtkFixedAccuracy"; Layout.fillWidth: true; enabled: panel._editable; fact: panel.settings.fixedBasePositionAccuracy }
        }
    }
    GPSField {
        visible: panel.configuredBase && panel._has("compactObservations") && panel._shown(panel.settings.compactRtcmCorrections)
        label: panel.settings.compactRtcmCorrections.label
        note: panel.settings.compactRtcmCorrections.shortDescription
        FactCheckBoxSlider {
            objectName: "rtkCompactRtcm"
            enabled: panel._editable
            fact: panel.settings.compactRtcmCorrections
            Accessible.name: panel.settings.compactRtcmCorrections.label
        }
    }
    ColumnLayout {
        objectName: "rtkPersistentGroup"
        Layout.fillWidth: true
        spacing: ScreenTools.defaultFontPixelHeight / 4
        visible: panel._has("persistentConfiguration")
        MOXCheckBox {
            objectName: "rtkPersistentChangesCheckBox"
            Layout.fillWidth: true
            enabled: panel._editable
            focusPolicy: Qt.StrongFocus
            wrapMode: Text.Wrap
            text: panel._has("automatic") ? qsTr("Allow flash save and restart if a Quectel receiver is identified") : qsTr("Allow flash save and restart")
            checked: !!panel.receiver && panel.receiver.persistentChangesAllowed === true
            onClicked: {
                if (panel.receiver) {
                    panel.receiver.persistentChangesAllowed = checked
                }
                checked = Qt.binding(function() { return !!panel.receiver && panel.receiver.persistentChangesAllowed === true })
            }
        }
        GPSNoteLabel {
            objectName: "rtkPersistentConsentWarning"
            text: panel._quectelPrefix + qsTr("For this connection only, allow Aerivon to write requested base role or base-setting changes to receiver flash and restart it. Changes may remain saved even if reconnecting fails. No factory reset is performed. Permission is cleared after each attempt and is never used by automatic connections. To use the receiver as a rover again, restore its role with Quectel QGNSS or $PQTMCFGRCVRMODE,W,1 followed by $PQTMSAVEPAR.")
        }
    }
    GPSField {
        visible: panel._shown(panel.autoConnectFact)
        label: panel.autoConnectFact ? panel.autoConnectFact.label : ""
        note: panel._autoConnectOn ? panel.autoConnectFact.shortDescription : ""
        FactCheckBoxSlider {
            objectName: "rtkAutoConnect"
            fact: panel.autoConnectFact
            Accessible.name: panel.autoConnectFact ? panel.autoConnectFact.label : ""
        }
    }
    MOXButton {
        objectName: "rtkConnectButton"
        Layout.fillWidth: true
        enabled: panel._active || (!!panel.receiver && panel.receiver.canConnect === true)
        focusPolicy: Qt.StrongFocus
        wrapMode: Text.Wrap
        text: panel._active ? qsTr("Disconnect") : qsTr("Connect")
        onClicked: panel._connectClicked()
    }
    GPSNoteLabel {
        objectName: "rtkErrorMessage"
        visible: panel.showErrorMessage && text !== ""
        text: panel.receiver && panel.receiver.errorMessage ? String(panel.receiver.errorMessage) : ""
    }
}
