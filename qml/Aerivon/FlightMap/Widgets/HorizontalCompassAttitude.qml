import QtQuick
import MOX
import Aerivon.Controls

// Attitude and compass side by side on a pill.
Rectangle {
    id: control

    property var vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    property var missionController: null

    readonly property real _margin: width * 0.025
    readonly property real _innerRadius: (width - 3 * _margin) / 4
    readonly property real extraInset: 0
    readonly property real extraValuesWidth: height / 2

    width: Math.min((Window.window ? Window.window.width : 1280) * 0.2, ScreenTools.defaultFontPixelHeight * 15)
    height: _innerRadius * 2 + _margin * 2
    radius: height / 2
    color: horizontalPalette.window

    MOXPalette { id: horizontalPalette }
    DeadMouseArea { anchors.fill: parent }

    Row {
        anchors.centerIn: parent
        spacing: control._margin
        MOXAttitudeWidget { size: control._innerRadius * 2; vehicle: control.vehicle }
        MOXCompassWidget { size: control._innerRadius * 2; vehicle: control.vehicle }
    }
}
