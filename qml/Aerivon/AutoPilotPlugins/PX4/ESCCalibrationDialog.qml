import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Runs the PWM ESC calibration: starts it on opening and follows the controller's signals. OK
// stays disabled until the calibration ends (done, failed, or no message from the vehicle for
// the controller's time-out).
MOXPopupDialog {
    id: dialog

    required property var controller

    title: qsTr("ESC Calibration")
    objectName: "escCalibrationDialog"
    buttons: Dialog.Ok
    acceptButtonEnabled: _ended

    property bool _ended: false
    property string _prefix: ""
    property color _prefixColor: dialogPalette.textPrimary
    property string _text: qsTr("Starting ESC calibration...")

    MOXPalette { id: dialogPalette }

    function _show(prefix, prefixColor, text) {
        _prefix = prefix
        _prefixColor = prefixColor
        _text = text
    }

    Connections {
        target: dialog.controller
        function onConnectBattery() {
            dialog._show(qsTr("WARNING: Props must be removed from vehicle prior to performing ESC calibration."), dialogPalette.warningText,
                         qsTr(" Connect the battery now and calibration will begin."))
        }
        function onBatteryConnected() { dialog._show("", dialogPalette.textPrimary, qsTr("Performing calibration. This will take a few seconds..")) }
        function onDisconnectBattery() {
            dialog._show(qsTr("ESC Calibration failed. "), dialogPalette.errorText,
                         qsTr("You must disconnect the battery prior to performing ESC Calibration. Disconnect your battery and try again."))
            dialog._ended = true
        }
        function onCalibrationFailed(errorMessage) {
            dialog._show(qsTr("ESC Calibration failed. "), dialogPalette.errorText, errorMessage)
            dialog._ended = true
        }
        function onCalibrationSuccess(warningMessages) {
            dialog._show("", dialogPalette.textPrimary, qsTr("Calibration complete. You can disconnect your battery now if you like."))
            dialog._ended = true
        }
    }

    onOpened: controller.calibrateEsc()

    MOXLabel {
        objectName: "escCalibration_text"
        width: Math.min(implicitWidth, (dialog.parent ? dialog.parent.width : ScreenTools.defaultFontPixelWidth * 80) / 2)
        wrapMode: Text.WordWrap
        textFormat: Text.StyledText
        text: (dialog._prefix !== "" ? "<font color=\"" + dialog._prefixColor + "\">" + dialog._prefix + "</font>" : "") + dialog._text
    }
}
