import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// Fly view preferences: general switches, guided command limits, MAVLink action files, the
// virtual joystick and the instrument panel.
SettingsPage {
    id: page

    objectName: "settingsPage_FlyView"
    translationContext: "FlyView.SettingsUI.json"

    readonly property var _app: Aerivon.settingsManager.appSettings
    readonly property var _fly: Aerivon.settingsManager.flyViewSettings

    SettingsSection {
        sectionIndex: 0
        sectionName: "General"
        condition: page.anyVisible([_app.useChecklist, _app.enforceChecklist, _app.enableMultiVehiclePanel, _fly.keepMapCenteredOnVehicle,
                                    _fly.showLogReplayStatusBar, _fly.showSimpleCameraControl, _fly.updateHomePosition,
                                    _fly.enableAutomaticMissionPopups, _fly.allowForceArm, _fly.useGeoMapEngine, _fly.geoMapDebugUI])
        SettingsCheckRow { fact: _app.useChecklist }
        SettingsCheckRow {
            fact: _app.enforceChecklist
            shown: _app.useChecklist.userVisible
            enabled: _app.useChecklist.value === true
        }
        SettingsCheckRow { fact: _app.enableMultiVehiclePanel }
        SettingsCheckRow { fact: _fly.keepMapCenteredOnVehicle }
        SettingsCheckRow { fact: _fly.showLogReplayStatusBar }
        SettingsCheckRow { fact: _fly.showSimpleCameraControl }
        SettingsCheckRow { fact: _fly.updateHomePosition }
        SettingsCheckRow { fact: _fly.enableAutomaticMissionPopups }
        SettingsCheckRow { fact: _fly.allowForceArm }
        SettingsCheckRow { fact: _fly.useGeoMapEngine }
        SettingsCheckRow { fact: _fly.geoMapDebugUI; shown: _fly.useGeoMapEngine.rawValue === true }
    }

    SettingsSection {
        sectionIndex: 1
        sectionName: "Guided Commands"
        condition: page.anyVisible([_fly.guidedMinimumAltitude, _fly.guidedMaximumAltitude, _fly.maxGoToLocationDistance,
                                    _fly.forwardFlightGoToLocationLoiterRad, _fly.goToLocationRequiresConfirmInGuided])
        SettingsFieldRow { fact: _fly.guidedMinimumAltitude }
        SettingsFieldRow { fact: _fly.guidedMaximumAltitude }
        SettingsFieldRow { fact: _fly.maxGoToLocationDistance }
        SettingsFieldRow { fact: _fly.forwardFlightGoToLocationLoiterRad }
        SettingsCheckRow { fact: _fly.goToLocationRequiresConfirmInGuided }
    }

    SettingsSection {
        sectionIndex: 2
        sectionName: "MAVLink Actions"
        plain: true
        MavlinkActionSettings { Layout.fillWidth: true }
    }

    SettingsSection {
        sectionIndex: 3
        sectionName: "Virtual Joystick"
        condition: page.anyVisible([_app.virtualJoystick, _app.virtualJoystickAutoCenterThrottle, _app.virtualJoystickLeftHandedMode])
        SettingsCheckRow { fact: _app.virtualJoystick }
        SettingsCheckRow { fact: _app.virtualJoystickAutoCenterThrottle; enabled: _app.virtualJoystick.rawValue === true }
        SettingsCheckRow { fact: _app.virtualJoystickLeftHandedMode; enabled: _app.virtualJoystick.rawValue === true }
    }

    SettingsSection {
        sectionIndex: 4
        sectionName: "Instrument Panel"
        condition: page.anyVisible([_fly.showAdditionalIndicatorsCompass, _fly.lockNoseUpCompass, _fly.instrumentQmlFile2])
        SettingsCheckRow { fact: _fly.showAdditionalIndicatorsCompass }
        SettingsCheckRow { fact: _fly.lockNoseUpCompass }
        SettingsComboRow { fact: _fly.instrumentQmlFile2 }
    }
}
