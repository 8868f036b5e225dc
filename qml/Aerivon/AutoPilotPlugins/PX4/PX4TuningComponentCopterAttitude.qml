import QtQuick

// The attitude controller tab of the copter PID tuning page.
PX4TuningTabPage {
    tabName: "CopterAttitude"
}
