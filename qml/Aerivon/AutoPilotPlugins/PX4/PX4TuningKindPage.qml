import QtQuick
import "PX4TuningTables.js" as Tables

// The tuning tabs of one vehicle kind ("Copter", "Plane", "Spacecraft").
PX4TuningComponent {
    required property string kind
    model: Tables.tabList(kind)
}
