import QtQuick
import "PX4TuningTables.js" as Tables

// All controller tabs of the spacecraft PID tuning page.
PX4TuningComponent {
    model: Tables.tabList("Spacecraft")
}
