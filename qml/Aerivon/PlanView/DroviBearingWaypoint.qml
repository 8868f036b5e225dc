import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Adds a waypoint at a bearing and distance from the current plan item (the reference, captured
// when the dialog opens). Ok inserts it right after the reference while nothing has changed.
MOXPopupDialog {
    id: root

    required property var missionController

    title: qsTr("Add waypoint by bearing and distance")
    buttons: Dialog.Ok | Dialog.Cancel
    acceptButtonEnabled: model.canInsert

    DroviBearingWaypointModel {
        id: model
        missionController: root.missionController
    }

    Component.onCompleted: model.captureReference()
    // The dialog stays open when the plan changed under it.
    onAccepted: if (!model.insert()) preventClose = true

    ColumnLayout {
        width: Math.min(root.maxContentAvailableWidth, ScreenTools.defaultFontPixelWidth * 60)
        spacing: ScreenTools.defaultFontPixelHeight / 2

        MOXLabel {
            objectName: "bearingWaypoint_reference"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: model.referenceText
        }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            MOXLabel { text: qsTr("Bearing (0=N, 90=E)") }
            MOXTextField {
                objectName: "bearingWaypoint_bearing"
                Layout.fillWidth: true
                text: model.bearingText
                validator: DoubleValidator { bottom: 0; top: 359.99; decimals: 2; notation: DoubleValidator.StandardNotation; locale: "C" }
                onTextEdited: model.bearingText = text
            }
            MOXLabel { text: qsTr("Distance (m)") }
            MOXTextField {
                objectName: "bearingWaypoint_distance"
                Layout.fillWidth: true
                text: model.distanceText
                validator: DoubleValidator { bottom: 0.01; decimals: 2; notation: DoubleValidator.StandardNotation; locale: "C" }
                onTextEdited: model.distanceText = text
            }
        }
        MOXLabel {
            objectName: "bearingWaypoint_target"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font.bold: model.targetValid
            text: model.targetText
        }
        MOXLabel {
            objectName: "bearingWaypoint_warning"
            Layout.fillWidth: true
            visible: text !== ""
            wrapMode: Text.WordWrap
            color: Aerivon.globalPalette.errorText
            text: model.failureText !== "" ? model.failureText
                  : model.referenceStale ? qsTr("The reference item changed. Close this dialog and select it again.") : ""
        }
        MOXLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font.pointSize: ScreenTools.smallFontPointSize
            color: Aerivon.globalPalette.textSecondary
            text: qsTr("The waypoint is inserted immediately after the reference item. Altitude follows the normal waypoint settings; review it in the inspector. This edits the local plan.")
        }
    }
}
