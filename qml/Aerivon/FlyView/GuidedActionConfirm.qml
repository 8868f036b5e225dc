import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The confirmation bar of the guided actions: the action's title on a press-and-hold button, an
// optional check box, and a close cross. Holding the button executes the action through the
// controller; closing it, or the action's hide condition becoming true, cancels it.
Rectangle {
    id: control

    property var guidedController: null
    property var guidedValueSlider: null
    // The card below the toolbar that shows the message of the pending action.
    property var messageDisplay: null

    property string title
    property string message
    property int action
    property var actionData
    property bool hideTrigger: false
    property var mapIndicator: null
    property string optionText
    property alias optionChecked: optionCheckBox.checked

    // Shown after a short delay, so that a burst of state changes shows only its final request.
    readonly property int showDelayMs: 1000

    implicitWidth: row.implicitWidth + ScreenTools.defaultFontPixelWidth
    implicitHeight: row.implicitHeight + ScreenTools.defaultFontPixelHeight * 0.25
    radius: ScreenTools.defaultBorderRadius
    color: confirmPalette.windowTransparent
    visible: false

    MOXPalette { id: confirmPalette }

    Component.onCompleted: if (guidedController) guidedController.confirmDialog = control

    onHideTriggerChanged: if (hideTrigger) confirmCancelled(undefined)

    Timer {
        id: delayTimer
        objectName: "guidedActionConfirm_delayTimer"
        interval: control.showDelayMs
        onTriggered: control._showNow()
    }

    function show(immediate) {
        if (immediate) {
            delayTimer.stop()
            _showNow()
        } else {
            delayTimer.restart()
        }
    }

    function _showNow() {
        visible = true
        if (messageDisplay) {
            messageDisplay.showMessage()
        }
    }

    function reset() {
        visible = false
        if (guidedValueSlider) {
            guidedValueSlider.visible = false
        }
        hideTrigger = false
        delayTimer.stop()
        if (messageDisplay) {
            messageDisplay.resetFade()
        }
    }

    function confirmCancelled(incomingIndicator) {
        reset()
        if (mapIndicator && mapIndicator !== incomingIndicator) {
            mapIndicator.actionCancelled()
        }
        mapIndicator = null
    }

    function confirm() {
        visible = false
        let sliderValue = 0
        if (guidedValueSlider && guidedValueSlider.visible) {
            sliderValue = guidedValueSlider.getOutputValue()
            guidedValueSlider.visible = false
        }
        hideTrigger = false
        const ok = guidedController.executeAction(action, actionData, sliderValue, optionChecked)
        if (mapIndicator) {
            if (ok) {
                mapIndicator.actionConfirmed()
            } else {
                mapIndicator.actionCancelled()
            }
            mapIndicator = null
        }
    }

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: ScreenTools.defaultFontPixelWidth

        MOXDelayButton {
            id: confirmButton
            objectName: "guidedActionConfirmButton"
            text: control.title
            primary: true
            onActivated: control.confirm()
        }

        MOXCheckBox {
            id: optionCheckBox
            objectName: "guidedActionConfirmOption"
            text: control.optionText
            visible: control.optionText !== ""
        }

        MOXColoredImage {
            objectName: "guidedActionConfirmClose"
            Layout.preferredWidth: ScreenTools.minTouchPixels * 0.5
            Layout.preferredHeight: Layout.preferredWidth
            source: "/res/XDelete.svg"
            color: confirmPalette.textPrimary
            fillMode: Image.PreserveAspectFit
            sourceSize.height: height

            MouseArea {
                anchors.fill: parent
                anchors.margins: -ScreenTools.defaultFontPixelWidth
                onClicked: control.confirmCancelled(undefined)
            }
        }
    }
}
