import QtQuick
import QtTest
import MOX
import Aerivon
import Aerivon.Controls
import Aerivon.VehicleSetup

// The Firmware page without a vehicle: it loads, offers no port to flash and no Advanced box; its
// status log follows its newest line and scrolls, and asks for a replug only for a board running
// its firmware; the choice dialog refuses an ArduPilot Ok on the "Choose board type" row through
// the message dialog.
Item {
    id: harness
    width: 900
    height: 700

    QtObject {
        id: globals
        property int validationErrorCount: 0
        property string navigationBlockedReason: ""
    }

    FirmwareUpgrade {
        id: firmwarePage
        anchors.fill: parent
    }

    SignalSpy {
        id: messageSpy
        target: Aerivon
        signalName: "showMessageDialogRequested"
    }

    TestCase {
        name: "FirmwareUpgradePage"
        when: windowShown

        function test_pageWithoutBoard() {
            tryVerify(() => findChild(firmwarePage, "firmwareUpgrade_flashButton") !== null, 10000)
            const flash = findChild(firmwarePage, "firmwareUpgrade_flashButton")
            verify(flash.visible)
            verify(!flash.enabled)
            verify(!findChild(firmwarePage, "firmwareUpgrade_flashingLabel").visible)
            verify(!findChild(firmwarePage, "firmwareUpgrade_cancelButton").visible)
            verify(!firmwarePage.showAdvanced)
            compare(findChild(firmwarePage, "firmwareUpgrade_portCombo").alternateText, "")
        }

        // The status log takes the controller's lines and the page's, follows the newest one
        // after many attempts and scrolls by the wheel; the advice to plug the board in again
        // comes only when the board found runs its firmware, after Flash.
        function test_statusLogFollowsAndReplugAdvice() {
            tryVerify(() => findChild(firmwarePage, "firmwareUpgrade_content") !== null, 10000)
            const content = findChild(firmwarePage, "firmwareUpgrade_content")
            const controller = content.firmwareController
            const log = findChild(firmwarePage, "firmwareUpgrade_statusLog")
            compare(controller.statusLog, log.textArea)
            const unplug = "Now unplug your device and plug it back in to enter bootloader mode."
            const count = (text) => log.textArea.getText(0, log.textArea.length).split(text).length - 1

            controller.boardNeedsReplug()
            compare(count(unplug), 0)
            content.flashStarted = true
            controller.boardNeedsReplug()
            compare(count(unplug), 1)
            content.flashStarted = false

            const flickable = findChild(log, "logArea_flickable")
            for (let attempt = 1; attempt <= 6; ++attempt) {
                for (let line = 0; line < 12; ++line) {
                    content.appendLog("Attempt " + attempt + " step " + line)
                }
                content.appendLog("<b>Upgrade cancelled</b>")
            }
            tryVerify(() => flickable.contentHeight > flickable.height
                      && Math.abs(flickable.contentY - (flickable.contentHeight - flickable.height)) < 1)
            mouseWheel(log, log.width / 2, log.height / 2, 0, 120)
            tryVerify(() => !log.following)
            verify(flickable.contentY < flickable.contentHeight - flickable.height - 1)
        }

        function test_arduPilotOkNeedsABoardType_data() {
            return [
                { tag: "board type row", names: ["Choose board type", "Cube A - 4.5.1", "Cube B - 4.5.1"], urls: ["", "https://a", "https://b"], index: 0,
                  message: "You must choose a board type." },
                { tag: "no row", names: ["Cube A - 4.5.1", "Cube B - 4.5.1"], urls: ["https://a", "https://b"], index: -1,
                  message: "You must choose a board type." },
                { tag: "row without address", names: ["Cube A - 4.5.1", "Cube B - 4.5.1"], urls: ["https://a", ""], index: 1,
                  message: "No firmware was found for the current selection." },
                { tag: "empty list", names: [], urls: [], index: -1,
                  message: "Either firmware list is still downloading, or no firmware is available for current selection." }
            ]
        }

        function test_arduPilotOkNeedsABoardType(data) {
            tryVerify(() => findChild(firmwarePage, "firmwareUpgrade_content") !== null, 10000)
            const content = findChild(firmwarePage, "firmwareUpgrade_content")
            const controller = content.firmwareController
            const dialog = content.firmwareDialogFactory.open()
            verify(dialog)
            tryVerify(() => dialog.opened, 10000)
            verify(!firmwarePage.showAdvanced)
            findChild(dialog.contentItem, "firmwareUpgrade_px4Radio").checked = false
            findChild(dialog.contentItem, "firmwareUpgrade_apmRadio").checked = true
            controller.apmFirmwareNames = data.names
            controller.apmFirmwareUrls = data.urls
            findChild(dialog.contentItem, "firmwareUpgrade_apmNamesCombo").currentIndex = data.index
            messageSpy.clear()
            dialog._accept()
            compare(messageSpy.count, 1)
            compare(messageSpy.signalArguments[0][1], "Firmware Setup")
            compare(messageSpy.signalArguments[0][2], data.message)
            verify(dialog.visible)
            dialog.close()
            tryVerify(() => !dialog.visible, 10000)
        }
    }
}
