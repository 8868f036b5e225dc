import QtQuick
import MOX

MOXComboBox {
    id: control

    required property int altitudeFrame
    required property var vehicle

    // The entries offered: relative, absolute, terrain, calculated above terrain, less what the
    // options and the vehicle rule out.
    function frames(showAbsolute, terrainSupported) {
        const list = [Aerivon.AltitudeFrameRelative, Aerivon.AltitudeFrameAbsolute, Aerivon.AltitudeFrameTerrain, Aerivon.AltitudeFrameCalcAboveTerrain]
        return list.filter(function(frame) {
            if (frame === Aerivon.AltitudeFrameAbsolute && !showAbsolute && control.altitudeFrame !== Aerivon.AltitudeFrameAbsolute) {
                return false
            }
            if (frame === Aerivon.AltitudeFrameTerrain && !terrainSupported) {
                return false
            }
            return true
        })
    }

    readonly property var _frames: frames(Aerivon.corePlugin.options.showMissionAbsoluteAltitude,
                                          vehicle && vehicle.supports ? !!vehicle.supports.terrainFrame : false)

    model: _frames.map(function(frame) { return Aerivon.altitudeFrameExtraUnits(frame) })
    currentIndex: _frames.indexOf(altitudeFrame)
    onActivated: (index) => control.altitudeFrame = _frames[index]
}
