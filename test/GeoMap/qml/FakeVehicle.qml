import QtQuick
import QtPositioning

// The members of a vehicle that the GeoMap's vehicle marker and trail read.
QtObject {
    property var coordinate: QtPositioning.coordinate()
    // A vehicle announces its position as shown with this signal.
    signal displayedCoordinateChanged()
    onCoordinateChanged: displayedCoordinateChanged()
    property var homePosition: QtPositioning.coordinate()
    property QtObject heading: QtObject { property real rawValue: 0 }
    property QtObject roll: QtObject { property real rawValue: 0 }
    property QtObject pitch: QtObject { property real rawValue: 0 }
    property string vehicleImageOpaque: ""
    property QtObject trajectoryPoints: QtObject {
        property var points: []
        function list() { return points }
        signal pointAdded(var coordinate)
        signal updateLastPoint(var coordinate)
        signal pointsCleared()
    }
}
