import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The altitude of one rally point: the value, the frame it is measured in (relative to home,
// AMSL, and above terrain where the point already uses it or the vehicle supports it), what the
// vehicle's firmware does with it, and what to do when the ground height could not be found.
ColumnLayout {
    id: root

    required property var rallyPoint
    /// The plan's vehicle: its firmware decides the seed altitude and the help text.
    property var vehicle: null

    readonly property bool _px4: vehicle !== null && vehicle.px4Firmware === true
    readonly property bool _arduPilot: vehicle !== null && vehicle.apmFirmware === true
    readonly property bool _offerTerrain: (rallyPoint !== null && rallyPoint.altitudeFrame === Aerivon.AltitudeFrameTerrain)
                                          || (vehicle !== null && vehicle.supports && vehicle.supports.terrainFrame === true)
    readonly property var _frames: _offerTerrain ? [Aerivon.AltitudeFrameRelative, Aerivon.AltitudeFrameAbsolute, Aerivon.AltitudeFrameTerrain]
                                                 : [Aerivon.AltitudeFrameRelative, Aerivon.AltitudeFrameAbsolute]

    function frameText(frame) {
        switch (frame) {
        case Aerivon.AltitudeFrameAbsolute: return qsTr("AMSL")
        case Aerivon.AltitudeFrameTerrain: return qsTr("Terrain")
        default: return qsTr("Relative")
        }
    }

    function helpText() {
        if (_px4) {
            return qsTr("Ground altitude at this point. Return and descent altitudes are measured from it.")
        }
        if (_arduPilot) {
            return qsTr("Flight altitude at this point. Plane flies to this altitude and loiters there. Copter returns at the higher of this altitude and RTL_ALT, then lands. Set it high enough to clear terrain and obstacles.")
        }
        return qsTr("Altitude of this point. How it is used depends on the vehicle firmware.")
    }

    function terrainFailureText() {
        return rallyPoint && rallyPoint.altitudeFrame === Aerivon.AltitudeFrameAbsolute
                ? qsTr("Terrain elevation is unavailable. Enter the AMSL altitude manually.")
                : qsTr("Terrain elevation is unavailable. Select AMSL to enter the altitude manually.")
    }

    /// The frame chosen in the box: ArduPilot starts from the default mission altitude, PX4 from
    /// the ground height under the point.
    function chooseFrame(frame) {
        if (!rallyPoint) {
            return
        }
        const seed = _arduPilot ? Aerivon.settingsManager.appSettings.defaultMissionItemAltitude.rawValue : 0
        rallyPoint.changeAltitudeFrame(frame, seed, _px4)
    }

    spacing: ScreenTools.defaultFontPixelHeight / 4

    // Field and frame side by side, or the frame below the field in a narrow panel.
    GridLayout {
        Layout.fillWidth: true
        columns: root.width >= ScreenTools.defaultFontPixelWidth * 26 ? 2 : 1
        columnSpacing: ScreenTools.defaultFontPixelWidth / 2
        rowSpacing: ScreenTools.defaultFontPixelHeight / 4

        AltitudeFactTextField {
            objectName: "rallyPointAltitudeEditor_altitude"
            Layout.fillWidth: true
            Layout.minimumWidth: ScreenTools.defaultFontPixelWidth * 12
            fact: root.rallyPoint ? root.rallyPoint.altitude : null
            altitudeFrame: root.rallyPoint ? root.rallyPoint.altitudeFrame : Aerivon.AltitudeFrameNone
            showHelp: false
        }
        MOXComboBox {
            objectName: "rallyPointAltitudeEditor_frame"
            Layout.fillWidth: parent.columns === 1
            model: root._frames.map(function(frame) { return root.frameText(frame) })
            currentIndex: root.rallyPoint ? Math.max(0, root._frames.indexOf(root.rallyPoint.altitudeFrame)) : 0
            onActivated: function(index) { root.chooseFrame(root._frames[index]) }
        }
    }

    MOXLabel {
        objectName: "rallyPointAltitudeEditor_terrainFailed"
        Layout.fillWidth: true
        visible: root.rallyPoint !== null && root.rallyPoint.terrainQueryFailed
        wrapMode: Text.WordWrap
        color: Aerivon.globalPalette.warningText
        text: root.terrainFailureText()
    }

    MOXLabel {
        objectName: "rallyPointAltitudeEditor_help"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        font.pointSize: ScreenTools.smallFontPointSize
        text: root.helpText()
    }
}
