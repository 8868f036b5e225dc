import QtQuick
import MOX
import Aerivon.Controls

// The plan view's frame. Mission, geofence and rally editing are added by the plan view module's
// own work; until then the view keeps the interface the main window relies on.
Item {
    id: planView

    property var _planMasterController: null

    ViewPlaceholder {
        anchors.fill: parent
        viewTitle: qsTr("Plan")
        iconSource: "/qmlimages/Plan.svg"
        hint: qsTr("Missions, geofences and rally points are planned here.")
    }
}
