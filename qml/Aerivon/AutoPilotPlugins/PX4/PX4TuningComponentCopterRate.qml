import QtQuick

// The rate controller tab of the copter PID tuning page.
PX4TuningTabPage {
    tabName: "CopterRate"
}
