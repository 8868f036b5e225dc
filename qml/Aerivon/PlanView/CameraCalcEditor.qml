import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The camera of a mapping pattern: the camera choice (manual, custom or a known camera), its
// orientation and sensor details, and either the overlaps with the altitude or ground
// resolution, or for the manual camera the altitude, trigger distance and line spacing.
ColumnLayout {
    id: root

    required property var cameraCalc
    // Labels of the two distances in the manual grid ("Trigger Dist", "Spacing" for transects).
    property string frontalDistanceLabel: qsTr("Trigger Dist")
    property string sideDistanceLabel: qsTr("Spacing")

    spacing: ScreenTools.defaultFontPixelHeight / 4

    MOXComboBox {
        objectName: "cameraCalcEditor_brand"
        Layout.fillWidth: true
        // "Manual (no camera specs)" is wider than the panel's default width leaves.
        shrinkTextToFit: true
        model: root.cameraCalc.cameraBrandList
        currentIndex: model.indexOf(root.cameraCalc.cameraBrand)
        onActivated: function(index) { root.cameraCalc.cameraBrand = model[index] }
    }
    MOXComboBox {
        objectName: "cameraCalcEditor_model"
        Layout.fillWidth: true
        visible: !root.cameraCalc.isManualCamera && !root.cameraCalc.isCustomCamera
        model: root.cameraCalc.cameraModelList
        currentIndex: model.indexOf(root.cameraCalc.cameraModel)
        onActivated: function(index) { root.cameraCalc.cameraModel = model[index] }
    }
    MOXLabel {
        Layout.fillWidth: true
        visible: root.cameraCalc.validationError !== ""
        text: root.cameraCalc.validationError
        wrapMode: Text.WordWrap
        color: Aerivon.globalPalette.warningText
    }

    // Orientation and sensor details (editable for the custom camera only).
    RowLayout {
        visible: !root.cameraCalc.isManualCamera && !root.cameraCalc.fixedOrientation.rawValue
        MOXRadioButton {
            text: qsTr("Landscape")
            checked: root.cameraCalc.landscape.rawValue
            onClicked: root.cameraCalc.landscape.rawValue = true
        }
        MOXRadioButton {
            text: qsTr("Portrait")
            checked: !root.cameraCalc.landscape.rawValue
            onClicked: root.cameraCalc.landscape.rawValue = false
        }
    }
    GridLayout {
        Layout.fillWidth: true
        visible: !root.cameraCalc.isManualCamera
        enabled: root.cameraCalc.isCustomCamera
        columns: 3
        columnSpacing: ScreenTools.defaultFontPixelWidth
        MOXLabel { text: "" }
        MOXLabel { text: qsTr("Width") }
        MOXLabel { text: qsTr("Height") }
        MOXLabel { text: qsTr("Sensor") }
        FactTextField { Layout.fillWidth: true; fact: root.cameraCalc.sensorWidth }
        FactTextField { Layout.fillWidth: true; fact: root.cameraCalc.sensorHeight }
        MOXLabel { text: qsTr("Image") }
        FactTextField { Layout.fillWidth: true; fact: root.cameraCalc.imageWidth }
        FactTextField { Layout.fillWidth: true; fact: root.cameraCalc.imageHeight }
        MOXLabel { text: qsTr("Focal length") }
        FactTextField { Layout.fillWidth: true; Layout.columnSpan: 2; fact: root.cameraCalc.focalLength }
    }

    // Overlaps and the value the operator fixes.
    GridLayout {
        Layout.fillWidth: true
        visible: !root.cameraCalc.isManualCamera
        columns: 2
        columnSpacing: ScreenTools.defaultFontPixelWidth
        MOXLabel { text: qsTr("Front Lap") }
        FactTextField { Layout.fillWidth: true; fact: root.cameraCalc.frontalOverlap }
        MOXLabel { text: qsTr("Side Lap") }
        FactTextField { Layout.fillWidth: true; fact: root.cameraCalc.sideOverlap }
        MOXLabel { Layout.columnSpan: 2; text: qsTr("Select one:") }
        MOXRadioButton {
            text: qsTr("Altitude")
            checked: root.cameraCalc.valueSetIsDistance.rawValue
            onClicked: root.cameraCalc.valueSetIsDistance.rawValue = true
        }
        FactTextField {
            objectName: "cameraCalcEditor_distance"
            Layout.fillWidth: true
            enabled: root.cameraCalc.valueSetIsDistance.rawValue
            fact: root.cameraCalc.distanceToSurface
        }
        MOXRadioButton {
            text: qsTr("Grnd Res")
            checked: !root.cameraCalc.valueSetIsDistance.rawValue
            onClicked: root.cameraCalc.valueSetIsDistance.rawValue = false
        }
        FactTextField {
            Layout.fillWidth: true
            enabled: !root.cameraCalc.valueSetIsDistance.rawValue
            fact: root.cameraCalc.imageDensity
        }
    }
    GridLayout {
        Layout.fillWidth: true
        visible: root.cameraCalc.isManualCamera
        columns: 2
        columnSpacing: ScreenTools.defaultFontPixelWidth
        MOXLabel { text: qsTr("Altitude") }
        FactTextField { objectName: "cameraCalcEditor_manualAltitude"; Layout.fillWidth: true; fact: root.cameraCalc.distanceToSurface }
        MOXLabel { text: root.frontalDistanceLabel }
        FactTextField { objectName: "cameraCalcEditor_trigger"; Layout.fillWidth: true; fact: root.cameraCalc.adjustedFootprintFrontal }
        MOXLabel { text: root.sideDistanceLabel }
        FactTextField { objectName: "cameraCalcEditor_spacing"; Layout.fillWidth: true; fact: root.cameraCalc.adjustedFootprintSide }
    }
}
