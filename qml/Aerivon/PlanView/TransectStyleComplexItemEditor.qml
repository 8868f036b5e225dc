import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls
import "StartingShapeArea.js" as StartingShapeArea

// The shared editor of the transect patterns (survey and corridor scan): while the area is not
// drawn only the help and a button that draws a starting area; then the tabs Grid (the
// pattern's own values, the camera grid, entry point and statistics), Camera, Terrain and
// Presets.
ColumnLayout {
    id: root

    required property var missionItem
    // The pattern's own values on the grid tab.
    property Component transectValues: null
    // Help shown until the area is drawn.
    property string areaHelp: ""
    // Draws a starting area in the part of the map left visible: `area` holds its centre and
    // half width and half height in metres.
    signal basicAreaRequested(var area)

    property int _tab: Aerivon.settingsManager && Aerivon.settingsManager.planViewSettings
                       && Aerivon.settingsManager.planViewSettings.displayPresetsTabFirst.rawValue ? 3 : 0
    readonly property bool _areaReady: !missionItem.isIncomplete && !missionItem.wizardMode
    readonly property bool _calcAboveTerrain: missionItem.cameraCalc.distanceMode === Aerivon.AltitudeFrameCalcAboveTerrain

    spacing: ScreenTools.defaultFontPixelHeight / 4

    MOXLabel {
        Layout.fillWidth: true
        visible: !root._areaReady
        text: root.areaHelp
        wrapMode: Text.WordWrap
    }
    MOXButton {
        objectName: "transectEditor_basicArea"
        visible: !root._areaReady
        text: qsTr("Basic")
        onClicked: root.basicAreaRequested(StartingShapeArea.of(root) || { center: Aerivon.flightMapPosition, halfWidth: 125, halfHeight: 125 })
    }
    MOXLabel {
        objectName: "transectEditor_patternError"
        Layout.fillWidth: true
        visible: root.missionItem.patternError !== ""
        text: root.missionItem.patternError
        wrapMode: Text.WordWrap
        color: Aerivon.globalPalette.warningText
    }

    RowLayout {
        visible: root._areaReady
        MOXLayoutRepeater {
            model: [qsTr("Grid"), qsTr("Camera"), qsTr("Terrain"), qsTr("Presets")]
            MOXButton {
                required property string modelData
                required property int index
                objectName: "transectEditor_tab" + index
                small: true
                text: modelData
                checkable: true
                checked: root._tab === index
                visible: index !== 2 || root._calcAboveTerrain
                onClicked: root._tab = index
            }
        }
    }

    // ---- Grid ----
    ColumnLayout {
        Layout.fillWidth: true
        visible: root._areaReady && root._tab === 0
        MOXLabel {
            Layout.fillWidth: true
            readonly property real _minInterval: root.missionItem.cameraCalc.minTriggerInterval.rawValue
            visible: root.missionItem.cameraShots > 0 && _minInterval > 0 && _minInterval > root.missionItem.timeBetweenShots
            text: qsTr("WARNING: Photo interval is below minimum interval (%1 secs) supported by camera.").arg(_minInterval.toFixed(1))
            wrapMode: Text.WordWrap
            color: Aerivon.globalPalette.warningText
        }
        AltFrameCombo {
            altitudeFrame: root.missionItem.cameraCalc.distanceMode
            vehicle: root.missionItem.masterController ? root.missionItem.masterController.controllerVehicle : null
            onAltitudeFrameChanged: if (root.missionItem.cameraCalc.distanceMode !== altitudeFrame) root.missionItem.cameraCalc.distanceMode = altitudeFrame
        }
        CameraCalcEditor {
            Layout.fillWidth: true
            cameraCalc: root.missionItem.cameraCalc
        }
        Loader {
            Layout.fillWidth: true
            sourceComponent: root.transectValues
        }
        MOXButton {
            text: qsTr("Rotate Entry Point")
            onClicked: root.missionItem.rotateEntryPoint()
        }
        SectionHeader { Layout.fillWidth: true; text: qsTr("Statistics") }
        GridLayout {
            columns: 2
            MOXLabel { text: qsTr("Survey Area") }
            MOXLabel { objectName: "transectEditor_area"; text: Math.round(root.missionItem.coveredArea) + " m\u00B2" }
            MOXLabel { text: qsTr("Photo Count") }
            MOXLabel { objectName: "transectEditor_photoCount"; text: root.missionItem.cameraShots }
            MOXLabel { text: qsTr("Photo Interval") }
            MOXLabel { text: root.missionItem.timeBetweenShots.toFixed(1) + " " + qsTr("secs") }
            MOXLabel { text: qsTr("Trigger Distance") }
            MOXLabel { text: root.missionItem.cameraCalc.adjustedFootprintFrontal.valueString + " m" }
        }
    }

    // ---- Camera ----
    ColumnLayout {
        Layout.fillWidth: true
        visible: root._areaReady && root._tab === 1
        GridLayout {
            columns: 2
            MOXLabel { text: qsTr("Turnaround dist") }
            FactTextField { Layout.fillWidth: true; fact: root.missionItem.turnAroundDistance }
        }
        FactCheckBox { text: qsTr("Images in turnarounds"); fact: root.missionItem.cameraTriggerInTurnAround }
        FactCheckBox {
            text: qsTr("Hover and capture image")
            visible: root.missionItem.hoverAndCaptureAllowed
            enabled: !root._calcAboveTerrain
            fact: root.missionItem.hoverAndCapture
        }
        FactCheckBox {
            text: qsTr("Refly at 90 deg offset")
            enabled: !root._calcAboveTerrain
            fact: root.missionItem.refly90Degrees
        }
    }

    // ---- Terrain ----
    GridLayout {
        Layout.fillWidth: true
        visible: root._areaReady && root._tab === 2 && root._calcAboveTerrain
        columns: 2
        MOXLabel { text: qsTr("Tolerance") }
        FactTextField { Layout.fillWidth: true; fact: root.missionItem.terrainAdjustTolerance }
        MOXLabel { text: qsTr("Max Climb Rate") }
        FactTextField { Layout.fillWidth: true; fact: root.missionItem.terrainAdjustMaxClimbRate }
        MOXLabel { text: qsTr("Max Descent Rate") }
        FactTextField { Layout.fillWidth: true; fact: root.missionItem.terrainAdjustMaxDescentRate }
    }

    // ---- Presets ----
    PatternPresetsEditor {
        Layout.fillWidth: true
        visible: root._areaReady && root._tab === 3
        missionItem: root.missionItem
    }
}
