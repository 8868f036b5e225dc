import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Aerivon
import Aerivon.Controls
import Aerivon.FactControls
import MOX

import "PX4ConfigRows.js" as ConfigRows
import "PX4SensorsRows.js" as Rows

// The content of the PX4 Sensors page: the calibrations the vehicle needs (gyroscope, level and
// barometer run in their own row, accelerometer, compass and airspeed in the panel at the top),
// the compasses with their priority and rotation, the sensor settings in row groups, a live card
// of the vehicle's attitude and devices, and the factory reset of the sensor calibration.
// Leaving the page is refused while a calibration is busy.
Item {
    id: root

    property bool showSensorCalibrationCompass: true
    property bool showSensorCalibrationGyro: true
    property bool showSensorCalibrationAccel: true
    property bool showSensorCalibrationLevel: true
    property bool showSensorCalibrationAirspeed: true

    signal scrollToTopRequested()

    implicitHeight: pageRow.implicitHeight
    height: implicitHeight

    SensorsComponentController { id: controller; suppressRebootMessage: true }
    MOXPalette { id: pagePalette }

    readonly property var _vehicle: controller.vehicle
    readonly property var _options: Aerivon.corePlugin ? Aerivon.corePlugin.options : null
    readonly property bool _fixedOrientation: _options ? _options.sensorsHaveFixedOrientation : false
    readonly property var _component: typeof vehicleComponent !== "undefined" ? vehicleComponent : null
    readonly property string vehicleKind: !_vehicle ? "" : _vehicle.vtol ? "vtol" : (_vehicle.fixedWing || _vehicle.airship) ? "fixedWing"
                                        : _vehicle.multiRotor ? "multiRotor" : _vehicle.rover ? "rover" : ""
    readonly property var _vehicleClasses: ({ multiRotor: _vehicle ? _vehicle.multiRotor : false,
                                              fixedWing: _vehicle ? (_vehicle.fixedWing || _vehicle.airship) : false,
                                              vtol: _vehicle ? _vehicle.vtol : false })

    property var _initialValues: Object.create(null)
    property string _calibrationDialogType: ""
    property string _calibrationTitle: ""
    property bool _showCalibrationPanel: false
    property bool _dismissWhenFinished: false
    property bool _rebootNeeded: false
    property string _largeVehicleResult: ""
    property bool _largeVehicleResultSuccess: false
    property string _calibrationKind: ""
    property bool _panelReady: false
    property bool _panelStarting: false
    property string _panelStartMessage: ""
    property bool _largeVehicleOpen: false
    property string _inlineId: ""
    property string _inlineState: "idle"
    property string _inlineMessage: ""
    property bool _inlineCancelled: false
    // Bumped when a watched parameter changes, so the bindings that read raw values run again.
    property int _paramRevision: 0

    readonly property bool _inlineRunning: _inlineState === "requested" || controller.activeCalibration === SensorsComponentController.ActiveCalibrationBaro
                                           || controller.activeCalibration === SensorsComponentController.ActiveCalibrationLevel
                                           || controller.activeCalibration === SensorsComponentController.ActiveCalibrationGyro
    readonly property bool _calibrationBusy: controller.calibrationActive || _inlineRunning || _panelStarting || controller.largeVehicleCalibrationPending
    readonly property bool _panelRunning: _showCalibrationPanel && !_panelReady && controller.calibrationActive && !_inlineRunning

    readonly property var gps: {
        const g = _vehicle ? _vehicle.gps : null
        return Rows.gpsReadiness(g ? Number(g.lock.rawValue) : 0, g ? Number(g.count.rawValue) : 0, g ? Number(g.verticalAccuracy.rawValue) : NaN)
    }

    function factFor(name) { return controller.getParameterFact(-1, name, false) }
    function paramExists(name) { return controller.parameterExists(-1, name) }
    function rawValueOf(name) {
        void _paramRevision
        const fact = factFor(name)
        return fact ? fact.rawValue : undefined
    }
    function _optionAllows(option) { return !_options || _options[option] === undefined || _options[option] }

    readonly property var calibrationRows: {
        void _paramRevision
        const allowed = {
            compass: showSensorCalibrationCompass && _optionAllows("showSensorCalibrationCompass"),
            gyro: showSensorCalibrationGyro && _optionAllows("showSensorCalibrationGyro"),
            accel: showSensorCalibrationAccel && _optionAllows("showSensorCalibrationAccel"),
            level: showSensorCalibrationLevel && _optionAllows("showSensorCalibrationLevel"),
            airspeed: showSensorCalibrationAirspeed && _optionAllows("showSensorCalibrationAirspeed") && !!_component && _component.airspeedCalSupported === true,
            baro: true
        }
        return Rows.calibrationRows(_vehicleClasses, paramExists).filter(function(row) {
            return allowed[row.id] === true && Rows.calibrationRowShown(row, rawValueOf)
        })
    }
    readonly property var rowsNeeding: Rows.rowsNeedingCalibration(calibrationRows, rawValueOf)
    readonly property var compassRows: { void _paramRevision; return Rows.compassRows(rawValueOf, paramExists) }
    readonly property var sensorGroups: ConfigRows.groupRows(ConfigRows.visibleRows(Rows.sensorRows(), _vehicleClasses, paramExists))

    function _setNavigationBlocked(blocked) {
        if (typeof globals !== "undefined" && globals) {
            globals.navigationBlockedReason = blocked ? qsTr("Complete or cancel the current calibration first") : ""
        }
    }
    on_CalibrationBusyChanged: _setNavigationBlocked(_calibrationBusy)
    Component.onCompleted: _setNavigationBlocked(_calibrationBusy)
    Component.onDestruction: _setNavigationBlocked(false)

    // Raw values are read in bindings: watch every parameter the page shows.
    Instantiator {
        model: {
            const names = ["SYS_HAS_MAG", "CAL_MAG0_ID", "CAL_GYRO0_ID", "CAL_ACC0_ID", "CAL_BARO0_ID", "SENS_DPRES_OFF", "CAL_AIR_CMODEL"]
            for (let i = 0; i < Rows.maxSensorInstances; i++) {
                ["ID", "ROT", "ROLL", "PITCH", "YAW"].forEach(function(s) { names.push(Rows.sensorParam("MAG", i, s)) })
            }
            return names.filter(root.paramExists)
        }
        delegate: Connections {
            required property var modelData
            target: root.factFor(modelData)
            function onRawValueChanged() {
                root._paramRevision++
                root._cleanCustomAngles(modelData)
            }
        }
    }

    // A standard rotation only stays on PX4 once the custom angles are 0.
    function _cleanCustomAngles(changedParam) {
        if (_calibrationBusy) {
            return
        }
        compassRows.forEach(function(row) {
            if (row.rotationParam !== changedParam) {
                return
            }
            Rows.staleCustomAngles(row, rawValueOf).forEach(function(name) {
                const fact = factFor(name)
                if (fact) {
                    fact.rawValue = 0
                }
            })
        })
    }

    Timer {
        id: panelStartTimer
        interval: 4000
        onTriggered: {
            if (root._panelStarting) {
                root._panelStarting = false
                root._panelStartMessage = qsTr("The vehicle did not start the calibration. It may be busy or armed.")
            }
        }
    }
    Timer {
        id: inlineRequestTimer
        interval: 4000
        onTriggered: {
            if (root._inlineState === "requested") {
                root._inlineState = "failed"
                root._inlineMessage = qsTr("The vehicle did not start the calibration. It may be busy or armed.")
            }
        }
    }

    function calibrate(row, alternate) {
        _largeVehicleResult = ""
        const type = alternate ? row.alternate.type : row.calibration
        if (row.inline && !alternate) {
            _startInline(row)
        } else if (type === "airspeed") {
            airspeedDialog.open()
        } else {
            _calibrationKind = type === "accel" ? "accel" : "compass"
            _calibrationTitle = ""
            _largeVehicleOpen = type === "compassLargeVehicle"
            _panelReady = true
            _panelStarting = false
            _panelStartMessage = ""
            _showCalibrationPanel = true
            scrollToTopRequested()
        }
    }

    function _startPanelCalibration() {
        _largeVehicleResult = ""
        _panelStarting = true
        _panelStartMessage = ""
        panelStartTimer.restart()
        if (_calibrationKind === "accel") {
            controller.calibrateAccel()
        } else if (_calibrationKind === "airspeed") {
            controller.calibrateAirspeed()
        } else {
            controller.calibrateCompass()
        }
    }

    function _startInline(row) {
        panelStartTimer.stop()
        _showCalibrationPanel = false
        _panelReady = false
        _panelStarting = false
        _inlineId = row.id
        _inlineState = "requested"
        _inlineMessage = ""
        _inlineCancelled = false
        inlineRequestTimer.restart()
        if (row.calibration === "level") {
            controller.calibrateLevel()
        } else if (row.calibration === "gyro") {
            controller.calibrateGyro()
        } else {
            controller.calibrateBaro()
        }
    }

    function cancelInline() {
        _inlineCancelled = true
        controller.cancelCalibration()
    }

    Connections {
        target: controller
        // The vehicle's own answer replaces the guess the start timers would make.
        function onCalibrationStartRefused(message) {
            if (root._panelStarting) {
                panelStartTimer.stop()
                root._panelStarting = false
                root._panelStartMessage = message
            } else if (root._inlineState === "requested") {
                inlineRequestTimer.stop()
                root._inlineState = "failed"
                root._inlineMessage = message
            }
        }
        function onCalibrationActiveChanged() {
            if (controller.calibrationActive) {
                if (root._inlineRunning && root._inlineState === "requested") {
                    inlineRequestTimer.stop()
                    return
                }
                const active = controller.activeCalibration
                if (active === SensorsComponentController.ActiveCalibrationBaro || active === SensorsComponentController.ActiveCalibrationLevel
                        || active === SensorsComponentController.ActiveCalibrationGyro) {
                    inlineRequestTimer.stop()
                    return
                }
                panelStartTimer.stop()
                root._panelReady = false
                root._panelStarting = false
                root._calibrationKind = active === SensorsComponentController.ActiveCalibrationCompass ? "compass"
                                      : active === SensorsComponentController.ActiveCalibrationAccel ? "accel"
                                      : active === SensorsComponentController.ActiveCalibrationAirspeed ? "airspeed" : ""
                root._calibrationTitle = active === SensorsComponentController.ActiveCalibrationAirspeed ? qsTr("Airspeed") : ""
                if (active === SensorsComponentController.ActiveCalibrationAirspeed) {
                    panel.logOpen = true
                }
                root._showCalibrationPanel = true
                root.scrollToTopRequested()
            } else if (root._dismissWhenFinished) {
                root._dismissWhenFinished = false
                root._showCalibrationPanel = false
            }
        }
        function onInlineCalibrationFinished(success, message) {
            if (root._inlineCancelled && !success) {
                root._inlineState = "idle"
                root._inlineMessage = ""
            } else {
                root._inlineState = success ? "done" : "failed"
                root._inlineMessage = success ? "" : Rows.inlineFailureText(message)
            }
            root._inlineCancelled = false
        }
        function onMagCalComplete() { root._rebootNeeded = true }
        function onLargeVehicleCalibrationFinished(success, message) {
            root._largeVehicleResultSuccess = success
            root._largeVehicleResult = success ? qsTr("Offsets set. They are saved when the vehicle disarms or reboots.") : message
        }
        function onWaitingForCancelChanged() {
            if (controller.waitingForCancel) {
                cancelWaitDialog.open()
            } else {
                cancelWaitDialog.close()
            }
        }
    }

    // Closes itself when the vehicle reports the end of the run; the controller gives the run
    // up when the vehicle never does, so the dialog never stays for good.
    MOXPopupDialog {
        id: cancelWaitDialog
        objectName: "px4Sensors_cancelWaitDialog"
        parent: Overlay.overlay
        destroyOnClose: false
        title: qsTr("Calibration Cancel")
        buttons: 0
        MOXLabel { text: qsTr("Waiting for Vehicle to response to Cancel. This may take a few seconds.") }
    }

    MOXPopupDialog {
        id: airspeedDialog
        objectName: "px4Sensors_airspeedDialog"
        parent: Overlay.overlay
        destroyOnClose: false
        title: qsTr("Calibrate Airspeed")
        buttons: Dialog.Ok | Dialog.Cancel
        onAccepted: {
            root._calibrationKind = "airspeed"
            root._calibrationTitle = qsTr("Airspeed")
            root._panelReady = true
            root._showCalibrationPanel = true
            root.scrollToTopRequested()
            root._startPanelCalibration()
        }
        ColumnLayout {
            MOXLabel {
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 60
                wrapMode: Text.WordWrap
                text: qsTr("For Airspeed calibration you will need to keep your airspeed sensor out of any wind and then blow across the sensor. Do not touch the sensor or obstruct any holes during the calibration.")
            }
            MOXLabel { text: qsTr("Click Ok to start calibration.") }
        }
    }

    MOXPopupDialog {
        id: resetDialog
        objectName: "px4Sensors_resetDialog"
        parent: Overlay.overlay
        destroyOnClose: false
        title: qsTr("Reset sensor calibration")
        buttons: Dialog.Yes | Dialog.Cancel
        onAccepted: controller.resetFactoryParameters()
        MOXLabel {
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 60
            wrapMode: Text.WordWrap
            text: qsTr("This clears the gyroscope, accelerometer and compass calibration and reboots the autopilot. Are you sure?")
        }
    }

    RowLayout {
        id: pageRow
        width: root.width
        spacing: ScreenTools.defaultFontPixelWidth

        ColumnLayout {
            id: pageColumn
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: ScreenTools.defaultFontPixelHeight / 2

            // Status banner.
            ConfigRowsPanel {
                objectName: "px4Sensors_banner"
                Layout.fillWidth: true
                visible: !root._showCalibrationPanel

                MOXLabel {
                    objectName: "px4Sensors_bannerText"
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    font.bold: true
                    color: root.rowsNeeding.length > 0 ? pagePalette.warningText : pagePalette.successText
                    text: root.rowsNeeding.length > 0
                          ? qsTr("%n sensor(s) need calibration before flight", "", root.rowsNeeding.length) + ": "
                            + root.rowsNeeding.map(function(row) { return row.title }).join(", ")
                          : qsTr("Sensors are ready")
                }
                MOXLabel {
                    Layout.fillWidth: true
                    visible: root._largeVehicleResult !== ""
                    wrapMode: Text.WordWrap
                    color: root._largeVehicleResultSuccess ? pagePalette.successText : pagePalette.errorText
                    text: root._largeVehicleResult
                }
                MOXLabel {
                    objectName: "px4Sensors_rebootNotice"
                    visible: root._rebootNeeded
                    color: pagePalette.warningText
                    text: qsTr("Reboot the vehicle before flight")
                }
            }

            SensorsCalibrationPanel {
                id: panel
                objectName: "px4Sensors_panel"
                Layout.fillWidth: true
                visible: root._showCalibrationPanel
                sensorsController: controller
                kind: root._calibrationKind
                title: root._calibrationTitle
                ready: root._panelReady
                starting: root._panelStarting
                startMessage: root._panelStartMessage
                gps: root.gps
                orientationFact: root._fixedOrientation ? null : root.factFor("SENS_BOARD_ROT")
                vehicleKind: root.vehicleKind
                largeVehicleOpen: root._largeVehicleOpen
                largeVehicleMessage: root._largeVehicleResult
                largeVehicleSuccess: root._largeVehicleResultSuccess
                largeVehiclePending: controller.largeVehicleCalibrationPending

                onLargeVehicleOpenChanged: root._largeVehicleOpen = largeVehicleOpen
                onStartRequested: root._startPanelCalibration()
                onCancelRequested: {
                    root._dismissWhenFinished = true
                    controller.cancelCalibration()
                }
                onCloseRequested: {
                    root._panelReady = false
                    root._showCalibrationPanel = false
                }
                onDismissed: root._showCalibrationPanel = false
                onRebootRequested: if (root._vehicle) root._vehicle.rebootVehicle()
                onLargeVehicleRequested: (heading) => {
                    root._largeVehicleResult = ""
                    controller.calibrateCompassLargeVehicle(heading)
                }
            }

            ConfigRowsPanel {
                Layout.fillWidth: true
                enabled: !root._panelRunning

                RowLayout {
                    spacing: ScreenTools.defaultFontPixelWidth
                    MOXButton {
                        id: calibrationTab
                        objectName: "px4Sensors_tab_calibration"
                        text: qsTr("Calibration")
                        checkable: true
                        checked: true
                        onClicked: { checked = true; advancedTab.checked = false }
                    }
                    MOXButton {
                        id: advancedTab
                        objectName: "px4Sensors_tab_advanced"
                        text: qsTr("Advanced")
                        checkable: true
                        onClicked: { checked = true; calibrationTab.checked = false }
                    }
                }

                // Calibration tab.
                ColumnLayout {
                    Layout.fillWidth: true
                    visible: calibrationTab.checked
                    spacing: ScreenTools.defaultFontPixelHeight / 2

                    ConfigGroupHeader { Layout.fillWidth: true; text: qsTr("Calibration") }
                    MOXLayoutRepeater {
                        model: root.calibrationRows
                        SensorsCalibrationRow {
                            required property var modelData
                            Layout.fillWidth: true
                            row: modelData
                            page: root
                            sensorsController: controller
                        }
                    }

                    ConfigGroupHeader { Layout.fillWidth: true; visible: root.compassRows.length > 0; text: qsTr("Compasses") }
                    MOXLayoutRepeater {
                        model: root.compassRows
                        ConfigRow {
                            id: compassRow
                            required property var modelData
                            readonly property bool external: Rows.compassExternal(root.rawValueOf(modelData.rotationParam))
                            objectName: "px4Sensors_row_" + modelData.id
                            Layout.fillWidth: true
                            enabled: !root._calibrationBusy
                            title: modelData.title
                            params: modelData.params
                            active: true

                            RowLayout {
                                MOXLabel { text: controller.deviceDescription(Number(root.rawValueOf(compassRow.modelData.idParam))) }
                                MOXChip { text: compassRow.external ? qsTr("External") : qsTr("Internal") }
                            }

                            cellsData: Repeater {
                                model: compassRow.modelData.cells
                                ConfigParamCell {
                                    required property var modelData
                                    visible: (!modelData.externalOnly || compassRow.external) && Rows.cellShown(modelData, root.rawValueOf)
                                    cell: modelData
                                    factFor: root.factFor
                                    initialValues: root._initialValues
                                    objectNamePrefix: "px4Sensors"
                                }
                            }
                        }
                    }

                    SensorsParamGroups {
                        Layout.fillWidth: true
                        page: root
                        groups: Rows.tabGroups(root.sensorGroups, false)
                    }
                }

                // Advanced tab.
                ColumnLayout {
                    Layout.fillWidth: true
                    visible: advancedTab.checked
                    spacing: ScreenTools.defaultFontPixelHeight / 2

                    SensorsParamGroups {
                        Layout.fillWidth: true
                        page: root
                        groups: Rows.tabGroups(root.sensorGroups, true)
                    }
                    ConfigRow {
                        objectName: "px4Sensors_row_reset"
                        Layout.fillWidth: true
                        title: qsTr("Reset calibration")
                        active: true
                        ConfigNote { text: qsTr("Clears the gyroscope, accelerometer and compass calibration and reboots the autopilot.") }
                        cellsData: MOXButton {
                            objectName: "px4Sensors_factoryReset"
                            text: qsTr("Factory Reset")
                            enabled: !root._calibrationBusy
                            onClicked: if (!root._calibrationBusy) resetDialog.open()
                        }
                    }
                }
            }
        }

        SensorsLiveCard {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 40
            visible: root.width > ScreenTools.defaultFontPixelWidth * 110
            page: root
            sensorsController: controller
        }
    }
}
