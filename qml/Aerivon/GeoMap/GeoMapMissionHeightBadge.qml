import QtQuick
import Aerivon.Controls
import Aerivon.GeoMap

// A height value as white bold text hanging below a point on the drawn terrain, centred on it.
// The text is only a value: the badge stands on the ground even when the height belongs to a
// point in the air, and it looks the same in 2D and 3D.
GeoMapItem {
    id: root

    property alias text: label.text

    objectName: "geoMapMissionHeightBadge"
    altitudeMode: GeoMapItem.ClampToGround
    anchorPoint: Qt.point(width / 2, 0)
    width: label.implicitWidth
    height: label.implicitHeight

    MOXLabel {
        id: label
        color: "white"
        font.bold: true
    }
}
