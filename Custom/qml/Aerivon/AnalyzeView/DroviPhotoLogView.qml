import QtQuick
import "../Common"

// The camera positions of a flight log as a CSV file. Opens in its empty state until the tool is added.
DroviEmptyPage {
    objectName: "drovi_photoLogView"
    title: qsTr("Export photo positions")
}
