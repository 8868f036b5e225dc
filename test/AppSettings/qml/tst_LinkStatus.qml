import QtQuick
import QtTest
import Aerivon
import Aerivon.Controls
import Aerivon.AppSettings

// The link status panel of the telemetry page: counts of the active vehicle, "--" for what the
// vehicle does not report, "Not Connected" without a vehicle.
Item {
    id: harness
    width: 800
    height: 400

    QtObject {
        id: countingVehicle
        property var mavlinkSentCount: 120
        property var mavlinkReceivedCount: 480
        property var mavlinkLossCount: 3
        property var mavlinkLossPercent: 0.62
    }

    QtObject {
        id: silentVehicle
        property var mavlinkLossPercent: undefined
    }

    MavlinkLinkStatus {
        id: panel
        width: 600
        vehicle: null
    }

    TestCase {
        name: "LinkStatus"
        when: windowShown

        function _texts() {
            return ["linkStatus_sent", "linkStatus_received", "linkStatus_loss", "linkStatus_lossRate", "linkStatus_signing"]
                .map(function(name) { return findChild(panel, name).text })
        }

        function test_values_data() {
            return [
                { tag: "no vehicle", vehicle: null,
                  expected: ["Not Connected", "Not Connected", "Not Connected", "Not Connected", "Not Connected"] },
                { tag: "counting vehicle", vehicle: countingVehicle, expected: ["120", "480", "3", "1%", "--"] },
                { tag: "vehicle without counts", vehicle: silentVehicle, expected: ["--", "--", "--", "--", "--"] },
            ]
        }

        function test_values(data) {
            panel.vehicle = data.vehicle
            compare(_texts(), data.expected)
        }
    }
}
