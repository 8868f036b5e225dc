import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Remote ID: region, basic ID, operator ID, self ID, the ground station's location and the EU
// vehicle classification broadcast on behalf of the operator.
SettingsPage {
    id: page

    objectName: "settingsPage_RemoteID"
    translationContext: "RemoteID.SettingsUI.json"

    readonly property var _rid: Aerivon.settingsManager.remoteIDSettings
    // Region: FAA 0, EU 1; location: takeoff 0, live 1, fixed 2; classification: undefined 0, EU 1.
    readonly property bool _euRegion: Number(_rid.region.rawValue) === 1
    readonly property bool _faaRegion: Number(_rid.region.rawValue) === 0
    readonly property bool _basicIdOn: _rid.sendBasicID.rawValue === true
    readonly property bool _selfIdOn: _rid.sendSelfID.rawValue === true
    readonly property bool _fixedLocation: Number(_rid.locationType.rawValue) === 2
    readonly property bool _liveLocation: Number(_rid.locationType.rawValue) === 1
    readonly property bool _euClassification: Number(_rid.classificationType.rawValue) === 1
    readonly property real _fieldWidth: ScreenTools.defaultFontPixelWidth * 30

    SettingsSection {
        sectionIndex: 0
        sectionName: "Region"
        condition: page.anyVisible([_rid.region])
        SettingsComboRow { fact: _rid.region }
    }
    SettingsSection {
        sectionIndex: 1
        sectionName: "Basic ID"
        condition: page.anyVisible([_rid.sendBasicID, _rid.basicIDType, _rid.basicIDUaType, _rid.basicID])
        SettingsCheckRow { fact: _rid.sendBasicID }
        SettingsComboRow { fact: _rid.basicIDType; enabled: page._basicIdOn }
        SettingsComboRow { fact: _rid.basicIDUaType; enabled: page._basicIdOn }
        SettingsFieldRow { fact: _rid.basicID; fieldWidth: page._fieldWidth; enabled: page._basicIdOn }
    }
    SettingsSection {
        sectionIndex: 2
        sectionName: "Operator ID"
        condition: page.anyVisible([_rid.sendOperatorID, _rid.operatorIDType, _rid.operatorIDEU, _rid.operatorIDFAA])
        SettingsCheckRow { fact: _rid.sendOperatorID; enabled: page._faaRegion }
        SettingsComboRow { fact: _rid.operatorIDType; shown: _rid.operatorIDType.enumValues.length > 1 }
        SettingsFieldRow { fact: _rid.operatorIDEU; fieldWidth: page._fieldWidth; shown: page._euRegion }
        SettingsFieldRow { fact: _rid.operatorIDFAA; fieldWidth: page._fieldWidth; shown: !page._euRegion }
    }
    SettingsSection {
        sectionIndex: 3
        sectionName: "Self ID"
        condition: page.anyVisible([_rid.sendSelfID, _rid.selfIDType, _rid.selfIDFree, _rid.selfIDExtended, _rid.selfIDEmergency])
        SettingsCheckRow { fact: _rid.sendSelfID }
        SettingsComboRow { fact: _rid.selfIDType; enabled: page._selfIdOn }
        SettingsFieldRow { fact: _rid.selfIDFree; fieldWidth: page._fieldWidth; enabled: page._selfIdOn }
        SettingsFieldRow { fact: _rid.selfIDExtended; fieldWidth: page._fieldWidth; enabled: page._selfIdOn }
        SettingsFieldRow { fact: _rid.selfIDEmergency; fieldWidth: page._fieldWidth }
    }
    SettingsSection {
        sectionIndex: 4
        sectionName: "GroundStation Location"
        condition: page.anyVisible([_rid.locationType, _rid.latitudeFixed, _rid.longitudeFixed, _rid.altitudeFixed])
        SettingsComboRow { fact: _rid.locationType }
        SettingsFieldRow { fact: _rid.latitudeFixed; shown: page._fixedLocation }
        SettingsFieldRow { fact: _rid.longitudeFixed; shown: page._fixedLocation }
        SettingsFieldRow { fact: _rid.altitudeFixed; shown: page._fixedLocation }
        OptionalPanel {
            visible: page._liveLocation
            source: "qrc:/qml/Aerivon/GPS/GcsPositionStatus.qml"
            properties: ({ sourceEditable: false, heading: "", showBorder: false })
            missingText: qsTr("The station's live position shows here once positioning is available.")
        }
    }
    SettingsSection {
        sectionIndex: 5
        sectionName: "EU Vehicle Info"
        condition: page._euRegion && page.anyVisible([_rid.classificationType, _rid.categoryEU, _rid.classEU])
        SettingsComboRow { fact: _rid.classificationType }
        SettingsComboRow { fact: _rid.categoryEU; enabled: page._euClassification }
        SettingsComboRow { fact: _rid.classEU; enabled: page._euClassification }
    }
}
