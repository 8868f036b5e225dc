import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The active gimbal of the vehicle's gimbal controller while it has gimbals: its yaw mode, pitch
// and azimuth (or body yaw). The page centres, tilts, points home, locks yaw and retracts.
Item {
    id: control
    objectName: "toolbar_gimbalIndicator"

    property var activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _controller: activeVehicle && activeVehicle.gimbalController !== undefined ? activeVehicle.gimbalController : null
    readonly property var _gimbals: _controller ? _controller.gimbals : null
    readonly property var _gimbal: _controller ? _controller.activeGimbal : null
    readonly property var _settings: Aerivon.settingsManager ? Aerivon.settingsManager.gimbalControllerSettings : null
    readonly property bool _showAzimuth: _settings ? _settings.toolbarIndicatorShowAzimuth.rawValue === true : true
    readonly property bool showIndicator: _gimbals !== null && _gimbals !== undefined && _gimbals.count > 0

    function gimbalName(gimbal) {
        return gimbal ? gimbal.managerCompid.rawValue + "-" + gimbal.deviceId.rawValue : ""
    }

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    MOXPalette { id: gimbalPalette }

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: ScreenTools.defaultFontPixelWidth / 2
        Column {
            anchors.verticalCenter: parent.verticalCenter
            MOXColoredImage {
                width: ScreenTools.defaultFontPixelHeight * 1.8
                height: width
                source: "/qmlimages/CameraGimbal.svg"
                color: gimbalPalette.textPrimary
                sourceSize.height: height
            }
            MOXLabel {
                visible: control._gimbals !== null && control._gimbals.count > 1
                text: control.gimbalName(control._gimbal)
                font.pointSize: ScreenTools.smallFontPointSize
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            MOXLabel {
                text: !control._gimbal ? "" : (control._gimbal.retracted ? qsTr("Retracted") : (control._gimbal.yawLock ? qsTr("Yaw locked") : qsTr("Yaw follow")))
            }
            MOXLabel {
                text: !control._gimbal ? "" : qsTr("P: ") + Number(control._gimbal.absolutePitch.rawValue).toFixed(1)
                      + "  " + (control._showAzimuth ? qsTr("Az: ") + Number(control._gimbal.absoluteYaw.rawValue).toFixed(1)
                                                     : qsTr("Y: ") + Number(control._gimbal.bodyYaw.rawValue).toFixed(1))
            }
        }
    }

    // Takes the press for itself, so the map under the toolbar never sees the tap.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: mainWindow.showIndicatorDrawer(gimbalPage, control)
    }

    Component {
        id: gimbalPage
        ColumnLayout {
            readonly property var gimbal: control._gimbal
            MOXLabel { font.bold: true; text: qsTr("Commands") }
            MOXButton {
                visible: gimbal && gimbal.supportsYawLock
                text: gimbal && gimbal.yawLock ? qsTr("Yaw Follow") : qsTr("Yaw Lock")
                onClicked: { control._controller.setGimbalYawLock(!gimbal.yawLock); mainWindow.closeIndicatorDrawer() }
            }
            MOXButton { text: qsTr("Center"); onClicked: { control._controller.centerGimbal(); mainWindow.closeIndicatorDrawer() } }
            MOXButton { text: qsTr("Tilt 90"); onClicked: { control._controller.sendPitchBodyYaw(-90, 0); mainWindow.closeIndicatorDrawer() } }
            MOXButton {
                text: qsTr("Point Home")
                onClicked: { control.activeVehicle.guidedModeROI(control.activeVehicle.homePosition, 0); mainWindow.closeIndicatorDrawer() }
            }
            MOXButton {
                visible: gimbal && gimbal.supportsRetract
                text: qsTr("Retract")
                onClicked: { control._controller.setGimbalRetract(true); mainWindow.closeIndicatorDrawer() }
            }
        }
    }
}
