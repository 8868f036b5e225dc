pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The source of the station's own position (chosen here unless the host shows a read-only
// summary), the source in use with its status, and the position with its accuracy.
MOXGroupBox {
    id: panel

    // Offers the source selector; read-only summaries show only the source in use.
    property bool sourceEditable: true
    // Shows latitude, longitude and accuracy.
    property bool showCoordinates: true
    property QtObject positionManager: Aerivon.positionManager
    property var gcsPosition: positionManager ? positionManager.gcsPosition : QtPositioning.coordinate()
    // Metres; unknown when negative or not finite.
    property real horizontalAccuracy: positionManager ? positionManager.gcsPositionHorizontalAccuracy : NaN

    readonly property bool _positionValid: !!gcsPosition && gcsPosition.isValid === true
    readonly property bool _accuracyKnown: isFinite(horizontalAccuracy) && horizontalAccuracy >= 0

    heading: qsTr("GCS Position")

    LabelledFactComboBox {
        objectName: "gcsPositionSource"
        Layout.fillWidth: true
        visible: panel.sourceEditable
        label: qsTr("Source")
        fact: Aerivon.settingsManager.rtkSettings.gcsPositionSource
    }
    LabelledLabel {
        objectName: "gcsPositionSelectedSource"
        Layout.fillWidth: true
        label: qsTr("Using")
        labelTextFormat: Text.PlainText
        labelText: panel.positionManager ? panel.positionManager.selectedSourceName : ""
    }
    LabelledLabel {
        objectName: "gcsPositionSourceStatus"
        Layout.fillWidth: true
        label: qsTr("Status")
        labelTextFormat: Text.PlainText
        labelText: panel.positionManager ? panel.positionManager.sourceStatusText : ""
    }
    LabelledLabel {
        objectName: "gcsLatitude"
        Layout.fillWidth: true
        visible: panel.showCoordinates && panel._positionValid
        label: qsTr("Latitude")
        // toFixed writes a point as decimal separator whatever the locale.
        labelText: panel._positionValid ? Number(panel.gcsPosition.latitude).toFixed(7) : ""
    }
    LabelledLabel {
        objectName: "gcsLongitude"
        Layout.fillWidth: true
        visible: panel.showCoordinates && panel._positionValid
        label: qsTr("Longitude")
        labelText: panel._positionValid ? Number(panel.gcsPosition.longitude).toFixed(7) : ""
    }
    LabelledLabel {
        objectName: "gcsHorizontalAccuracy"
        Layout.fillWidth: true
        visible: panel.showCoordinates && panel._positionValid && panel._accuracyKnown
        label: qsTr("Horizontal accuracy")
        labelText: panel._accuracyKnown ? Aerivon.unitsConversion.metersToAppSettingsHorizontalDistanceUnitsString(panel.horizontalAccuracy, 1) : ""
    }
}
