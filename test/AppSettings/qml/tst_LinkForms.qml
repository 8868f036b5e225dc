import QtQuick
import QtTest
import Aerivon
import Aerivon.AppSettings

// The link editor's type forms on their own: the serial form's port and baud-rate lists, and the
// UDP form's refusal of malformed addresses.
Item {
    id: harness
    width: 900
    height: 700

    QtObject {
        id: globals
        property int validationErrorCount: 0
        property string navigationBlockedReason: ""
    }

    Component { id: serialForm; SerialSettings {} }
    Component { id: udpForm; UdpSettings {} }

    TestCase {
        name: "LinkForms"
        when: windowShown

        property var configs: []

        function init() {
            failOnWarning(/.*/)
        }

        function cleanup() {
            for (const config of configs) {
                Aerivon.linkManager.cancelConfigurationEditing(config)
            }
            configs = []
        }

        function newConfig(type) {
            const config = Aerivon.linkManager.createConfiguration(type, "form test")
            verify(config)
            configs.push(config)
            return config
        }

        function test_serialCustomBaudAndMissingPort() {
            const config = newConfig(0)
            config.baud = 12345
            config.portName = "/dev/ttyGONE"
            const form = createTemporaryObject(serialForm, harness, { subEditConfig: config })
            verify(form)
            const baud = findChild(form, "serialBaudCombo")
            compare(baud.currentIndex, form._customIndex)
            compare(findChild(form, "serialCustomBaud").text, "12345")
            verify(findChild(form, "serialCustomBaud").visible)
            // A stored port that is not present stays selectable under its own name.
            const port = findChild(form, "serialPortCombo")
            compare(port.currentText, "/dev/ttyGONE")
            compare(config.portName, "/dev/ttyGONE")
            // A listed rate is written at once; a custom one when saved.
            const listed = form._baudRates.indexOf("57600")
            verify(listed >= 0)
            baud.currentIndex = listed
            baud.activated(listed)
            compare(config.baud, 57600)
            baud.currentIndex = form._customIndex
            findChild(form, "serialCustomBaud").text = "250000"
            form.saveSettings()
            compare(config.baud, 250000)
        }

        function test_serialWithoutPortsShowsNoneAvailable() {
            if (Aerivon.linkManager.serialPorts.length > 0) {
                skip("this machine has serial ports")
            }
            const config = newConfig(0)
            const form = createTemporaryObject(serialForm, harness, { subEditConfig: config })
            const port = findChild(form, "serialPortCombo")
            compare(port.currentText, "None Available")
            verify(!port.enabled)
            compare(config.portName, "")
        }

        function test_udpFormWritesPortAndRefusesMalformedAddresses() {
            const config = newConfig(1)
            const form = createTemporaryObject(udpForm, harness, { subEditConfig: config })
            verify(form.setPortText("14560"))
            compare(config.localPort, 14560)
            verify(!form.setPortText("70000"))
            compare(config.localPort, 14560)
            compare(form.validationError(), "Port must be a number from 1 to 65535")
            verify(form.setPortText("14561"))
            compare(form.validationError(), "")
            verify(!form.addServer("192.168.1.300:14550"))
            verify(findChild(form, "udp_addressError").visible)
            verify(form.addServer("vehicle.local:14550"))
            compare(config.hostList, ["vehicle.local:14550"])
        }
    }
}
