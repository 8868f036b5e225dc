import QtQuick
import MOX
import Aerivon.Controls

// One orientation tile of a sensor calibration: the picture of the vehicle in that orientation,
// framed in the colour of the orientation's state, with the state written below it.
Rectangle {
    id: control

    // The side states of the sensor calibration.
    enum CalState {
        Idle = 0,
        Incomplete = 1,
        InProgress = 2,
        Completed = 3
    }

    property int calState: VehicleRotationCal.Idle
    property string calInProgressText: qsTr("Hold Still")
    property alias imageSource: image.source

    readonly property string statusText: {
        switch (calState) {
        case VehicleRotationCal.Incomplete: return qsTr("Incomplete")
        case VehicleRotationCal.InProgress: return calInProgressText
        case VehicleRotationCal.Completed: return qsTr("Completed")
        default: return ""
        }
    }

    implicitWidth: ScreenTools.defaultFontPixelWidth * 16
    implicitHeight: implicitWidth
    color: {
        switch (calState) {
        case VehicleRotationCal.Incomplete: return "red"
        case VehicleRotationCal.InProgress: return "yellow"
        case VehicleRotationCal.Completed: return "green"
        default: return rotationPalette.textPrimary
        }
    }

    MOXPalette { id: rotationPalette }

    Rectangle {
        anchors.fill: parent
        anchors.margins: 5
        color: rotationPalette.windowCard

        Image {
            id: image
            anchors.fill: parent
            anchors.bottomMargin: statusLabel.visible ? statusLabel.height : 0
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
        }

        MOXLabel {
            id: statusLabel
            objectName: "vehicleRotationCal_status"
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            visible: text !== ""
            font.pointSize: ScreenTools.mediumFontPointSize
            text: control.statusText
        }
    }
}
