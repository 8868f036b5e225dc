import QtQuick
import "../Common"

// Simulated aircraft on this computer. Opens in its empty state until the tool is added.
DroviEmptyPage {
    objectName: "drovi_sitlView"
    title: qsTr("SITL simulation")
}
