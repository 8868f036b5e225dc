import QtQuick
import "../Common"

// The attitude of every connected aircraft. Opens in its empty state until the tool is added.
DroviEmptyPage {
    objectName: "drovi_attitudeView"
    title: qsTr("reruzaraz All attitudes")
}
