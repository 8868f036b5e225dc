import QtQuick
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// Where the camera took a picture: the camera trigger icon centred on the coordinate.
MapQuickItem {
    id: root

    anchorPoint: Qt.point(icon.width / 2, icon.height / 2)
    z: Aerivon.zOrderTopMost

    sourceItem: Image {
        id: icon
        source: "/qmlimages/CameraTrigger.svg"
        width: ScreenTools.defaultFontPixelHeight
        height: width
        sourceSize.width: width
        sourceSize.height: height
        mipmap: true
    }
}
