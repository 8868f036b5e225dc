import QtQuick
import QtQuick3D

import MOX
import Aerivon.Viewer3D

// One vehicle in the 3D view: a stand-in until the vehicle model and mission markers land. It
// offers what the view uses: the waypoint cone model with its instance table.
Node {
    id: root

    property var _backendQml: null
    property var _camera: null
    property var _vehicle: null
    property var _planMasterController: null

    readonly property alias waypointConeModel: waypointCones
    readonly property alias waypointInstancing: waypointTable

    Model {
        id: waypointCones
        source: "#Cone"
        pickable: true
        instancing: Viewer3DInstancing { id: waypointTable }
        materials: PrincipledMaterial { baseColor: "white" }
    }
}
