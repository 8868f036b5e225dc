import QtQuick
import QtPositioning

// The members of a landing pattern item that the GeoMap landing visuals read, with the pattern's
// geometry: the slope start lies landingDistance metres before the touchdown point against the
// landing heading, and the loiter centre loiterRadius metres to the side of it.
QtObject {
    id: item

    property var landingCoordinate: QtPositioning.coordinate(47.0, 8.0)
    property real landingHeading: 210
    property real landingDistance: 300
    property bool landingCoordSet: true
    property bool loiterClockwise: true
    property real homeAltitude: 0
    property int sequenceNumber: 5
    property int lastSequenceNumber: 7
    property bool isCurrentItem: false
    property bool terrainCollision: false

    property QtObject useLoiterToAlt: QtObject { property var rawValue: false }
    property QtObject loiterRadius: QtObject { property var rawValue: 75 }
    property QtObject finalApproachAltitude: QtObject { property var rawValue: 40; property var value: rawValue; property string units: "m" }
    property QtObject landingAltitude: QtObject { property var rawValue: 0; property var value: rawValue; property string units: "m" }

    readonly property var slopeStartCoordinate: landingCoordinate.atDistanceAndAzimuth(landingDistance, landingHeading + 180)
    readonly property var finalApproachCoordinate: useLoiterToAlt.rawValue
        ? slopeStartCoordinate.atDistanceAndAzimuth(loiterRadius.rawValue, landingHeading + (loiterClockwise ? 90 : -90))
        : slopeStartCoordinate
    readonly property real amslEntryAlt: Number(finalApproachAltitude.rawValue) + homeAltitude
    readonly property real amslExitAlt: Number(landingAltitude.rawValue) + homeAltitude
}
