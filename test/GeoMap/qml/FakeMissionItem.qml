import QtQuick
import QtPositioning

// The members of a visual mission item that the GeoMap's mission views read. A simple waypoint
// at an absolute altitude unless a test says otherwise.
QtObject {
    property var coordinate: QtPositioning.coordinate()
    property var entryCoordinate: coordinate
    property var exitCoordinate: coordinate
    property bool exitCoordinateSameAsEntry: true
    property real amslEntryAlt: coordinate.isValid ? coordinate.altitude : NaN
    property real amslExitAlt: amslEntryAlt
    property bool isSimpleItem: true
    property bool isTakeoffItem: false
    property bool isLandCommand: false
    property bool specifiesCoordinate: true
    property bool isStandaloneCoordinate: false
    property bool isCurrentItem: false
    property bool hasCurrentChildItem: false
    property int sequenceNumber: 0
    property int command: 16
    // Absolute (2); relative is 1, terrain 4.
    property int altitudeFrame: 2
    property QtObject altitude: QtObject { property real rawValue: 0 }
    property string geoMapVisualQML: isSimpleItem ? "GeoMapWaypointItem.qml" : ""
}
