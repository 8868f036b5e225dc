import QtQuick
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// Other air traffic (ADS-B) on a map: an aircraft turned to its heading, in the alert colours
// while it is a collision threat, with its altitude and call sign below it.
MapQuickItem {
    id: root

    property var map: null
    property real altitude: NaN
    property string callsign: ""
    property real heading: NaN
    property real size: ScreenTools.defaultFontPixelHeight * 3
    property bool alert: false

    readonly property bool _coordinateKnown: coordinate.isValid && isFinite(coordinate.latitude) && isFinite(coordinate.longitude)
    readonly property var _units: Aerivon.unitsConversion

    function _altitudeText() {
        if (!isFinite(altitude)) {
            return ""
        }
        const converted = _units ? _units.metersToAppSettingsVerticalDistanceUnits(altitude) : altitude
        const unit = _units ? _units.appSettingsVerticalDistanceUnitsString : "m"
        return Number(converted).toFixed(0) + " " + unit + "\n" + callsign
    }

    visible: _coordinateKnown
    anchorPoint: Qt.point(aircraft.width / 2, aircraft.height / 2)
    z: Aerivon.zOrderVehicles

    sourceItem: Item {
        id: aircraft
        width: root.size
        height: root.size

        Image {
            objectName: "adsbAircraftImage"
            anchors.fill: parent
            source: root.alert ? "/qmlimages/AlertAircraft.svg" : "/qmlimages/AwarenessAircraft.svg"
            sourceSize.width: width
            sourceSize.height: height
            fillMode: Image.PreserveAspectFit
            mipmap: true
            rotation: (isFinite(root.heading) ? root.heading : 0) - (root.map ? root.map.bearing : 0)
        }

        MOXLabel {
            objectName: "adsbAltitudeLabel"
            anchors.top: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            visible: isFinite(root.altitude)
            text: root._altitudeText()
            color: "white"
            style: Text.Outline
            styleColor: "black"
            font.pointSize: ScreenTools.smallFontPointSize
        }
    }
}
