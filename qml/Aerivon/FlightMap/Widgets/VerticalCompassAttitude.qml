import QtQuick
import MOX
import Aerivon.Controls

// Attitude above compass, large.
Rectangle {
    id: control

    property var vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    property var missionController: null

    readonly property real _outerRadius: width / 2
    readonly property real _innerDiameter: (_outerRadius - width * 0.025) * 2
    readonly property real extraInset: 0
    readonly property real extraValuesWidth: _outerRadius

    width: ScreenTools.defaultFontPixelHeight * 10
    height: width * 2
    radius: _outerRadius
    color: verticalPalette.window

    MOXPalette { id: verticalPalette }
    DeadMouseArea { anchors.fill: parent }

    Column {
        anchors.centerIn: parent
        spacing: control.width * 0.025
        MOXAttitudeWidget { size: control._innerDiameter; vehicle: control.vehicle }
        MOXCompassWidget { size: control._innerDiameter; vehicle: control.vehicle }
    }
}
