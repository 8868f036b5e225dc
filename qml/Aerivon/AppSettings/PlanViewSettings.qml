import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Plan view preferences.
SettingsPage {
    id: page

    objectName: "settingsPage_PlanView"
    translationContext: "PlanView.SettingsUI.json"

    readonly property var _app: Aerivon.settingsManager.appSettings
    readonly property var _plan: Aerivon.settingsManager.planViewSettings

    SettingsSection {
        sectionIndex: 0
        sectionName: "General"
        condition: page.anyVisible([_app.defaultMissionItemAltitude, _plan.vtolTransitionDistance, _plan.useConditionGate,
                                    _plan.takeoffItemNotRequired, _plan.allowMultipleLandingPatterns])
        SettingsFieldRow { fact: _app.defaultMissionItemAltitude }
        SettingsFieldRow { fact: _plan.vtolTransitionDistance }
        SettingsCheckRow { fact: _plan.useConditionGate }
        SettingsCheckRow { fact: _plan.takeoffItemNotRequired }
        SettingsCheckRow { fact: _plan.allowMultipleLandingPatterns }
    }

    SettingsSection {
        sectionIndex: 1
        sectionName: "Experimental"
        condition: page.anyVisible([_plan.useNewPlanPanel, _plan.useGeoMapEngine])
        SettingsCheckRow { fact: _plan.useNewPlanPanel }
        SettingsCheckRow { fact: _plan.useGeoMapEngine; shown: _plan.useNewPlanPanel.rawValue === true }
    }
}
