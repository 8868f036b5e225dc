import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The shared editor of the landing patterns: until the landing point is set, how to set it;
// then the final approach, the landing point, the altitude frame and the camera stops.
ColumnLayout {
    id: root

    required property var missionItem
    // The fixed-wing pattern chooses between landing distance and glide slope.
    property bool fixedWing: false
    property var notes: []
    property string dragHint: ""

    readonly property var _vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null

    spacing: ScreenTools.defaultFontPixelHeight / 4

    MOXLabel {
        Layout.fillWidth: true
        visible: !root.missionItem.landingCoordSet
        text: qsTr("Click in map to set landing point.")
        wrapMode: Text.WordWrap
    }
    MOXButton {
        objectName: "landingEditor_setHere"
        visible: !root.missionItem.landingCoordSet
        text: root._vehicle ? qsTr("Set to vehicle location") : qsTr("Set to map centre")
        onClicked: {
            root.missionItem.landingCoordinate = root._vehicle ? root._vehicle.coordinate : Aerivon.flightMapPosition
            root.missionItem.setLandingHeadingToTakeoffHeading()
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        visible: root.missionItem.landingCoordSet && root.missionItem.wizardMode
        MOXLabel { Layout.fillWidth: true; text: root.dragHint; wrapMode: Text.WordWrap }
        FactCheckBox { text: qsTr("Loiter clockwise"); fact: root.missionItem.loiterClockwise }
        MOXButton { text: qsTr("Done"); onClicked: root.missionItem.wizardMode = false }
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: root.missionItem.landingCoordSet && !root.missionItem.wizardMode
        SectionHeader { Layout.fillWidth: true; text: qsTr("Final approach") }
        FactCheckBox { text: qsTr("Use loiter to altitude"); fact: root.missionItem.useLoiterToAlt }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            MOXLabel { text: qsTr("Altitude") }
            FactTextField { objectName: "landingEditor_approachAltitude"; Layout.fillWidth: true; fact: root.missionItem.finalApproachAltitude }
            FactCheckBox { text: qsTr("Flight Speed"); fact: root.missionItem.useDoChangeSpeed }
            FactTextField { Layout.fillWidth: true; enabled: root.missionItem.useDoChangeSpeed.rawValue; fact: root.missionItem.finalApproachSpeed }
            MOXLabel { text: qsTr("Radius"); visible: root.missionItem.useLoiterToAlt.rawValue }
            FactTextField { Layout.fillWidth: true; visible: root.missionItem.useLoiterToAlt.rawValue; fact: root.missionItem.loiterRadius }
        }
        FactCheckBox { text: qsTr("Loiter clockwise"); visible: root.missionItem.useLoiterToAlt.rawValue; fact: root.missionItem.loiterClockwise }
        MOXButton {
            text: qsTr("Set to vehicle heading")
            visible: root._vehicle !== null && root._vehicle.heading !== undefined
            onClicked: root.missionItem.landingHeading.rawValue = root._vehicle.heading.rawValue
        }

        SectionHeader { Layout.fillWidth: true; text: qsTr("Landing point") }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            MOXLabel { text: qsTr("Heading") }
            FactTextField { Layout.fillWidth: true; fact: root.missionItem.landingHeading }
            MOXLabel { text: qsTr("Altitude") }
            FactTextField { Layout.fillWidth: true; fact: root.missionItem.landingAltitude }
            MOXRadioButton {
                visible: root.fixedWing
                text: qsTr("Landing Dist")
                checked: root.fixedWing && root.missionItem.valueSetIsDistance.rawValue
                onClicked: root.missionItem.valueSetIsDistance.rawValue = true
            }
            MOXLabel { visible: !root.fixedWing; text: qsTr("Landing Dist") }
            FactTextField {
                objectName: "landingEditor_distance"
                Layout.fillWidth: true
                enabled: !root.fixedWing || root.missionItem.valueSetIsDistance.rawValue
                fact: root.missionItem.landingDistance
            }
            MOXRadioButton {
                visible: root.fixedWing
                text: qsTr("Glide Slope")
                checked: root.fixedWing && !root.missionItem.valueSetIsDistance.rawValue
                onClicked: root.missionItem.valueSetIsDistance.rawValue = false
            }
            FactTextField {
                visible: root.fixedWing
                Layout.fillWidth: true
                enabled: root.fixedWing && !root.missionItem.valueSetIsDistance.rawValue
                fact: root.fixedWing ? root.missionItem.glideSlope : null
            }
        }
        MOXCheckBox {
            text: qsTr("Altitudes relative to launch")
            checked: root.missionItem.altitudesAreRelative
            onClicked: root.missionItem.altitudesAreRelative = checked
        }
        SectionHeader { Layout.fillWidth: true; text: qsTr("Camera") }
        FactCheckBox { text: qsTr("Stop taking photos"); fact: root.missionItem.stopTakingPhotos }
        FactCheckBox { text: qsTr("Stop taking video"); fact: root.missionItem.stopTakingVideo }
        MOXLayoutRepeater {
            model: root.notes
            MOXLabel {
                required property string modelData
                Layout.fillWidth: true
                text: modelData
                wrapMode: Text.WordWrap
                font.pointSize: ScreenTools.smallFontPointSize
            }
        }
    }
}
