import QtQuick
import "../Common"

// The GNSS antenna positions of the active aircraft. Opens in its empty state until the tool is added.
DroviEmptyPage {
    objectName: "drovi_gnssSetupView"
    title: qsTr("GNSS installation")
}
