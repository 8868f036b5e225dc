import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The mission's defaults: the altitude frame and altitude new items get (after an altitude
// change, with a button that gives it to every planned item in the mission's altitude frame), the
// mission's flight speed, and the speeds the flight time is worked out from.
ColumnLayout {
    id: root

    required property var missionController
    /// The plan's vehicle (its type decides which speeds apply, its firmware the frames offered).
    property var vehicle: null

    readonly property var _app: Aerivon.settingsManager.appSettings
    readonly property var _settingsItem: missionController.visualItems.count > 0 ? missionController.visualItems.get(0) : null
    readonly property var _speedSection: _settingsItem && _settingsItem.speedSection ? _settingsItem.speedSection : null
    readonly property bool _missionSpecifiesSpeed: _speedSection !== null && _speedSection.available && _speedSection.specifyFlightSpeed
    readonly property bool _vtol: vehicle !== null && vehicle.vtol
    readonly property bool _multiRotor: vehicle !== null && vehicle.multiRotor
    readonly property bool _showCruise: vehicle !== null && !_multiRotor
    readonly property bool _showHover: _multiRotor || _vtol
    readonly property bool _terrainSupported: vehicle !== null && vehicle.supports !== null && vehicle.supports.terrainFrame

    // The frames the altitude frame dialog leaves out: the terrain frame without the vehicle's
    // support, and, once the mission has items, every frame but the current one.
    function removedFrames() {
        const current = missionController.globalAltitudeFrame
        const all = [Aerivon.AltitudeFrameRelative, Aerivon.AltitudeFrameAbsolute, Aerivon.AltitudeFrameTerrain,
                     Aerivon.AltitudeFrameCalcAboveTerrain, Aerivon.AltitudeFrameMixed]
        return all.filter(function(frame) {
            if (frame === current) {
                return false
            }
            if (missionController.visualItems.count > 1) {
                return true
            }
            return frame === Aerivon.AltitudeFrameMixed || (frame === Aerivon.AltitudeFrameTerrain && !root._terrainSupported)
        })
    }

    spacing: ScreenTools.defaultFontPixelHeight / 2

    RowLayout {
        Layout.fillWidth: true
        MOXLabel { Layout.fillWidth: true; text: qsTr("Alt Frame") }
        MOXButton {
            objectName: "missionDefaultsEditor_altFrame"
            text: Aerivon.altitudeFrameShortDescription(root.missionController.globalAltitudeFrame)
            onClicked: altFrameDialogFactory.open({
                currentAltFrame: root.missionController.globalAltitudeFrame,
                rgRemoveModes: root.removedFrames(),
                updateAltFrameFn: function(frame) { root.missionController.globalAltitudeFrame = frame }
            })
        }
    }
    MOXPopupDialogFactory {
        id: altFrameDialogFactory
        dialogComponent: Component { AltFrameDialog { objectName: "missionDefaultsEditor_altFrameDialog" } }
    }

    LabelledFactTextField {
        objectName: "missionDefaultsEditor_altitude"
        Layout.fillWidth: true
        label: qsTr("Altitude")
        fact: root._app.defaultMissionItemAltitude
    }
    RowLayout {
        Layout.fillWidth: true
        objectName: "missionDefaultsEditor_applyRow"
        visible: root.missionController.applyDefaultMissionAltitudeAvailable
        MOXLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("Apply new altitude to all mission items?")
        }
        MOXButton {
            objectName: "missionDefaultsEditor_apply"
            text: qsTr("Apply")
            small: true
            onClicked: root.missionController.applyDefaultMissionAltitude()
        }
    }

    RowLayout {
        Layout.fillWidth: true
        visible: root._speedSection !== null && root._speedSection.available
        MOXCheckBox {
            objectName: "missionDefaultsEditor_specifySpeed"
            Layout.fillWidth: true
            text: qsTr("Flight Speed")
            checked: root._speedSection ? root._speedSection.specifyFlightSpeed : false
            onClicked: root._speedSection.specifyFlightSpeed = checked
        }
        FactTextField {
            objectName: "missionDefaultsEditor_flightSpeed"
            fact: root._speedSection ? root._speedSection.flightSpeed : null
            enabled: root._missionSpecifiesSpeed
        }
    }

    SectionHeader {
        id: speedsHeader
        objectName: "missionDefaultsEditor_speedsHeader"
        Layout.fillWidth: true
        visible: root._showCruise || root._showHover
        text: qsTr("Expected Vehicle Speeds")
        checkable: true
        checked: false
    }
    ColumnLayout {
        objectName: "missionDefaultsEditor_speeds"
        Layout.fillWidth: true
        visible: speedsHeader.visible && speedsHeader.checked
        MOXLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font.pointSize: ScreenTools.smallFontPointSize
            text: qsTr("The following speed values are used to calculate total mission time. They do not affect the flight speed for the mission.")
        }
        LabelledFactTextField {
            objectName: "missionDefaultsEditor_cruiseSpeed"
            Layout.fillWidth: true
            visible: root._showCruise
            enabled: !root._missionSpecifiesSpeed
            label: root._vtol ? qsTr("FW - Flight speed") : qsTr("Flight speed")
            fact: root._app.offlineEditingCruiseSpeed
        }
        LabelledFactTextField {
            objectName: "missionDefaultsEditor_hoverSpeed"
            Layout.fillWidth: true
            visible: root._showHover
            enabled: !root._missionSpecifiesSpeed
            label: root._vtol ? qsTr("MR - Flight speed") : qsTr("Flight speed")
            fact: root._app.offlineEditingHoverSpeed
        }
        LabelledFactTextField {
            objectName: "missionDefaultsEditor_ascentSpeed"
            Layout.fillWidth: true
            visible: root._showHover
            label: root._vtol ? qsTr("MR - Ascent speed") : qsTr("Ascent speed")
            fact: root._app.offlineEditingAscentSpeed
        }
        LabelledFactTextField {
            objectName: "missionDefaultsEditor_descentSpeed"
            Layout.fillWidth: true
            visible: root._showHover
            label: root._vtol ? qsTr("MR - Descent speed") : qsTr("Descent speed")
            fact: root._app.offlineEditingDescentSpeed
        }
    }
}
