import QtQuick
import QtTest
import MOX
import Aerivon
import Aerivon.Controls
import Aerivon.VehicleSetup

// The Firmware page without a vehicle: it loads, offers no port to flash and no Advanced box.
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
    }
}
