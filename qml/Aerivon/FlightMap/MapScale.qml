import QtQuick
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// The map's scale: a bar of a round length (metric, or feet and miles when distances show in
// feet) with its length above it, white on satellite maps. The bar is edged in the other colour
// and the length sits on a plate of it, so that both read on whatever lies below: imagery, drawn
// maps, or the bare background shown where no tile has loaded (an edge drawn round each letter
// of so small a text closed up the letters instead). With autoHide it fades out 3 s after the
// last change of zoom or size.
Item {
    id: root

    property var mapControl: null
    property bool autoHide: false

    readonly property real _referenceWidth: 100
    readonly property real _tickWidth: 2
    readonly property color _color: mapControl && mapControl.isSatelliteMap ? "white" : "black"
    readonly property color _edgeColor: mapControl && mapControl.isSatelliteMap ? "black" : "white"
    readonly property var _units: Aerivon.unitsConversion
    readonly property bool imperial: _units !== null && _units.appSettingsHorizontalDistanceUnitsString === "ft"
    property real barLength: 0
    property string scaleLabel: ""

    width: Math.max(barLength, scaleText.implicitWidth)
    height: scaleText.implicitHeight + ScreenTools.defaultFontPixelHeight

    // The distance across the reference width on this scale's own row, whole metres.
    function _measure() {
        if (!mapControl || !mapControl.mapReady) {
            return NaN
        }
        const row = root.mapToItem(mapControl, 0, height / 2)
        const a = mapControl.toCoordinate(Qt.point(0, row.y), false)
        const b = mapControl.toCoordinate(Qt.point(_referenceWidth, row.y), false)
        if (!a.isValid || !b.isValid) {
            return NaN
        }
        return Math.round(a.distanceTo(b))
    }

    function calculateScale() {
        const bar = MapItemGeometry.scaleBarFor(_measure(), imperial)
        barLength = _referenceWidth * bar.lengthFactor
        scaleLabel = bar.label
        if (autoHide) {
            opacity = 1
            fadeTimer.restart()
        }
    }

    // Deferred through a timer of the scale's own, so that a recalculation still due when the
    // scale goes away (a closed editor or panel) dies with it.
    function triggerRecalc() { recalcTimer.restart() }
    Timer {
        id: recalcTimer
        interval: 0
        onTriggered: root.calculateScale()
    }

    onImperialChanged: triggerRecalc()
    onMapControlChanged: triggerRecalc()
    Component.onCompleted: triggerRecalc()
    Connections {
        target: root.mapControl
        ignoreUnknownSignals: true
        function onWidthChanged() { root.triggerRecalc() }
        function onHeightChanged() { root.triggerRecalc() }
        function onZoomLevelChanged() { root.triggerRecalc() }
        function onMapReadyChanged() { root.triggerRecalc() }
    }

    Timer {
        id: fadeTimer
        interval: 3000
        onTriggered: if (root.autoHide) fadeAnimation.start()
    }
    NumberAnimation {
        id: fadeAnimation
        target: root
        property: "opacity"
        to: 0
        duration: 500
    }

    Rectangle {
        objectName: "scalePlate"
        anchors.fill: scaleText
        anchors.leftMargin: -ScreenTools.defaultFontPixelWidth / 2
        anchors.rightMargin: -ScreenTools.defaultFontPixelWidth / 2
        radius: ScreenTools.defaultFontPixelWidth / 2
        color: Qt.rgba(root._edgeColor.r, root._edgeColor.g, root._edgeColor.b, 0.75)
        visible: scaleText.text !== ""
    }
    MOXLabel {
        id: scaleText
        objectName: "scaleText"
        anchors.right: bar.right
        anchors.bottom: bar.top
        anchors.bottomMargin: 1
        horizontalAlignment: Text.AlignRight
        text: root.scaleLabel
        color: root._color
        font.bold: true
    }

    Item {
        id: bar
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        width: root.barLength
        height: ScreenTools.defaultFontPixelHeight
        visible: root.barLength > 0

        // The two end ticks and the line between them, each over its edge one pixel wider on
        // every side; the edges drawn first, so that no edge covers a stroke.
        readonly property var strokes: [
            Qt.rect(0, 0, root._tickWidth, height),
            Qt.rect(root._tickWidth, (height - 2) / 2, Math.max(0, root.barLength - 2 * root._tickWidth), 2),
            Qt.rect(root.barLength - root._tickWidth, 0, root._tickWidth, height)
        ]
        Repeater {
            model: bar.strokes
            Rectangle {
                required property rect modelData
                x: modelData.x - 1; y: modelData.y - 1
                width: modelData.width + 2; height: modelData.height + 2
                color: root._edgeColor
            }
        }
        Repeater {
            model: bar.strokes
            Rectangle {
                required property rect modelData
                x: modelData.x; y: modelData.y
                width: modelData.width; height: modelData.height
                color: root._color
            }
        }
    }
}
