import QtQuick
import "../Common"

// The Mesh radio network and its aircraft bindings. Opens in its empty state until the tool is added.
DroviEmptyPage {
    objectName: "drovi_meshView"
    title: qsTr("reruzaraz Mesh topology")
}
