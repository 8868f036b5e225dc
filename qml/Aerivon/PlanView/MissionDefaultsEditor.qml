import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The mission's defaults in the plan tree: the altitude new items get (after a change, with a
// button that gives it to every planned item in the mission's altitude frame) and the speeds the
// flight time is worked out from.
ColumnLayout {
    id: root

    required property var missionController

    readonly property var _app: Aerivon.settingsManager.appSettings

    spacing: ScreenTools.defaultFontPixelHeight / 2

    LabelledFactTextField {
        objectName: "missionDefaultsEditor_altitude"
        Layout.fillWidth: true
        label: qsTr("Altitude")
        fact: root._app.defaultMissionItemAltitude
    }
    RowLayout {
        Layout.fillWidth: true
        objectName: "missionDefaultsEditor_applyRow"
        visible: root.missionController.applyDefaultMissionAltitudeAvailable
        MOXLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("Apply new altitude to all mission items?")
        }
        MOXButton {
            objectName: "missionDefaultsEditor_apply"
            text: qsTr("Apply")
            small: true
            onClicked: root.missionController.applyDefaultMissionAltitude()
        }
    }

    SectionHeader {
        id: speedsHeader
        Layout.fillWidth: true
        text: qsTr("Expected Vehicle Speeds")
        checkable: true
        checked: false
    }
    ColumnLayout {
        Layout.fillWidth: true
        visible: speedsHeader.checked
        MOXLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font.pointSize: ScreenTools.smallFontPointSize
            text: qsTr("The following speed values are used to calculate total mission time. They do not affect the flight speed for the mission.")
        }
        LabelledFactTextField { Layout.fillWidth: true; label: qsTr("Flight speed"); fact: root._app.offlineEditingCruiseSpeed }
        LabelledFactTextField { Layout.fillWidth: true; label: qsTr("Hover speed"); fact: root._app.offlineEditingHoverSpeed }
        LabelledFactTextField { Layout.fillWidth: true; label: qsTr("Ascent speed"); fact: root._app.offlineEditingAscentSpeed }
        LabelledFactTextField { Layout.fillWidth: true; label: qsTr("Descent speed"); fact: root._app.offlineEditingDescentSpeed }
    }
}
