import QtQuick

// The velocity controller tab of the copter PID tuning page.
PX4TuningTabPage {
    tabName: "CopterVelocity"
}
