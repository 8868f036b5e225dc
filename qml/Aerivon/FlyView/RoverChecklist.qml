import QtQuick
import MOX
import Aerivon.Controls

// The pre-flight checklist of a rover or boat.
PreFlightCheckModel {
    PreFlightCheckGroup {
        objectName: "checklistGroupInitial"
        name: qsTr("Rover Initial Checks")

        PreFlightCheckButton {
            name: qsTr("Hardware")
            manualText: qsTr("Battery mounted and secured?")
        }
        PreFlightBatteryCheck { failurePercent: 40 }
        PreFlightSensorsHealthCheck {}
        PreFlightGPSCheck { failureSatCount: 9; allowOverrideSatCount: true }
        PreFlightRCCheck {}
    }

    PreFlightCheckGroup {
        objectName: "checklistGroupArm"
        name: qsTr("Please arm the vehicle here")

        PreFlightCheckButton {
            name: qsTr("Mission")
            manualText: qsTr("Please confirm mission is valid (waypoints valid, no terrain collision).")
        }
        PreFlightSoundCheck {}
    }

    PreFlightCheckGroup {
        objectName: "checklistGroupLaunch"
        name: qsTr("Last preparations before launch")

        PreFlightCheckButton {
            name: qsTr("Payload")
            manualText: qsTr("Configured and started? Payload lid closed?")
        }
        PreFlightCheckButton {
            name: qsTr("Wind & weather")
            manualText: qsTr("OK for your platform?")
        }
        PreFlightCheckButton {
            name: qsTr("Mission area")
            manualText: qsTr("Mission area and path free of obstacles/people?")
        }
    }
}
