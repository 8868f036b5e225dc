import QtQuick
import QtQuick3D
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.GeoMap
import "GeoMapAltitude.js" as GeoMapAltitude

// One vehicle on the map: its top-down icon in 2D, crossfading into a paper dart with the
// vehicle's attitude in 3D. It stands at the vehicle's reported altitude plus the home terrain
// bias, so that a vehicle landed at home sits on the drawn terrain.
GeoMapItem {
    id: root

    property var vehicle: null
    property real size: ScreenTools.defaultFontPixelHeight * 3

    readonly property var _activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property real _dimming: (vehicle && vehicle === _activeVehicle) ? 1.0 : 0.5
    readonly property real _heading: _angle(vehicle ? vehicle.heading : null)
    readonly property real _roll: _angle(vehicle ? vehicle.roll : null)
    readonly property real _pitch: _angle(vehicle ? vehicle.pitch : null)
    readonly property var _camera: scene ? scene.camera : null
    property real _homeTerrainBias: 0
    readonly property real _modelScale: _camera ? size * _camera.distance * _camera.unitsPerPixelAtUnitDistance / 100 : 1

    // In 3D each change of a dart draws the whole scene again. The active vehicle's dart leads:
    // it moves at once (and turns as told below) and ticks the scene's pacer. The other darts
    // follow: their moves and turns go in with the leader's next one, or after the pacer's
    // fallback when it is still.
    readonly property var _pacer: scene ? scene.nodePacer : null
    property bool _leadsDarts: !!vehicle && vehicle === _activeVehicle
    node3DPacer: (_pacer && !_leadsDarts) ? _pacer : null
    onScenePositionChanged: {
        _tickPacer()
        _takeTurnAlong()
    }
    function _tickPacer() {
        if (_leadsDarts && _pacer && node3DSeen) {
            _pacer.tick()
        }
    }
    Binding {
        target: root._pacer
        property: "leading"
        value: true
        when: root._pacer !== null && root._leadsDarts && root.visible && root.node3DSeen
    }

    // A fact's value in degrees, 0 when it is missing or not a number. Read as the raw value,
    // whose changes reach the display paced with the vehicle's other values (once a frame, four
    // times a second for other vehicles), so that they share frames with the rest of the view.
    function _angle(fact) {
        const value = fact ? Number(fact.rawValue) : NaN
        return isFinite(value) ? value : 0
    }

    // The elevation data's height at home minus the home altitude the vehicle reports; 0 without
    // a usable home. Sampled on events only: terrain lookups do not notify.
    function _updateHomeTerrainBias() {
        _homeTerrainBias = GeoMapAltitude.homeTerrainBias(surfaceModel, vehicle ? vehicle.homePosition : null)
    }

    width: size
    height: size
    anchorPoint: Qt.point(width / 2, height / 2)
    altitudeMode: GeoMapItem.Absolute
    coordinate: vehicle ? QtPositioning.coordinate(vehicle.coordinate.latitude, vehicle.coordinate.longitude,
                                                   vehicle.coordinate.altitude + _homeTerrainBias)
                        : QtPositioning.coordinate()
    visible: vehicle ? vehicle.coordinate.isValid : false

    Component.onCompleted: {
        _turnDart(true)
        _iconHeading = _heading
    }

    // The dart's attitude as drawn (pitch, roll, heading). A turn that moves the dart's tips by
    // less than half a pixel is not seen, and each change has the whole 3D scene drawn again: the
    // dart turns once an angle has moved by more than that (about a degree for a 50 px dart), and
    // to the exact attitude as it fades in.
    readonly property real _visibleTurn: size > 0 ? Math.asin(Math.min(1, 1 / size)) * 180 / Math.PI : 0
    property vector3d _dartAttitude: Qt.vector3d(0, 0, 0)
    property bool _turnHeld: false
    // The leading dart's turn of half a pixel to a pixel waits for the vehicle's next attitude
    // update, which the window draws anyway for the instruments (or for the dart's move, or the
    // other darts' changes going in, whichever comes first), at most turnWaitMs; a turn of a
    // pixel or more goes at once. On a steady turn the dart had the scene drawn again with every
    // attitude update; now, where each update turns it by less than a pixel, with every second
    // one. Whatever turn is left, even one too small to ask for a frame, goes in with those frames.
    property int turnWaitMs: 750
    property bool _turnWaitOver: false
    function _endTurnWaitUpdate() {
        _turnWaitOver = true
    }
    function _attitudeTurn() {
        const drawn = _dartAttitude
        const headingTurn = Math.abs(((_heading - drawn.z) % 360 + 540) % 360 - 180)
        return Math.max(Math.abs(_pitch - drawn.x), Math.abs(_roll - drawn.y), headingTurn)
    }
    function _turnDart(always) {
        const turn = always ? 0 : _attitudeTurn()
        if (!always && turn <= _visibleTurn) {
            // Back within half a pixel of the drawn attitude: nothing to wait for.
            turnWait.stop()
            return
        }
        if (!always && node3DSeen && node3DPacer && node3DPacer.hold()) {
            _turnHeld = true
            return
        }
        if (!always && turn < 2 * _visibleTurn && turnWaitMs > 0 && _leadsDarts && _pacer && node3DSeen) {
            if (!turnWait.running) {
                _turnWaitOver = false
                turnWait.interval = turnWaitMs
                turnWait.start()
                Qt.callLater(_endTurnWaitUpdate)
                return
            }
            if (!_turnWaitOver) {
                return // the same update's other angles
            }
        }
        turnWait.stop()
        _turnHeld = false
        _dartAttitude = Qt.vector3d(_pitch, _roll, _heading)
        _tickPacer()
    }
    // The leading dart in a frame that draws the scene anyway: it takes its attitude as it is.
    function _takeTurnAlong() {
        if (_leadsDarts && node3DSeen && (turnWait.running || _attitudeTurn() > 1e-3)) {
            turnWait.stop()
            _dartAttitude = Qt.vector3d(_pitch, _roll, _heading)
        }
    }
    Timer {
        id: turnWait
        onTriggered: root._turnDart(true)
    }
    Connections {
        target: root._leadsDarts ? root._pacer : null
        function onReleased() { root._takeTurnAlong() }
    }
    Connections {
        target: root.node3DPacer
        function onReleased() {
            if (root._turnHeld) {
                root._turnDart(true)
            }
        }
    }
    onNode3DPacerChanged: {
        if (_turnHeld && !node3DPacer) {
            _turnDart(true)
        }
    }
    on_PitchChanged: _turnDart(false)
    on_RollChanged: _turnDart(false)
    on_HeadingChanged: {
        _turnDart(false)
        _turnIcon()
    }
    onNode3DSeenChanged: _turnDart(true)

    // The icon's heading, held while the icon is faded out (a turn of it would draw a frame).
    property real _iconHeading: 0
    function _turnIcon() {
        if (contentOpacity2D > 0) {
            _iconHeading = _heading
        }
    }
    onContentOpacity2DChanged: _turnIcon()

    onVehicleChanged: _updateHomeTerrainBias()
    onSurfaceModelChanged: _updateHomeTerrainBias()

    Image {
        id: vehicleIcon
        objectName: "geoMapVehicleIcon"
        anchors.fill: parent
        source: root.vehicle ? root.vehicle.vehicleImageOpaque : ""
        mipmap: true
        sourceSize.width: root.size
        fillMode: Image.PreserveAspectFit
        opacity: root.contentOpacity2D * root._dimming
        rotation: root._iconHeading + (root._camera ? root._camera.heading : 0)
    }

    delegate3D: Component {
        // Still while faded out (2D): the attitude of every vehicle would redraw the scene.
        Node {
            eulerRotation.z: root.node3DSeen ? -root._dartAttitude.z : 0
            scale: root.node3DSeen ? Qt.vector3d(root._modelScale, root._modelScale, root._modelScale) : Qt.vector3d(1, 1, 1)

            Model {
                objectName: "geoMapVehicleDart"
                eulerRotation: root.node3DSeen ? Qt.vector3d(root._dartAttitude.x, root._dartAttitude.y, 0) : Qt.vector3d(0, 0, 0)
                geometry: PaperPlaneGeometry {}
                opacity: root._dimming
                // The dart carries its colours per vertex; both faces are drawn.
                materials: DefaultMaterial {
                    vertexColorsEnabled: true
                    cullMode: Material.NoCulling
                }
            }
        }
    }

    Connections {
        target: root.surfaceModel
        ignoreUnknownSignals: true
        function onTerrainDataChanged() { root._updateHomeTerrainBias() }
    }

    Connections {
        target: root.vehicle
        ignoreUnknownSignals: true
        function onHomePositionChanged() { root._updateHomeTerrainBias() }
    }
}
