import QtQuick

// The position controller tab of the copter PID tuning page.
PX4TuningTabPage {
    tabName: "CopterPosition"
}
