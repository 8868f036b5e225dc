import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The formation demonstration of the planning page: aircraft that keep fixed north/east offsets
// from aircraft 1 along a straight leg or a turn, animated by the fleet controller's formation
// preview. Nothing is sent to any aircraft. Every input change, and the opening of the page,
// configures the preview; the inputs are locked while it plays, and it pauses when the page goes.
ColumnLayout {
    id: demo
    objectName: "drovi_formationDemo"
    spacing: _margin

    /// The fleet controller (its formation preview and maximum fleet size).
    property var fleet: null

    readonly property var preview: fleet ? fleet.formationPreview : null
    readonly property int maximumAircraft: fleet ? fleet.maximumAircraft : 16
    readonly property bool running: !!preview && preview.running
    readonly property var positions: preview ? preview.positions : []
    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2

    /// Hands the inputs to the preview (which starts again from 0 s); false, with the preview
    /// left as it was, while a field holds no value in its range or the preview refused them.
    function configure() {
        const fields = [countField, spacingField, speedField, altitudeField]
        if (!preview || fields.some(field => !field.acceptableInput)) {
            return false
        }
        return preview.configure(Number(countField.text), shapeChoice.currentIndex, Number(spacingField.text),
                                 routeChoice.currentIndex, Number(speedField.text), Number(altitudeField.text))
    }

    function slotText(entry) {
        const speed = Math.sqrt(entry.velocityNorth * entry.velocityNorth + entry.velocityEast * entry.velocityEast)
        return qsTr("Slot %1: N %2 m · E %3 m · Alt %4 m · Target speed %5 m/s")
                   .arg(entry.slot).arg(entry.north.toFixed(1)).arg(entry.east.toFixed(1)).arg(entry.altitude.toFixed(1))
                   .arg(speed.toFixed(1))
    }

    Component.onCompleted: configure()
    Component.onDestruction: {
        if (preview) {
            preview.pause()
        }
    }

    MOXLabel {
        objectName: "drovi_formationDemoTitle"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        font.bold: true
        text: qsTr("%1-aircraft route translation demo · No flight commands").arg(demo.positions.length)
    }
    MOXLabel {
        objectName: "drovi_formationDemoNote"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        color: Aerivon.globalPalette.textSecondary
        text: qsTr("Aircraft keep fixed north/east offsets from aircraft 1 and travel in the same direction and distance. Turns do not rotate the formation. Determine actual spacing from measured GPS errors.")
    }

    GridLayout {
        // Two pairs of label and field a line where the page is wide enough, one pair otherwise.
        columns: demo.width >= ScreenTools.defaultFontPixelWidth * 80 ? 4 : 2
        columnSpacing: demo._margin
        rowSpacing: demo._margin / 2
        enabled: !demo.running

        MOXLabel { text: qsTr("Aircraft count") }
        MOXTextField {
            id: countField
            objectName: "drovi_formationDemoCount"
            text: String(demo.maximumAircraft)
            validator: IntValidator { bottom: 2; top: demo.maximumAircraft }
            onTextEdited: if (acceptableInput) demo.configure()
        }
        MOXLabel { text: qsTr("Formation shape") }
        MOXComboBox {
            id: shapeChoice
            objectName: "drovi_formationDemoShape"
            model: [qsTr("Line abreast"), qsTr("Column"), qsTr("Wedge")]
            onActivated: demo.configure()
        }
        MOXLabel { text: qsTr("Route") }
        MOXComboBox {
            id: routeChoice
            objectName: "drovi_formationDemoRoute"
            model: [qsTr("Straight"), qsTr("Arc turn")]
            onActivated: demo.configure()
        }
        MOXLabel { text: qsTr("Spacing (m)") }
        MOXTextField {
            id: spacingField
            objectName: "drovi_formationDemoSpacing"
            text: "30"
            validator: DoubleValidator { bottom: 1; top: 1000; decimals: 1; notation: DoubleValidator.StandardNotation }
            onTextEdited: if (acceptableInput) demo.configure()
        }
        MOXLabel { text: qsTr("Leader speed (m/s)") }
        MOXTextField {
            id: speedField
            objectName: "drovi_formationDemoSpeed"
            text: "3"
            validator: DoubleValidator { bottom: 1; top: 50; decimals: 1; notation: DoubleValidator.StandardNotation }
            onTextEdited: if (acceptableInput) demo.configure()
        }
        MOXLabel { text: qsTr("Common reference altitude (m)") }
        MOXTextField {
            id: altitudeField
            objectName: "drovi_formationDemoAltitude"
            text: "30"
            validator: DoubleValidator { bottom: 1; top: 500; decimals: 1; notation: DoubleValidator.StandardNotation }
            onTextEdited: if (acceptableInput) demo.configure()
        }
    }

    RowLayout {
        spacing: demo._margin
        MOXButton {
            objectName: "drovi_formationDemoPlay"
            text: demo.running ? qsTr("Pause preview") : qsTr("Play preview")
            enabled: !!demo.preview
            onClicked: demo.running ? demo.preview.pause() : demo.preview.play()
        }
        MOXButton {
            objectName: "drovi_formationDemoReset"
            text: qsTr("Reset")
            enabled: !!demo.preview
            onClicked: demo.preview.reset()
        }
        MOXLabel {
            objectName: "drovi_formationDemoElapsed"
            text: qsTr("%1 s / 120 s").arg((demo.preview ? demo.preview.elapsedSeconds : 0).toFixed(1))
        }
    }

    MOXLabel {
        text: qsTr("North ↑ / East → · Automatic zoom")
        color: Aerivon.globalPalette.textSecondary
    }

    // North up: every entry fits, with at least 60 m across; a dot, the slot number and a line
    // along the velocity per entry.
    Canvas {
        id: canvas
        objectName: "drovi_formationDemoCanvas"
        Layout.fillWidth: true
        Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 16

        readonly property real minimumSpan: 60
        readonly property real inset: ScreenTools.defaultFontPixelHeight * 1.5
        /// The centre (metres north and east) and the pixels per metre of the current drawing.
        readonly property var frame: {
            let minN = Infinity, maxN = -Infinity, minE = Infinity, maxE = -Infinity
            for (const entry of demo.positions) {
                minN = Math.min(minN, entry.north); maxN = Math.max(maxN, entry.north)
                minE = Math.min(minE, entry.east); maxE = Math.max(maxE, entry.east)
            }
            if (!isFinite(minN)) {
                return { north: 0, east: 0, scale: 1 }
            }
            const scale = Math.min(Math.max(1, width - 2 * inset) / Math.max(maxE - minE, minimumSpan),
                                   Math.max(1, height - 2 * inset) / Math.max(maxN - minN, minimumSpan))
            return { north: (minN + maxN) / 2, east: (minE + maxE) / 2, scale: scale }
        }

        /// Where a point `north`/`east` metres from the leader's start is drawn.
        function toCanvas(north, east) {
            return Qt.point(width / 2 + (east - frame.east) * frame.scale, height / 2 - (north - frame.north) * frame.scale)
        }

        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()

        Connections {
            target: demo.preview
            function onUpdated() { canvas.requestPaint() }
        }

        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.fillStyle = Aerivon.globalPalette.windowInset
            ctx.fillRect(0, 0, width, height)
            ctx.font = Math.round(ScreenTools.smallFontPointSize * 1.3) + "px sans-serif"
            for (const entry of demo.positions) {
                const point = toCanvas(entry.north, entry.east)
                const speed = Math.sqrt(entry.velocityNorth * entry.velocityNorth + entry.velocityEast * entry.velocityEast)
                if (speed > 0) {
                    const length = Math.min(40, 8 + 2 * speed)
                    ctx.strokeStyle = Aerivon.globalPalette.colorGreen
                    ctx.lineWidth = 2
                    ctx.beginPath()
                    ctx.moveTo(point.x, point.y)
                    ctx.lineTo(point.x + entry.velocityEast / speed * length, point.y - entry.velocityNorth / speed * length)
                    ctx.stroke()
                }
                ctx.fillStyle = entry.slot === 1 ? Aerivon.globalPalette.accent : Aerivon.globalPalette.textPrimary
                ctx.beginPath()
                ctx.arc(point.x, point.y, entry.slot === 1 ? 5 : 4, 0, 2 * Math.PI)
                ctx.fill()
                ctx.fillText(String(entry.slot), point.x + 6, point.y - 6)
            }
        }
    }

    MOXLayoutRepeater {
        model: demo.positions.length
        delegate: MOXLabel {
            readonly property var entry: demo.positions[index]
            objectName: "drovi_formationDemoSlot_" + (index + 1)
            Layout.fillWidth: true
            text: entry ? demo.slotText(entry) : ""
        }
    }
}
