import QtQuick

// The attitude controller tab of the spacecraft PID tuning page.
PX4TuningTabPage {
    tabName: "SpacecraftAttitude"
}
