import QtQuick
import MOX
import "PX4TuningTables.js" as Tables

// All controller tabs of the plane PID tuning page; the total energy controller's tab only when
// the vehicle has one of its gains.
PX4TuningComponent {
    model: Tables.tabList("Plane", function(name) { return parameters.parameterExists(-1, name) })

    FactPanelController { id: parameters }
}
