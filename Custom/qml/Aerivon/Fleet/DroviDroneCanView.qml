import QtQuick
import "../Common"

// The DroneCAN modules behind the active aircraft. Opens in its empty state until the tool is added.
DroviEmptyPage {
    objectName: "drovi_droneCanView"
    title: qsTr("DroneCAN modules")
}
