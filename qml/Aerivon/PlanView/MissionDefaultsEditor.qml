import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The mission's defaults in the plan tree: the altitude new items get (with a button that
// gives it to every item already planned) and the speeds the flight time is worked out from.
ColumnLayout {
    id: root

    required property var missionController

    readonly property var _app: Aerivon.settingsManager.appSettings
    readonly property bool _hasItems: missionController.visualItems.count > 1

    spacing: ScreenTools.defaultFontPixelHeight / 2

    LabelledFactTextField {
        objectName: "missionDefaultsEditor_altitude"
        Layout.fillWidth: true
        label: qsTr("Altitude")
        fact: root._app.defaultMissionItemAltitude
    }
    RowLayout {
        Layout.fillWidth: true
        visible: root._hasItems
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
