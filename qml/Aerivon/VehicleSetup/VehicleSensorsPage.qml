import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.Toolbar

// The vehicle's sensors as it reports them (SYS_STATUS), and the six orientations of an
// accelerometer calibration while one runs: the autopilot's "[cal]" texts tell which side is
// pending, being measured or done.
SetupPage {
    id: page

    objectName: "vehicleSensorsPage"
    pageName: qsTr("Sensors")
    pageDescription: qsTr("The state of each sensor the vehicle reports, and the progress of a running accelerometer calibration.")

    readonly property var _vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _sides: [
        { side: "down", title: qsTr("Level"), image: "qrc:/qmlimages/Orientation/VehicleDown.svg" },
        { side: "up", title: qsTr("Upside down"), image: "qrc:/qmlimages/Orientation/VehicleUpsideDown.svg" },
        { side: "front", title: qsTr("Nose down"), image: "qrc:/qmlimages/Orientation/VehicleNoseDown.svg" },
        { side: "back", title: qsTr("Tail down"), image: "qrc:/qmlimages/Orientation/VehicleTailDown.svg" },
        { side: "left", title: qsTr("Left side down"), image: "qrc:/qmlimages/Orientation/VehicleLeft.svg" },
        { side: "right", title: qsTr("Right side down"), image: "qrc:/qmlimages/Orientation/VehicleRight.svg" }
    ]
    property var calStates: ({})
    property string calStatus: qsTr("No calibration running")

    function _setAll(state) {
        const states = {}
        for (const entry of _sides) {
            states[entry.side] = state
        }
        calStates = states
    }
    function _setSide(side, state) {
        const states = Object.assign({}, calStates)
        states[side] = state
        calStates = states
    }

    // The calibration protocol's texts: "[cal] calibration started: ...", "[cal] pending: back
    // front ...", "[cal] down orientation detected", "[cal] down side done, ...", "[cal]
    // calibration done: ..." and "[cal] calibration failed: ...".
    function handleCalibrationText(text) {
        if (!text.startsWith("[cal] ")) {
            return
        }
        const message = text.substring(6)
        let match = null
        if (message.startsWith("calibration started")) {
            _setAll(VehicleRotationCal.Incomplete)
            calStatus = qsTr("Calibration started: place the vehicle on each side shown in red")
        } else if ((match = message.match(/^pending: (.*)$/))) {
            const pending = match[1].split(" ")
            const states = {}
            for (const entry of _sides) {
                states[entry.side] = pending.indexOf(entry.side) >= 0 ? VehicleRotationCal.Incomplete : VehicleRotationCal.Completed
            }
            calStates = states
        } else if ((match = message.match(/^(\w+) orientation detected/))) {
            _setSide(match[1], VehicleRotationCal.InProgress)
            calStatus = qsTr("Hold the vehicle still")
        } else if ((match = message.match(/^(\w+) side done/))) {
            _setSide(match[1], VehicleRotationCal.Completed)
            calStatus = qsTr("Side done: rotate to another side shown in red")
        } else if (message.startsWith("calibration done")) {
            _setAll(VehicleRotationCal.Completed)
            calStatus = qsTr("Calibration complete")
        } else if (message.startsWith("calibration failed") || message.startsWith("calibration cancelled")) {
            calStatus = qsTr("Calibration failed: %1").arg(message)
        }
    }

    Connections {
        target: page._vehicle
        function onTextMessageReceived(sysid, componentid, severity, text, description) { page.handleCalibrationText(text) }
    }

    pageComponent: Component {
        RowLayout {
            spacing: ScreenTools.defaultFontPixelWidth * 4

            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                MOXLabel { text: qsTr("Sensor Status"); font.bold: true }
                SysStatusSensorList {
                    objectName: "vehicleSensorsPage_sensorList"
                    sensorInfo: page._vehicle ? page._vehicle.sysStatusSensorInfo : null
                }
            }

            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                MOXLabel { text: qsTr("Accelerometer Calibration"); font.bold: true }
                MOXLabel { objectName: "vehicleSensorsPage_calStatus"; text: page.calStatus }
                GridLayout {
                    columns: 3
                    MOXLayoutRepeater {
                        model: page._sides
                        ColumnLayout {
                            required property var modelData
                            VehicleRotationCal {
                                objectName: "vehicleSensorsPage_side_" + parent.modelData.side
                                calState: page.calStates[parent.modelData.side] !== undefined ? page.calStates[parent.modelData.side] : VehicleRotationCal.Idle
                                imageSource: parent.modelData.image
                            }
                            MOXLabel {
                                Layout.alignment: Qt.AlignHCenter
                                text: parent.modelData.title
                            }
                        }
                    }
                }
            }
        }
    }
}
