import QtQuick
import Aerivon.Controls

// Shown for vehicle types a setup page does not cover.
Item {
    anchors.fill: parent
    implicitHeight: notSupportedLabel.implicitHeight
    implicitWidth: notSupportedLabel.implicitWidth

    MOXLabel {
        id: notSupportedLabel
        anchors.fill: parent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: qsTr("Not supported")
    }
}
