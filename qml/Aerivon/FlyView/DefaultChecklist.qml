import QtQuick
import MOX
import Aerivon.Controls

// The pre-flight checklist of a vehicle of no more specific type.
PreFlightCheckModel {
    PreFlightCheckGroup {
        objectName: "checklistGroupInitial"
        name: qsTr("Generic Initial checks")

        PreFlightCheckButton {
            name: qsTr("Hardware")
            manualText: qsTr("Props mounted? Wings secured? Tail secured?")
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
            name: qsTr("Actuators")
            manualText: qsTr("Move all control surfaces. Did they work properly?")
        }
        PreFlightCheckButton {
            name: qsTr("Motors")
            manualText: qsTr("Propellers free? Then throttle up gently. Working properly?")
        }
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
            manualText: qsTr("OK for your platform? Launching into the wind?")
        }
        PreFlightCheckButton {
            name: qsTr("Flight area")
            manualText: qsTr("Launch area and path free of obstacles/people?")
        }
    }
}
