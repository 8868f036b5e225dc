import QtQuick

// The velocity controller tab of the spacecraft PID tuning page.
PX4TuningTabPage {
    tabName: "SpacecraftVelocity"
}
