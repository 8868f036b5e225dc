import QtQuick
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// Where the camera took a picture: the camera trigger icon centred on the coordinate.
MapQuickItem {
    id: root

    anchorPoint: Qt.point(icon.width / 2, icon.height / 2)
    z: Aerivon.zOrderTopMost

    sourceItem: CameraTriggerIcon {
        id: icon
    }
}
