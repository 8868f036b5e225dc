import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls
import "StartingShapeArea.js" as StartingShapeArea

// The editor of a structure scan: until the structure is drawn only the help and a button that
// draws a starting outline; then the scan's values with its statistics, and the camera.
ColumnLayout {
    id: root

    required property var missionItem

    property int _tab: 0
    readonly property bool _ready: missionItem.structurePolygon.isValid && !missionItem.wizardMode

    spacing: ScreenTools.defaultFontPixelHeight / 4

    MOXLabel {
        Layout.fillWidth: true
        visible: !root._ready
        text: qsTr("Use the Polygon Tools to create the polygon which outlines the structure.")
        wrapMode: Text.WordWrap
    }
    MOXButton {
        objectName: "structureScanEditor_basicArea"
        visible: !root._ready
        text: qsTr("Basic")
        onClicked: {
            // A 40 m square (smaller when the area is) in the middle of the part of the map left
            // visible.
            const area = StartingShapeArea.of(root)
            const center = area ? area.center : Aerivon.flightMapPosition
            const half = area ? Math.min(20, area.halfWidth, area.halfHeight) : 20
            var path = []
            for (var azimuth of [315, 45, 135, 225]) {
                path.push(center.atDistanceAndAzimuth(half * Math.SQRT2, azimuth))
            }
            root.missionItem.structurePolygon.appendVertices(path)
        }
    }
    MOXLabel {
        objectName: "structureScanEditor_patternError"
        Layout.fillWidth: true
        visible: root.missionItem.patternError !== ""
        text: root.missionItem.patternError
        wrapMode: Text.WordWrap
        color: Aerivon.globalPalette.warningText
    }

    RowLayout {
        visible: root._ready
        MOXButton { small: true; text: qsTr("Grid"); checkable: true; checked: root._tab === 0; onClicked: root._tab = 0 }
        MOXButton { small: true; text: qsTr("Camera"); checkable: true; checked: root._tab === 1; onClicked: root._tab = 1 }
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: root._ready && root._tab === 0
        MOXLabel {
            Layout.fillWidth: true
            text: qsTr("Note: Polygon respresents structure surface not vehicle flight path.")
            wrapMode: Text.WordWrap
            font.pointSize: ScreenTools.smallFontPointSize
        }
        MOXLabel {
            Layout.fillWidth: true
            readonly property real _minInterval: root.missionItem.cameraCalc.minTriggerInterval.rawValue
            visible: _minInterval > 0 && _minInterval > root.missionItem.timeBetweenShots
            text: qsTr("WARNING: Photo interval is below minimum interval (%1 secs) supported by camera.").arg(_minInterval.toFixed(1))
            wrapMode: Text.WordWrap
            color: Aerivon.globalPalette.warningText
        }
        CameraCalcEditor {
            Layout.fillWidth: true
            cameraCalc: root.missionItem.cameraCalc
            frontalDistanceLabel: qsTr("Layer Height")
            sideDistanceLabel: qsTr("Trigger Distance")
        }
        SectionHeader { Layout.fillWidth: true; text: qsTr("Scan") }
        RowLayout {
            MOXRadioButton {
                text: qsTr("Start Scan From Bottom")
                checked: !root.missionItem.startFromTop.rawValue
                onClicked: root.missionItem.startFromTop.rawValue = false
            }
            MOXRadioButton {
                text: qsTr("Start Scan From Top")
                checked: root.missionItem.startFromTop.rawValue
                onClicked: root.missionItem.startFromTop.rawValue = true
            }
        }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            MOXLabel { text: qsTr("Structure Height") }
            FactTextField { objectName: "structureScanEditor_height"; Layout.fillWidth: true; fact: root.missionItem.structureHeight }
            MOXLabel { text: qsTr("Scan Bottom Alt") }
            FactTextField { Layout.fillWidth: true; fact: root.missionItem.scanBottomAlt }
            MOXLabel { text: qsTr("Entrance/Exit Alt") }
            FactTextField { Layout.fillWidth: true; fact: root.missionItem.entranceAlt }
            MOXLabel { text: qsTr("Gimbal Pitch"); visible: root.missionItem.cameraCalc.isManualCamera }
            FactTextField { Layout.fillWidth: true; visible: root.missionItem.cameraCalc.isManualCamera; fact: root.missionItem.gimbalPitch }
        }
        MOXButton { text: qsTr("Rotate entry point"); onClicked: root.missionItem.rotateEntryPoint() }
        SectionHeader { Layout.fillWidth: true; text: qsTr("Statistics") }
        GridLayout {
            columns: 2
            MOXLabel { text: qsTr("Layers") }
            MOXLabel { objectName: "structureScanEditor_layers"; text: root.missionItem.layers.valueString }
            MOXLabel { text: qsTr("Layer Height") }
            MOXLabel { text: root.missionItem.cameraCalc.adjustedFootprintFrontal.valueString + " m" }
            MOXLabel { text: qsTr("Top Layer Alt") }
            MOXLabel { text: root.missionItem.topFlightAlt.toFixed(1) + " m" }
            MOXLabel { text: qsTr("Bottom Layer Alt") }
            MOXLabel { text: root.missionItem.bottomFlightAlt.toFixed(1) + " m" }
            MOXLabel { text: qsTr("Photo Count") }
            MOXLabel { text: root.missionItem.cameraShots }
            MOXLabel { text: qsTr("Photo Interval") }
            MOXLabel { text: root.missionItem.timeBetweenShots.toFixed(1) + " " + qsTr("secs") }
            MOXLabel { text: qsTr("Trigger Distance") }
            MOXLabel { text: root.missionItem.cameraCalc.adjustedFootprintSide.valueString + " m" }
        }
    }
    CameraCalcEditor {
        Layout.fillWidth: true
        visible: root._ready && root._tab === 1
        cameraCalc: root.missionItem.cameraCalc
        frontalDistanceLabel: qsTr("Layer Height")
        sideDistanceLabel: qsTr("Trigger Distance")
    }
}
