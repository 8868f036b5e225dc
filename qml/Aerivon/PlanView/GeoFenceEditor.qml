import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The geofence of the plan: add inclusion polygons and circles over the visible map, switch a
// shape between inclusion and exclusion, choose the one shape edited on the map, set a
// circle's radius, delete shapes, and set or remove the breach return point.
ColumnLayout {
    id: root

    required property var geoFenceController
    /// Returns [topLeft, bottomRight] of the visible map, and the map centre.
    required property var mapCorners
    required property var mapCenter

    spacing: ScreenTools.defaultFontPixelHeight / 2

    MOXLabel {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: root.geoFenceController.supported
              ? qsTr("GeoFencing allows you to set a virtual fence around the area you want to fly in.")
              : qsTr("This vehicle does not support GeoFence.")
    }

    RowLayout {
        visible: root.geoFenceController.supported
        MOXButton {
            objectName: "geoFenceEditor_addPolygon"
            text: qsTr("+ Polygon")
            onClicked: { var c = root.mapCorners(); root.geoFenceController.addInclusionPolygon(c[0], c[1]) }
        }
        MOXButton {
            objectName: "geoFenceEditor_addCircle"
            text: qsTr("+ Circle")
            onClicked: { var c = root.mapCorners(); root.geoFenceController.addInclusionCircle(c[0], c[1]) }
        }
    }

    SectionHeader { Layout.fillWidth: true; text: qsTr("Polygon Fences") }
    MOXLabel { visible: root.geoFenceController.polygons.count === 0; text: qsTr("None") }
    MOXLayoutRepeater {
        model: root.geoFenceController.polygons
        RowLayout {
            required property var object
            required property int index
            Layout.fillWidth: true
            MOXLabel { Layout.fillWidth: true; text: qsTr("Polygon %1").arg(index + 1) }
            MOXCheckBox {
                objectName: "geoFenceEditor_polygonInclusion"
                text: qsTr("Inclusion")
                checked: object.inclusion
                onClicked: object.inclusion = checked
            }
            MOXButton {
                objectName: "geoFenceEditor_polygonEdit"
                text: qsTr("Edit")
                small: true
                checkable: true
                checked: object.interactive
                onClicked: { root.geoFenceController.clearAllInteractive(); object.interactive = true }
            }
            MOXButton {
                objectName: "geoFenceEditor_polygonDelete"
                text: qsTr("Del")
                small: true
                onClicked: root.geoFenceController.deletePolygon(index)
            }
        }
    }

    SectionHeader { Layout.fillWidth: true; text: qsTr("Circular Fences") }
    MOXLabel { visible: root.geoFenceController.circles.count === 0; text: qsTr("None") }
    MOXLayoutRepeater {
        model: root.geoFenceController.circles
        RowLayout {
            required property var object
            required property int index
            Layout.fillWidth: true
            MOXLabel { text: qsTr("Circle %1").arg(index + 1) }
            MOXCheckBox {
                objectName: "geoFenceEditor_circleInclusion"
                text: qsTr("Inclusion")
                checked: object.inclusion
                onClicked: object.inclusion = checked
            }
            FactTextField {
                objectName: "geoFenceEditor_circleRadius"
                Layout.fillWidth: true
                fact: object.radius
            }
            MOXButton {
                text: qsTr("Edit")
                small: true
                checkable: true
                checked: object.interactive
                onClicked: { root.geoFenceController.clearAllInteractive(); object.interactive = true }
            }
            MOXButton {
                objectName: "geoFenceEditor_circleDelete"
                text: qsTr("Del")
                small: true
                onClicked: root.geoFenceController.deleteCircle(index)
            }
        }
    }

    SectionHeader { Layout.fillWidth: true; text: qsTr("Breach Return Point") }
    MOXButton {
        objectName: "geoFenceEditor_breachReturn"
        text: root.geoFenceController.breachReturnPoint.isValid ? qsTr("Remove Breach Return Point") : qsTr("Add Breach Return Point")
        onClicked: {
            if (root.geoFenceController.breachReturnPoint.isValid) {
                root.geoFenceController.breachReturnPoint = QtPositioning.coordinate()
            } else {
                var centre = root.mapCenter()
                root.geoFenceController.breachReturnPoint = QtPositioning.coordinate(centre.latitude, centre.longitude,
                                                                                     Aerivon.settingsManager.appSettings.defaultMissionItemAltitude.rawValue)
            }
        }
    }
    RowLayout {
        visible: root.geoFenceController.breachReturnPoint.isValid
        MOXLabel { text: qsTr("Altitude") }
        MOXTextField {
            objectName: "geoFenceEditor_breachReturnAltitude"
            Layout.fillWidth: true
            text: root.geoFenceController.breachReturnPoint.isValid ? root.geoFenceController.breachReturnPoint.altitude.toFixed(1) : ""
            onEditingFinished: {
                var altitude = parseFloat(text)
                if (!isNaN(altitude)) {
                    var p = root.geoFenceController.breachReturnPoint
                    root.geoFenceController.breachReturnPoint = QtPositioning.coordinate(p.latitude, p.longitude, altitude)
                }
            }
        }
    }
}
