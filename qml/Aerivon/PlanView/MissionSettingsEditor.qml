import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The editor of the mission start: the planned home (launch) position's altitude and the
// camera and speed settings the mission begins with.
ColumnLayout {
    id: root

    required property var missionItem

    spacing: ScreenTools.defaultFontPixelHeight / 4

    MOXLabel {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        color: Aerivon.globalPalette.textSecondary
        text: root.missionItem.coordinate.isValid
              ? qsTr("Launch position %1, %2").arg(root.missionItem.coordinate.latitude.toFixed(7)).arg(root.missionItem.coordinate.longitude.toFixed(7))
              : qsTr("The launch position is set by the first takeoff item or the vehicle's home.")
    }
    LabelledFactTextField {
        objectName: "missionSettingsEditor_homeAltitude"
        Layout.fillWidth: true
        label: qsTr("Launch altitude")
        fact: root.missionItem.plannedHomePositionAltitude
    }
    SectionEditors {
        Layout.fillWidth: true
        cameraSection: root.missionItem.cameraSection
        speedSection: root.missionItem.speedSection
    }
}
