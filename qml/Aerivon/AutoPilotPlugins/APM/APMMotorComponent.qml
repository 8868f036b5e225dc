import QtQuick
import Aerivon.AutoPilotPlugins.Common

// The ArduPilot motor test: the common one with the motors lettered A, B, ... .
MotorComponent {
    objectName: "apmMotorPage"
    userLetterMotorIndices: true
}
