import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Translated follower routes: the leader choice and the member check boxes come from the fleet
// controller's rows, the layout and spacing inputs go to its prepareLeaderRoute, and the route
// controller's rows, message and tracks show the result. Every edit makes the preview stale.
ColumnLayout {
    id: panel
    objectName: "drovi_routePanel"
    spacing: _margin

    /// The fleet controller (rows, selection, leader and the route controller).
    property var fleet: null
    property bool showCanvas: true

    readonly property var routes: fleet ? fleet.routeController : null
    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2
    readonly property int _shape: layoutChoice.currentIndex
    readonly property var _rows: routes ? routes.rows : []
    readonly property var _tracks: routes ? routes.tracks : []

    /// The fleet's aircraft ids in row order: the leader choices.
    property var _ids: []

    function _readIds() {
        const ids = []
        for (let i = 0; i < memberRepeater.count; ++i) {
            const item = memberRepeater.itemAt(i)
            if (item) {
                ids.push(item.vehicleId)
            }
        }
        _ids = ids
    }
    function _invalidate() {
        if (routes) {
            routes.invalidate()
        }
    }
    function _number(field, fallback) {
        const value = parseInt(field.text)
        return isNaN(value) ? fallback : value
    }
    function _rowText(row) {
        const status = row.regenerate ? qsTr("Regenerate required") : row.status
        return qsTr("Aircraft %1: N %2 m / E %3 m / Alt %4 m · %5 items · %6")
                   .arg(row.vehicleId).arg(row.north.toFixed(1)).arg(row.east.toFixed(1)).arg(row.up.toFixed(1))
                   .arg(row.count).arg(status)
               + qsTr(" · Slot %1").arg(row.slot)
    }
    function _placeText(row) {
        const start = [row.startLatitude.toFixed(6), row.startLongitude.toFixed(6)]
        if (row.hasLanding) {
            return qsTr("Start: %1, %2 · Landing: %3, %4").arg(start[0]).arg(start[1])
                       .arg(row.landingLatitude.toFixed(6)).arg(row.landingLongitude.toFixed(6))
        }
        return qsTr("Start: %1, %2 · No explicit final Land").arg(start[0]).arg(start[1])
    }

    RowLayout {
        spacing: panel._margin
        MOXLabel { text: qsTr("Leader") }
        MOXComboBox {
            id: leaderChoice
            objectName: "drovi_routeLeader"
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 16
            model: panel._ids.map(id => qsTr("Aircraft %1").arg(id))
            enabled: !!panel.fleet && !panel.fleet.busy
            currentIndex: panel.fleet ? panel._ids.indexOf(panel.fleet.leaderId) : -1
            onActivated: (index) => { panel.fleet.leaderId = panel._ids[index] }
        }
        MOXButton {
            objectName: "drovi_routePlanLeader"
            text: qsTr("Plan leader route")
            enabled: !!panel.fleet && panel.fleet.leaderId > 0
            onClicked: {
                if (panel.fleet.activate(panel.fleet.leaderId) && typeof mainWindow !== "undefined") {
                    mainWindow.showPlanView()
                }
            }
        }
    }

    Flow {
        Layout.fillWidth: true
        spacing: panel._margin
        Repeater {
            id: memberRepeater
            model: panel.fleet
            onItemAdded: Qt.callLater(panel._readIds)
            onItemRemoved: Qt.callLater(panel._readIds)
            delegate: MOXCheckBox {
                readonly property int vehicleId: model.vehicleId
                objectName: "drovi_routeMember_" + model.vehicleId
                text: qsTr("Aircraft %1").arg(model.vehicleId)
                checked: model.selected
                enabled: !panel.fleet.busy
                onClicked: panel.fleet.setSelected(model.vehicleId, checked)
            }
        }
    }

    GridLayout {
        columns: 2
        columnSpacing: panel._margin
        rowSpacing: panel._margin / 2

        MOXLabel { text: qsTr("Route layout") }
        MOXComboBox {
            id: layoutChoice
            objectName: "drovi_routeLayout"
            model: [qsTr("Initial positions"), qsTr("Line abreast"), qsTr("Triangle"), qsTr("Rectangle"), qsTr("Circle")]
            onActivated: panel._invalidate()
        }
        MOXLabel { text: panel._shape === 4 ? qsTr("Circle radius (m)") : qsTr("Front/back spacing (m)") }
        MOXTextField {
            id: forwardField
            objectName: "drovi_routeForward"
            text: "60"
            enabled: panel._shape !== 1
            validator: IntValidator { bottom: 1; top: 1000 }
            onTextEdited: panel._invalidate()
        }
        MOXLabel { text: qsTr("Left/right spacing (m)") }
        MOXTextField {
            id: sideField
            objectName: "drovi_routeSide"
            text: "60"
            enabled: panel._shape !== 4
            validator: IntValidator { bottom: 1; top: 1000 }
            onTextEdited: panel._invalidate()
        }
        MOXLabel { text: qsTr("Height step per slot (m)") }
        MOXTextField {
            id: stepField
            objectName: "drovi_routeHeightStep"
            text: "0"
            validator: IntValidator { bottom: 0; top: 100 }
            onTextEdited: panel._invalidate()
        }
        MOXLabel { text: qsTr("Heading (0=N, 90=E)") }
        MOXTextField {
            id: headingField
            objectName: "drovi_routeHeading"
            text: "0"
            validator: IntValidator { bottom: 0; top: 359 }
            onTextEdited: panel._invalidate()
        }
    }

    RowLayout {
        spacing: panel._margin
        MOXButton {
            objectName: "drovi_routeGenerate"
            text: panel._shape === 0 ? qsTr("Generate translated preview") : qsTr("Generate formation preview")
            enabled: !!panel.fleet && !panel.fleet.busy && !panel.fleet.readbackBusy
            onClicked: panel.fleet.prepareLeaderRoute(panel.fleet.leaderId, panel._shape, panel._number(forwardField, 60),
                                                      panel._number(sideField, 60), panel._number(stepField, 0),
                                                      panel._number(headingField, 0))
        }
        MOXButton {
            objectName: "drovi_routeUpload"
            text: qsTr("Upload copied routes")
            enabled: !!panel.routes && panel.routes.ready && !panel.fleet.busy
            onClicked: uploadConfirm.open()
        }
    }

    MOXLabel {
        objectName: "drovi_routeMessage"
        Layout.fillWidth: true
        visible: text !== ""
        wrapMode: Text.WordWrap
        text: panel.routes ? panel.routes.message : ""
        // Verified uploads in the success colour, a preview or an upload under way in the normal
        // one, a stop or a failed check as a warning.
        color: !panel.routes ? Aerivon.globalPalette.textPrimary
               : panel.routes.succeeded ? Aerivon.globalPalette.successText
               : panel.routes.ready || panel.routes.busy ? Aerivon.globalPalette.textPrimary
               : Aerivon.globalPalette.warningText
    }

    MOXLayoutRepeater {
        model: panel._rows
        delegate: ColumnLayout {
            objectName: "drovi_routeRow_" + modelData.vehicleId
            Layout.fillWidth: true
            spacing: 0
            MOXLabel {
                objectName: "drovi_routeRowText_" + modelData.vehicleId
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: panel._rowText(modelData)
                color: modelData.regenerate ? Aerivon.globalPalette.warningText : Aerivon.globalPalette.textPrimary
            }
            MOXLabel {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: panel._placeText(modelData)
                color: Aerivon.globalPalette.textSecondary
            }
        }
    }

    Canvas {
        id: canvas
        objectName: "drovi_routeCanvas"
        visible: panel.showCanvas
        Layout.fillWidth: true
        Layout.preferredHeight: visible ? ScreenTools.defaultFontPixelHeight * 16 : 0
        readonly property var tracks: panel._tracks
        onTracksChanged: requestPaint()
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()

        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.fillStyle = Aerivon.globalPalette.windowInset
            ctx.fillRect(0, 0, width, height)
            let minN = Infinity, maxN = -Infinity, minE = Infinity, maxE = -Infinity
            for (const track of tracks) {
                for (const p of track.points) {
                    minN = Math.min(minN, p.north); maxN = Math.max(maxN, p.north)
                    minE = Math.min(minE, p.east); maxE = Math.max(maxE, p.east)
                }
            }
            if (!isFinite(minN)) {
                return
            }
            const span = Math.max(maxN - minN, maxE - minE, 20)
            const margin = ScreenTools.defaultFontPixelHeight
            const scale = Math.min(width, height) > 2 * margin ? (Math.min(width, height) - 2 * margin) / span : 1
            const cn = (minN + maxN) / 2, ce = (minE + maxE) / 2
            const x = (p) => width / 2 + (p.east - ce) * scale
            const y = (p) => height / 2 - (p.north - cn) * scale
            // Members first, the leader last and emphasised on top.
            for (let t = tracks.length - 1; t >= 0; --t) {
                const points = tracks[t].points
                const leader = t === 0
                ctx.strokeStyle = leader ? Aerivon.globalPalette.accent : Aerivon.globalPalette.textPrimary
                ctx.lineWidth = leader ? 3 : 1
                ctx.beginPath()
                for (let i = 0; i < points.length; ++i) {
                    if (i === 0) ctx.moveTo(x(points[i]), y(points[i]))
                    else ctx.lineTo(x(points[i]), y(points[i]))
                }
                ctx.stroke()
                for (let i = 0; i < points.length; ++i) {
                    const start = i === 0
                    const land = points[i].command === 21
                    if (!start && !land) continue
                    ctx.fillStyle = start ? Aerivon.globalPalette.colorGreen : Aerivon.globalPalette.colorRed
                    ctx.beginPath()
                    ctx.arc(x(points[i]), y(points[i]), leader ? 5 : 3.5, 0, 2 * Math.PI)
                    ctx.fill()
                }
                ctx.fillStyle = Aerivon.globalPalette.textPrimary
                ctx.fillText(String(tracks[t].vehicleId), x(points[0]) + 6, y(points[0]) - 6)
            }
        }
    }

    MOXPopupDialogFactory {
        id: uploadConfirm
        dialogComponent: Component {
            MOXSimpleMessageDialog {
                objectName: "drovi_routeUploadConfirm"
                title: qsTr("Upload copied routes")
                text: qsTr("This overwrites missions on %1 previewed followers and verifies each by readback. The leader mission is unchanged.\nThis does not arm or start flight. If some uploads fail, completed aircraft are not rolled back automatically.").arg(panel._rows.length)
                buttons: Dialog.Ok | Dialog.Cancel
                acceptFunction: function() {
                    panel.routes.upload()
                }
            }
        }
    }
}
