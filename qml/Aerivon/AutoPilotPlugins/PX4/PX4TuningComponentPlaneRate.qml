import QtQuick

// The rate controller tab of the plane PID tuning page.
PX4TuningTabPage {
    tabName: "PlaneRate"
}
