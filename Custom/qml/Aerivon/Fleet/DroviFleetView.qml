import QtQuick
import "../Common"

// The fleet of connected aircraft: selection, missions and formation preview. Opens in its empty state until the tool is added.
DroviEmptyPage {
    objectName: "drovi_fleetView"
    title: qsTr("reruzaraz Fleet missions")
}
