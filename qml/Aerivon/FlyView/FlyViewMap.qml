import QtQuick
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// The fly view's map: every vehicle at its position with its heading, the active vehicle's track
// while it is armed, and its home position. A vehicle whose position is unknown (never reported,
// or reported as NaN) is not drawn.
FlightMap {
    id: control
    objectName: "flyView_map"

    mapName: "FlightDisplayView"
    allowGCSLocationCenter: true
    allowVehicleLocationCenter: true

    readonly property var _vehicles: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.vehicles : null
    readonly property var _activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _trajectory: _activeVehicle && _activeVehicle.trajectoryPoints ? _activeVehicle.trajectoryPoints : null

    Component.onCompleted: {
        center = Aerivon.flightMapPosition
        zoomLevel = Aerivon.flightMapZoom
    }
    onCenterChanged: Aerivon.flightMapPosition = center
    onZoomLevelChanged: Aerivon.flightMapZoom = zoomLevel

    // The active vehicle's track.
    MapPolyline {
        id: trackLine
        objectName: "flyView_track"
        line.width: 3
        line.color: "#be781c"
        z: Aerivon.zOrderTrajectoryLines
    }

    function _reloadTrack() {
        trackLine.path = control._trajectory ? control._trajectory.list() : []
    }
    on_TrajectoryChanged: _reloadTrack()

    Connections {
        target: control._trajectory
        function onPointAdded(coordinate) { trackLine.addCoordinate(coordinate) }
        function onUpdateLastPoint(coordinate) {
            if (trackLine.pathLength() > 0) {
                trackLine.replaceCoordinate(trackLine.pathLength() - 1, coordinate)
            } else {
                trackLine.addCoordinate(coordinate)
            }
        }
        function onPointsCleared() { trackLine.path = [] }
    }

    // Home of the active vehicle.
    MapQuickItem {
        objectName: "flyView_homeMarker"
        visible: control._activeVehicle !== null && control._activeVehicle.homePosition.isValid
                 && isFinite(control._activeVehicle.homePosition.latitude) && isFinite(control._activeVehicle.homePosition.longitude)
        coordinate: control._activeVehicle ? control._activeVehicle.homePosition : QtPositioning.coordinate()
        anchorPoint: Qt.point(homeLabel.width / 2, homeLabel.height / 2)
        z: Aerivon.zOrderMapItems
        sourceItem: Rectangle {
            id: homeLabel
            width: ScreenTools.defaultFontPixelHeight * 1.5
            height: width
            radius: width / 2
            color: Aerivon.globalPalette.mapIndicator
            MOXLabel { anchors.centerIn: parent; text: "H"; font.bold: true; color: "white" }
        }
    }

    MapItemView {
        model: control._vehicles

        delegate: MapQuickItem {
            id: vehicleMarker
            required property var object
            readonly property var coordinateValue: object.coordinate
            readonly property bool positionKnown: coordinateValue.isValid && isFinite(coordinateValue.latitude) && isFinite(coordinateValue.longitude)
            readonly property real headingValue: object.vehicle ? Number(object.vehicle.heading.rawValue) : NaN
            readonly property bool isActive: object === control._activeVehicle

            objectName: "flyView_vehicleMarker_" + object.id
            visible: positionKnown
            coordinate: positionKnown ? coordinateValue : QtPositioning.coordinate()
            anchorPoint: Qt.point(vehicleIcon.width / 2, vehicleIcon.height / 2)
            z: Aerivon.zOrderVehicles

            sourceItem: Item {
                id: vehicleIcon
                width: ScreenTools.defaultFontPixelHeight * (vehicleMarker.isActive ? 3 : 2.2)
                height: width

                Canvas {
                    anchors.fill: parent
                    // An unknown heading draws a plain disc instead of an arrow that points nowhere.
                    readonly property bool headingKnown: isFinite(vehicleMarker.headingValue) && Math.abs(vehicleMarker.headingValue) <= 720
                    // Headings are from north; the map may be turned.
                    rotation: (headingKnown ? vehicleMarker.headingValue : 0) - control.bearing
                    onHeadingKnownChanged: requestPaint()
                    onPaint: {
                        const ctx = getContext("2d")
                        ctx.reset()
                        const w = width, h = height
                        ctx.fillStyle = vehicleMarker.isActive ? "#EE3424" : "#C72B27"
                        ctx.strokeStyle = "white"
                        ctx.lineWidth = 2
                        ctx.beginPath()
                        if (headingKnown) {
                            ctx.moveTo(w / 2, h * 0.05)
                            ctx.lineTo(w * 0.9, h * 0.9)
                            ctx.lineTo(w / 2, h * 0.7)
                            ctx.lineTo(w * 0.1, h * 0.9)
                            ctx.closePath()
                        } else {
                            ctx.arc(w / 2, h / 2, w * 0.3, 0, 2 * Math.PI)
                        }
                        ctx.fill()
                        ctx.stroke()
                    }
                }

                MOXLabel {
                    anchors.top: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: control._vehicles && control._vehicles.count > 1
                    text: vehicleMarker.object.id
                    font.bold: true
                }
            }
        }
    }
}
