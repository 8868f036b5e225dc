import QtQuick
import "PX4TuningTables.js" as Tables

// All controller tabs of the copter PID tuning page.
PX4TuningComponent {
    model: Tables.tabList("Copter")
}
