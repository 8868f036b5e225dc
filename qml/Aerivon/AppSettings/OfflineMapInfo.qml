import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// One offline tile set in the list: name, download status with tile count, a completion dot and
// an Edit button.
RowLayout {
    id: row

    property var tileSet: null
    readonly property string statusText: tileSet ? tileSet.downloadStatus + (tileSet.totalTileCount > 0 ? " (" + tileSet.totalTileCountStr + " " + qsTr("tiles") + ")" : "") : ""

    signal clicked()

    objectName: "offlineMapInfo"
    spacing: ScreenTools.defaultFontPixelWidth

    MOXLabel { Layout.fillWidth: true; text: row.tileSet ? row.tileSet.name : "" }
    MOXLabel { objectName: "offlineMapInfo_status"; text: row.statusText }
    Rectangle {
        width: ScreenTools.defaultFontPixelHeight / 2
        height: width
        radius: width / 2
        visible: row.statusText !== ""
        color: row.tileSet && row.tileSet.complete ? "#31f55b" : "#fc5656"
    }
    MOXButton { objectName: "offlineMapInfo_edit"; text: qsTr("Edit"); onClicked: row.clicked() }
}
