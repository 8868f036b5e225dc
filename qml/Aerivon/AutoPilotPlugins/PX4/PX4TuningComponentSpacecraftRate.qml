import QtQuick

// The rate controller tab of the spacecraft PID tuning page.
PX4TuningTabPage {
    tabName: "SpacecraftRate"
}
