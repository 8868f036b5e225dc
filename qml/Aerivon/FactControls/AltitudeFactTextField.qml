import QtQuick
import MOX

FactTextField {
    property int altitudeFrame: Aerivon.AltitudeFrameNone

    extraUnitsLabel: Aerivon.altitudeFrameExtraUnits(altitudeFrame)
    showUnits: true
    showHelp: true
}
