import QtQuick
import MOX
import Aerivon.Controls

// The shared part of the obstacle-distance overlays: shown while the fly-view setting
// "showObstacleDistanceOverlay" is on and the vehicle's obstacle picture is available, repainted
// every 200 ms. The map and video variants draw `overlayModel` in `paintOverlay(ctx)`.
Item {
    id: control

    property var vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    // Range labels on the drawing.
    property bool showText: true
    // Draws one frame; the variants supply it.
    property var paintOverlay: null

    readonly property alias overlayModel: model
    readonly property var _avoidance: vehicle && vehicle.objectAvoidance ? vehicle.objectAvoidance : null
    readonly property var _flyViewSettings: Aerivon.settingsManager ? Aerivon.settingsManager.flyViewSettings : null
    readonly property bool settingOn: _flyViewSettings ? _flyViewSettings.showObstacleDistanceOverlay.rawValue === true : false
    readonly property bool available: _avoidance !== null && _avoidance.available === true
    // Followed only while shown: hidden, a turn of the vehicle re-evaluates nothing here.
    readonly property real vehicleHeading: visible && vehicle && vehicle.heading ? Number(vehicle.heading.rawValue) : NaN
    readonly property alias canvas: overlayCanvas

    // A range in the user's horizontal distance unit with two decimals.
    function rangeText(meters) {
        const units = Aerivon.unitsConversion
        const value = units ? Number(units.metersToAppSettingsHorizontalDistanceUnits(meters)) : meters
        return value.toFixed(2)
    }

    visible: settingOn && available

    ObstacleDistanceOverlayModel {
        id: model
        objectAvoidance: control._avoidance
        heading: control.vehicleHeading
    }

    Timer {
        interval: 200
        repeat: true
        running: control.visible
        onTriggered: overlayCanvas.requestPaint()
    }
    onVisibleChanged: if (visible) overlayCanvas.requestPaint()

    Canvas {
        id: overlayCanvas
        objectName: "obstacleDistanceCanvas"
        anchors.fill: parent
        // Frames painted so far (tests wait for a painted frame before grabbing).
        property int paintCount: 0
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            if (control.overlayModel.valid && control.paintOverlay) {
                control.paintOverlay(ctx)
            }
            paintCount++
        }
    }
}
