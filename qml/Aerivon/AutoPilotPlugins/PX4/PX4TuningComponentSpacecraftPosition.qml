import QtQuick

// The position controller tab of the spacecraft PID tuning page.
PX4TuningTabPage {
    tabName: "SpacecraftPosition"
}
