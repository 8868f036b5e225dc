import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX

MOXPopupDialog {
    id: root

    property var rgRemoveModes: []
    property var updateAltFrameFn: null
    property int currentAltFrame: Aerivon.AltitudeFrameRelative

    title: qsTr("Altitude Frame")
    buttons: Dialog.Close

    // The frames offered, in order, with their help lines.
    function offeredFrames(showAbsolute) {
        const all = [
            { frame: Aerivon.AltitudeFrameRelative, help: qsTr("Altitude above home position") },
            { frame: Aerivon.AltitudeFrameAbsolute, help: qsTr("Altitude above mean sea level") },
            { frame: Aerivon.AltitudeFrameTerrain, help: qsTr("Altitude above terrain at waypoint using MAVLink terrain protocol") },
            { frame: Aerivon.AltitudeFrameCalcAboveTerrain, help: qsTr("Altitudes are terrain-relative; converting to AMSL before upload") },
            { frame: Aerivon.AltitudeFrameMixed, help: qsTr("Each waypoint specifies its own altitude frame") }
        ]
        const removed = rgRemoveModes.slice()
        if (!showAbsolute && currentAltFrame !== Aerivon.AltitudeFrameAbsolute) {
            removed.push(Aerivon.AltitudeFrameAbsolute)
        }
        return all.filter(function(entry) { return removed.indexOf(entry.frame) < 0 })
    }

    ColumnLayout {
        spacing: ScreenTools.defaultFontPixelHeight / 2

        MOXLabel { text: qsTr("Altitude frame for mission items"); font.pointSize: ScreenTools.smallFontPointSize }

        MOXLayoutRepeater {
            model: root.offeredFrames(Aerivon.corePlugin.options.showMissionAbsoluteAltitude)

            Button {
                id: frameButton
                objectName: "altFrameDialog_frame" + modelData.frame
                Layout.fillWidth: true
                hoverEnabled: !ScreenTools.isMobile
                readonly property bool _accent: pressed || hovered || modelData.frame === root.currentAltFrame
                background: Rectangle {
                    radius: ScreenTools.defaultFontPixelHeight / 2
                    color: frameButton._accent ? Aerivon.globalPalette.accent : Aerivon.globalPalette.windowCard
                }
                contentItem: Column {
                    MOXLabel {
                        text: Aerivon.altitudeFrameShortDescription(modelData.frame)
                        color: frameButton._accent ? Aerivon.globalPalette.accentText : Aerivon.globalPalette.textPrimary
                    }
                    MOXLabel {
                        width: ScreenTools.defaultFontPixelWidth * 40
                        text: modelData.help
                        wrapMode: Text.WordWrap
                        font.pointSize: ScreenTools.smallFontPointSize
                        color: frameButton._accent ? Aerivon.globalPalette.accentText : Aerivon.globalPalette.textPrimary
                    }
                }
                onClicked: {
                    if (root.updateAltFrameFn) {
                        root.updateAltFrameFn(modelData.frame)
                    }
                    root.close()
                }
            }
        }
    }
}
