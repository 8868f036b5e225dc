import QtQuick
import MOX
import Aerivon.Controls

// Centred warnings over the map: a vehicle that needs a GPS fix and has no position, and a
// disarmed vehicle whose pre-arm check fails (vehicles with a health-and-arming report show
// their problems in the status drawer instead). The card is built only while it has a warning
// to show: hidden, nothing of it follows the vehicle. The position is read through its validity
// alone, which changes far less often than the position itself.
Loader {
    id: control
    objectName: "vehicleWarnings"

    property var vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property bool noGPSLockVisible: !!vehicle && vehicle.requiresGpsFix && !vehicle.coordinateValid
    readonly property bool _healthReportSupported: !!vehicle && !!vehicle.healthAndArmingCheckReport && !!vehicle.healthAndArmingCheckReport.supported
    readonly property bool prearmErrorVisible: !!vehicle && !vehicle.armed && !!vehicle.prearmError && !_healthReportSupported

    active: noGPSLockVisible || prearmErrorVisible
    visible: active

    sourceComponent: Rectangle {
        objectName: "vehicleWarningsCard"
        width: warningsColumn.width + ScreenTools.defaultFontPixelWidth * 4
        height: warningsColumn.height + ScreenTools.defaultFontPixelHeight * 2
        radius: ScreenTools.defaultBorderRadius
        color: Qt.rgba(1, 1, 1, 0.5)

        Column {
            id: warningsColumn
            anchors.centerIn: parent
            spacing: ScreenTools.defaultFontPixelHeight

            MOXLabel {
                objectName: "vehicleWarnings_noGpsLock"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: control.noGPSLockVisible
                color: "black"
                font.pointSize: ScreenTools.largeFontPointSize
                text: qsTr("No GPS Lock for Vehicle")
            }

            MOXLabel {
                objectName: "vehicleWarnings_prearmError"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: control.prearmErrorVisible
                width: Math.min(implicitWidth, ScreenTools.defaultFontPixelWidth * 50)
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                color: "black"
                font.pointSize: ScreenTools.largeFontPointSize
                text: control.vehicle ? control.vehicle.prearmError + "\n" + qsTr("The vehicle has failed a pre-arm check. In order to arm the vehicle, resolve the failure.") : ""
            }
        }
    }
}
