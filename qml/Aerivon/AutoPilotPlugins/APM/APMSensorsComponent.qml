import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The ArduPilot sensors page: one button per calibration, the options of each in a dialog, the
// running calibration (progress, status log, six orientation pictures) and the compass results.
SetupPage {
    id: sensorsPage

    objectName: "apmSensorsPage"
    pageComponent: pageContent

    readonly property string _defaultStatusText: qsTr("Start the individual calibration steps by clicking one of the buttons to the left.")
    property bool _simpleAccelCal: false

    Component {
        id: pageContent

        Item {
            id: content

            width: sensorsPage.availableWidth
            height: Math.max(buttonColumn.implicitHeight, sensorsPage.availableHeight)

            readonly property var _activeVehicle: controller.vehicle
            readonly property bool _isSub: _activeVehicle ? _activeVehicle.sub : false
            readonly property bool _isFixedWing: _activeVehicle ? _activeVehicle.fixedWing : false
            readonly property bool _gyroShown: _activeVehicle ? (_activeVehicle.multiRotor || _activeVehicle.rover || _activeVehicle.sub) : false
            readonly property bool _compassMotShown: _activeVehicle && _activeVehicle.supports ? _activeVehicle.supports.motorInterference : false

            APMSensorsComponentController {
                id: controller

                statusLog: statusTextArea.textArea
                progressBar: progressBar
                nextButton: nextButton
                cancelButton: cancelButton
                orientationCalAreaHelpText: orientationCalAreaHelpText

                onResetStatusTextArea: statusTextArea.text = sensorsPage._defaultStatusText
                onWaitingForCancelChanged: {
                    if (waitingForCancel) {
                        cancelWaitFactory.open()
                    }
                }
                onCalibrationComplete: (calType) => {
                    if (calType === MAVLink.CalibrationMag) {
                        compassResultsFactory.open()
                    } else if (calType === MAVLink.CalibrationAccel) {
                        Aerivon.showMessageDialog(sensorsPage, qsTr("Calibration complete"), qsTr("YOU MUST REBOOT YOUR VEHICLE AFTER EACH CALIBRATION."))
                    }
                }
                onSetAllCalButtonsEnabled: (enabled) => buttonColumn.enabled = enabled
                onCalibrationActiveChanged: content._setNavigationBlocked(calibrationActive)
            }

            APMSensorParams {
                id: sensorParams
                factPanelController: controller
            }

            function _setNavigationBlocked(blocked) {
                if (typeof globals !== "undefined" && globals) {
                    globals.navigationBlockedReason = blocked ? qsTr("Complete or cancel the current calibration first") : ""
                }
            }
            Component.onDestruction: _setNavigationBlocked(false)

            MOXPopupDialogFactory { id: orientationsFactory; dialogComponent: orientationsDialog }
            MOXPopupDialogFactory { id: compassResultsFactory; dialogComponent: compassResultsDialog }
            MOXPopupDialogFactory { id: cancelWaitFactory; dialogComponent: cancelWaitDialog }
            MOXPopupDialogFactory { id: confirmFactory; dialogComponent: confirmDialog }

            ColumnLayout {
                id: buttonColumn

                objectName: "apmSensors_buttons"
                width: ScreenTools.defaultFontPixelWidth * 22
                spacing: ScreenTools.defaultFontPixelHeight / 2

                IndicatorButton {
                    objectName: "apmSensors_accel"
                    Layout.fillWidth: true
                    text: qsTr("Accelerometer")
                    indicatorGreen: !controller.accelSetupNeeded
                    onClicked: orientationsFactory.open({ title: qsTr("Calibrate Accelerometer"), mode: "accel" })
                }
                IndicatorButton {
                    objectName: "apmSensors_compass"
                    Layout.fillWidth: true
                    text: qsTr("Compass")
                    indicatorGreen: !controller.compassSetupNeeded
                    onClicked: {
                        if (controller.accelSetupNeeded) {
                            Aerivon.showMessageDialog(sensorsPage, qsTr("Calibrate Compass"), qsTr("Accelerometer must be calibrated prior to Compass."))
                        } else {
                            orientationsFactory.open({ title: qsTr("Calibrate Compass"), mode: "compass" })
                        }
                    }
                }
                MOXButton {
                    objectName: "apmSensors_level"
                    Layout.fillWidth: true
                    text: qsTr("Level Horizon")
                    onClicked: {
                        if (controller.accelSetupNeeded) {
                            Aerivon.showMessageDialog(sensorsPage, qsTr("Level Horizon"), qsTr("Accelerometer must be calibrated prior to Level Horizon."))
                        } else {
                            confirmFactory.open({ title: qsTr("Level Horizon"), message: qsTr("To level the horizon you need to place the vehicle in its level flight position and press Ok."), action: () => controller.levelHorizon() })
                        }
                    }
                }
                MOXButton {
                    objectName: "apmSensors_gyro"
                    Layout.fillWidth: true
                    visible: content._gyroShown
                    text: qsTr("Gyro")
                    onClicked: confirmFactory.open({ title: qsTr("Calibrate Gyro"), message: qsTr("For Gyroscope calibration you will need to place your vehicle on a surface and leave it still.\n\nClick Ok to start calibration."), action: () => controller.calibrateGyro() })
                }
                MOXButton {
                    objectName: "apmSensors_pressure"
                    Layout.fillWidth: true
                    text: content._isFixedWing ? qsTr("Baro/Airspeed") : qsTr("Pressure")
                    onClicked: confirmFactory.open({ title: text, message: qsTr("Pressure calibration will set the %1 to zero at the current pressure reading. %2").arg(content._isSub ? qsTr("depth") : qsTr("altitude")).arg(content._isFixedWing ? qsTr("To calibrate the airspeed sensor shield it from the wind. Do not touch the sensor or obstruct any holes during the calibration.") : ""), action: () => controller.calibratePressure() })
                }
                MOXButton {
                    objectName: "apmSensors_compassMot"
                    Layout.fillWidth: true
                    visible: content._compassMotShown
                    text: qsTr("CompassMot")
                    onClicked: confirmFactory.open({ title: qsTr("Compass Motor Interference Calibration"), message: [
                        qsTr("This is recommended for vehicles that have only an internal compass and on vehicles where there is significant interference on the compass from the motors, power wires, etc. ") + qsTr("CompassMot only works well if you have a battery current monitor because the magnetic interference is linear with current drawn. ") + qsTr("It is technically possible to set-up CompassMot using throttle but this is not recommended."),
                        qsTr("Disconnect your props, flip them over and rotate them one position around the frame. ") + qsTr("In this configuration they should push the copter down into the ground when the throttle is raised."),
                        qsTr("Secure the copter (perhaps with tape) so that it does not move."),
                        qsTr("Turn on your transmitter and keep throttle at zero."),
                        qsTr("Click Ok to start CompassMot calibration.")].join("\n\n"), action: () => controller.calibrateMotorInterference() })
                }
                MOXButton {
                    objectName: "apmSensors_settings"
                    Layout.fillWidth: true
                    text: qsTr("Sensor Settings")
                    onClicked: orientationsFactory.open({ title: qsTr("Sensor Settings"), mode: "settings" })
                }
                Item { Layout.preferredHeight: ScreenTools.defaultFontPixelHeight }
            }

            ColumnLayout {
                anchors.left: buttonColumn.left
                anchors.top: buttonColumn.bottom
                width: buttonColumn.width
                MOXButton {
                    id: nextButton
                    objectName: "apmSensors_next"
                    Layout.fillWidth: true
                    text: qsTr("Next")
                    enabled: false
                    onClicked: controller.nextClicked()
                }
                MOXButton {
                    id: cancelButton
                    objectName: "apmSensors_cancel"
                    Layout.fillWidth: true
                    text: qsTr("Cancel")
                    enabled: false
                    onClicked: controller.cancelCalibration()
                }
            }

            ColumnLayout {
                anchors.left: buttonColumn.right
                anchors.leftMargin: ScreenTools.defaultFontPixelWidth
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom

                MOXProgressBar {
                    id: progressBar
                    objectName: "apmSensors_progress"
                    Layout.fillWidth: true
                    from: 0
                    to: 1
                    value: 0
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumHeight: ScreenTools.defaultFontPixelHeight * 20

                    MOXLogArea {
                        id: statusTextArea
                        objectName: "apmSensors_status"
                        anchors.fill: parent
                        text: sensorsPage._defaultStatusText
                    }

                    Rectangle {
                        objectName: "apmSensors_orientationArea"
                        anchors.fill: parent
                        visible: controller.showOrientationCalArea
                        color: Aerivon.globalPalette.windowInset

                        MOXLabel {
                            id: orientationCalAreaHelpText
                            objectName: "apmSensors_orientationHelp"
                            anchors.margins: ScreenTools.defaultFontPixelWidth
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.top: parent.top
                            wrapMode: Text.WordWrap
                        }

                        Flow {
                            anchors.topMargin: ScreenTools.defaultFontPixelWidth
                            anchors.top: orientationCalAreaHelpText.bottom
                            anchors.left: parent.left
                            anchors.right: parent.right
                            spacing: ScreenTools.defaultFontPixelWidth

                            Repeater {
                                model: ["Down", "Left", "Right", "NoseDown", "TailDown", "UpsideDown"]
                                delegate: VehicleRotationCal {
                                    required property string modelData
                                    objectName: "apmSensors_side_" + modelData
                                    visible: controller["orientationCal" + modelData + "SideVisible"]
                                    calState: controller["orientationCal" + modelData + "SideInProgress"] ? VehicleRotationCal.InProgress
                                            : (controller["orientationCal" + modelData + "SideDone"] ? VehicleRotationCal.Completed : VehicleRotationCal.Incomplete)
                                    calInProgressText: controller["orientationCal" + modelData + "SideRotate"] ? qsTr("Rotate") : qsTr("Hold Still")
                                    imageSource: "qrc:/qmlimages/Orientation/Vehicle" + modelData + ".svg"
                                }
                            }
                        }
                    }
                }
            }

            // ---- dialogs ----

            Component {
                id: confirmDialog
                MOXPopupDialog {
                    property string message
                    property var action
                    objectName: "apmSensors_confirmDialog"
                    buttons: Dialog.Cancel | Dialog.Ok
                    onAccepted: action()
                    MOXLabel {
                        Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 60
                        wrapMode: Text.WordWrap
                        text: message
                    }
                }
            }

            Component {
                id: cancelWaitDialog
                MOXPopupDialog {
                    objectName: "apmSensors_cancelWaitDialog"
                    title: qsTr("Calibration Cancel")
                    buttons: 0
                    Connections {
                        target: controller
                        function onWaitingForCancelChanged() {
                            if (!controller.waitingForCancel) {
                                close()
                            }
                        }
                    }
                    MOXLabel { text: qsTr("Waiting for Vehicle to response to Cancel. This may take a few seconds.") }
                }
            }

            Component {
                id: compassResultsDialog
                MOXPopupDialog {
                    objectName: "apmSensors_compassResultsDialog"
                    title: qsTr("Calibration complete")
                    buttons: Dialog.Ok
                    ColumnLayout {
                        MOXLayoutRepeater {
                            model: 3
                            delegate: ColumnLayout {
                                required property int index
                                visible: sensorParams.rgCompassAvailable[index] && sensorParams.rgCompassUse[index]
                                readonly property bool _external: sensorParams.rgCompassExternal[index]
                                readonly property real _g: _external ? 8 : 16
                                readonly property real _y: _external ? 15 : 30
                                readonly property real _r: _external ? 25 : 50
                                readonly property real _fitness: [controller.compass1CalFitness, controller.compass2CalFitness, controller.compass3CalFitness][index]
                                Item {
                                    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 40
                                    Layout.preferredHeight: ScreenTools.defaultFontPixelHeight
                                    Row {
                                        anchors.fill: parent
                                        Rectangle { width: parent.width * _g / _r; height: parent.height; color: "green" }
                                        Rectangle { width: parent.width * (_y - _g) / _r; height: parent.height; color: "yellow" }
                                        Rectangle { width: parent.width * (_r - _y) / _r; height: parent.height; color: "red" }
                                    }
                                    Rectangle {
                                        objectName: "apmSensors_fitnessMarker" + index
                                        readonly property real fraction: Math.min(Math.max(_fitness, 0), _r) / _r
                                        x: parent.width * fraction - width / 2
                                        width: parent.height
                                        height: width
                                        radius: width / 2
                                        color: "white"
                                        border.color: "black"
                                    }
                                }
                                CompassSettings { compassIndex: index; params: sensorParams; panelController: controller }
                            }
                        }
                        MOXLabel {
                            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 50
                            wrapMode: Text.WordWrap
                            text: qsTr("Shown in the indicator bars is the quality of the calibration for each compass.\n\n") +
                                  qsTr("- Green indicates a well functioning compass.\n") +
                                  qsTr("- Yellow indicates a questionable compass or calibration.\n") +
                                  qsTr("- Red indicates a compass which should not be used.\n\n") +
                                  qsTr("YOU MUST REBOOT YOUR VEHICLE AFTER EACH CALIBRATION.")
                        }
                    }
                }
            }

            // Inline components do not see the page's ids: the parameters and controller come in.
            component CompassSettings: ColumnLayout {
                required property int compassIndex
                required property var params
                required property var panelController
                visible: params.rgCompassAvailable[compassIndex]
                readonly property bool _useShown: params.rgCompassUseParamAvailable[compassIndex] && !params.rgCompassPrimary[compassIndex]
                readonly property var _autoRot: panelController.parameterExists(-1, "COMPASS_AUTO_ROT") ? panelController.getParameterFact(-1, "COMPASS_AUTO_ROT") : null

                MOXLabel {
                    text: {
                        let label = qsTr("Compass %1 ").arg(compassIndex + 1)
                        let open = false
                        if (params.compassPrimaryFactAvailable) {
                            label += params.rgCompassPrimary[compassIndex] ? qsTr("(primary") : qsTr("(secondary")
                            open = true
                        }
                        if (params.rgCompassExternalParamAvailable[compassIndex]) {
                            label += open ? ", " : "("
                            label += params.rgCompassExternal[compassIndex] ? qsTr("external") : qsTr("internal")
                            open = true
                        }
                        return open ? label + ")" : label
                    }
                }
                APMSensorIdDecoder { fact: params.rgCompassId[compassIndex] }
                FactCheckBox {
                    id: useCheckBox
                    visible: _useShown
                    text: qsTr("Use Compass")
                    fact: params.rgCompassUseFact[compassIndex]
                }
                MOXComboBox {
                    visible: params.compassPrioFactsAvailable && _useShown && useCheckBox.checked
                    model: [qsTr("Priority 1"), qsTr("Priority 2"), qsTr("Priority 3"), qsTr("Not Set")]
                    readonly property int _slot: {
                        const id = params.rgCompassId[compassIndex].rawValue
                        for (let i = 0; i < 3; i++) {
                            if (params.rgCompassPrio[i].rawValue == id) {
                                return i
                            }
                        }
                        return 3
                    }
                    currentIndex: _slot
                    onActivated: (index) => {
                        if (index < 3) {
                            params.rgCompassPrio[index].rawValue = params.rgCompassId[compassIndex].rawValue
                        } else {
                            currentIndex = _slot
                        }
                    }
                }
                RowLayout {
                    visible: (!_autoRot || _autoRot.rawValue != 2) && params.rgCompassExternal[compassIndex] && params.rgCompassRotParamAvailable[compassIndex]
                    MOXLabel { text: qsTr("Orientation:") }
                    FactComboBox { fact: params.rgCompassRotFact[compassIndex]; indexModel: false }
                }
            }

            Component {
                id: orientationsDialog
                MOXPopupDialog {
                    id: dialog
                    property string mode
                    objectName: "apmSensors_orientationsDialog"
                    buttons: mode === "settings" ? Dialog.Ok : (Dialog.Ok | Dialog.Cancel)

                    readonly property var _gcsPosition: Aerivon.positionManager ? Aerivon.positionManager.gcsPosition : null
                    readonly property bool _gcsPositionValid: !!_gcsPosition && _gcsPosition.isValid === true
                    readonly property var _vehiclePosition: content._activeVehicle ? content._activeVehicle.coordinate : null
                    readonly property bool _vehiclePositionValid: !!_vehiclePosition && _vehiclePosition.isValid === true

                    onAccepted: {
                        if (mode === "accel") {
                            controller.calibrateAccel(simpleAccelBox.checked)
                        } else if (mode === "compass") {
                            if (!fastCalBox.checked) {
                                controller.calibrateCompass()
                                return
                            }
                            let lat = parseFloat(latField.text)
                            let lon = parseFloat(lonField.text)
                            if (mapPositionBox.visible && mapPositionBox.checked && Aerivon.flightMapPosition) {
                                lat = Aerivon.flightMapPosition.latitude
                                lon = Aerivon.flightMapPosition.longitude
                            }
                            if (gcsPositionBox.checked && _gcsPositionValid) {
                                lat = _gcsPosition.latitude
                                lon = _gcsPosition.longitude
                            }
                            if (isNaN(lat) || isNaN(lon)) {
                                return
                            }
                            let mask = 0
                            const prio = ["COMPASS_PRIO1_ID", "COMPASS_PRIO2_ID", "COMPASS_PRIO3_ID"]
                            for (let i = 0; i < 3; i++) {
                                if (controller.parameterExists(-1, prio[i]) && controller.getParameterFact(-1, prio[i]).rawValue != 0) {
                                    mask |= (1 << i)
                                }
                            }
                            controller.calibrateCompassNorth(lat, lon, mask)
                        }
                    }

                    ColumnLayout {
                        width: ScreenTools.defaultFontPixelWidth * 60
                        MOXLabel {
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            text: (dialog.mode === "settings" ? "" : qsTr("Before calibrating make sure rotation settings are correct. ")) + qsTr("If mounted in the direction of flight, select None.")
                        }
                        RowLayout {
                            visible: controller.parameterExists(-1, "AHRS_ORIENTATION")
                            MOXLabel { text: qsTr("Autopilot Rotation:") }
                            FactComboBox {
                                fact: controller.parameterExists(-1, "AHRS_ORIENTATION") ? controller.getParameterFact(-1, "AHRS_ORIENTATION") : null
                                indexModel: false
                            }
                        }
                        MOXLabel {
                            visible: dialog.mode === "accel"
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            text: qsTr("Simple accelerometer calibration is less precise but allows calibrating without rotating the vehicle. Check this if you have a large/heavy vehicle.")
                        }
                        MOXCheckBox {
                            id: simpleAccelBox
                            objectName: "apmSensors_simpleAccel"
                            visible: dialog.mode === "accel"
                            text: qsTr("Simple Accelerometer Calibration")
                            checked: false
                            onClicked: sensorsPage._simpleAccelCal = checked
                        }
                        MOXLayoutRepeater {
                            model: dialog.mode === "accel" ? 0 : 3
                            delegate: CompassSettings { required property int index; compassIndex: index; params: sensorParams; panelController: controller }
                        }
                        ColumnLayout {
                            visible: dialog.mode !== "accel" && content._isSub
                            MOXLabel { text: qsTr("Magnetic Declination") }
                            readonly property var _autoDec: controller.parameterExists(-1, "COMPASS_AUTODEC") ? controller.getParameterFact(-1, "COMPASS_AUTODEC") : null
                            MOXCheckBox {
                                id: manualDeclination
                                text: qsTr("Manual Magnetic Declination")
                                checked: parent._autoDec ? parent._autoDec.rawValue == 0 : false
                                onClicked: if (parent._autoDec) parent._autoDec.rawValue = checked ? 0 : 1
                            }
                            FactTextField { fact: sensorParams.declinationFact; enabled: manualDeclination.checked }
                        }
                        ColumnLayout {
                            visible: dialog.mode !== "accel"
                            MOXLabel {
                                Layout.fillWidth: true
                                wrapMode: Text.WordWrap
                                text: qsTr("Fast compass calibration given vehicle position and yaw. This ") +
                                      qsTr("results in zero diagonal and off-diagonal elements, so is only ") +
                                      qsTr("suitable for vehicles where the field is close to spherical. It is ") +
                                      qsTr("useful for large vehicles where moving the vehicle to calibrate it ") +
                                      qsTr("is difficult. Point the vehicle North before using it.")
                            }
                            MOXCheckBox { id: fastCalBox; objectName: "apmSensors_fastCal"; text: qsTr("Fast Calibration") }
                            MOXLabel {
                                visible: fastCalBox.checked && !dialog._vehiclePositionValid
                                text: qsTr("Vehicle has no Valid positon, please provide it")
                            }
                            MOXCheckBox {
                                id: gcsPositionBox
                                visible: fastCalBox.checked && !dialog._vehiclePositionValid && dialog._gcsPositionValid
                                text: qsTr("Use GCS position instead")
                                checked: dialog._gcsPositionValid
                            }
                            MOXCheckBox {
                                id: mapPositionBox
                                visible: fastCalBox.checked && !dialog._vehiclePositionValid && !dialog._gcsPositionValid
                                text: qsTr("Use current map position instead")
                            }
                            MOXLabel {
                                visible: mapPositionBox.visible && mapPositionBox.checked && Aerivon.flightMapPosition
                                text: Aerivon.flightMapPosition ? qsTr("Lat: %1 Lon: %2").arg(Aerivon.flightMapPosition.latitude.toFixed(4)).arg(Aerivon.flightMapPosition.longitude.toFixed(4)) : ""
                            }
                            RowLayout {
                                visible: fastCalBox.checked && !gcsPositionBox.checked && !mapPositionBox.checked
                                MOXTextField { id: latField; objectName: "apmSensors_lat"; text: "0.00"; color: isNaN(parseFloat(text)) ? Aerivon.globalPalette.errorText : Aerivon.globalPalette.textPrimary }
                                MOXTextField { id: lonField; objectName: "apmSensors_lon"; text: "0.00"; color: isNaN(parseFloat(text)) ? Aerivon.globalPalette.errorText : Aerivon.globalPalette.textPrimary }
                            }
                        }
                    }
                }
            }
        }
    }
}
