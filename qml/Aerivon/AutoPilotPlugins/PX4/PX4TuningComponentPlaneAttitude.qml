import QtQuick

// The attitude controller tab of the plane PID tuning page.
PX4TuningTabPage {
    tabName: "PlaneAttitude"
}
