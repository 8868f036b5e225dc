import QtQuick

// The total energy controller (altitude and airspeed) tab of the plane PID tuning page.
PX4TuningTabPage {
    tabName: "PlaneTECS"
}
