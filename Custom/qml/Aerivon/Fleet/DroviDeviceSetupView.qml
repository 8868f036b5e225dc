import QtQuick
import "../Common"

// The device presets of the active aircraft. Opens in its empty state until the tool is added.
DroviEmptyPage {
    objectName: "drovi_deviceSetupView"
    title: qsTr("Device interfaces")
}
