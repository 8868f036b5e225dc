import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Simulated ArduPilot aircraft on this computer: the start form (model, count, spacing, position,
// altitude, heading) proposed from the last start, the start and stop buttons and the launcher's
// status, aircraft and console output.
Flickable {
    id: page
    objectName: "drovi_sitlView"

    readonly property var controller: Aerivon.corePlugin ? Aerivon.corePlugin.sitlController : null
    readonly property bool _active: !!controller && controller.active
    readonly property var _lastStart: controller ? controller.lastStart : ({})
    readonly property int _count: countCombo.currentIndex + 1
    readonly property bool _spacingAccepted: spacingField.acceptableInput
    readonly property bool _inputAccepted: latitudeField.acceptableInput && longitudeField.acceptableInput
                                           && altitudeField.acceptableInput && headingField.acceptableInput
                                           && (_count === 1 || _spacingAccepted)
    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2

    clip: true
    contentHeight: form.implicitHeight + 2 * ScreenTools.defaultFontPixelHeight
    contentWidth: width

    function aircraftStateText(state) {
        switch (state) {
        case "ready": return qsTr("Connected")
        case "queued": return qsTr("Queued")
        case "starting": return qsTr("Starting")
        case "connecting": return qsTr("Waiting for heartbeat")
        case "stopping": return qsTr("Stopping")
        default: return qsTr("Stopped")
        }
    }

    function _startValue(key, fallback) {
        const value = page._lastStart[key]
        return value === undefined ? fallback : value
    }

    // C-locale numbers in their range.
    component NumberField: MOXTextField {
        property alias minimum: numberValidator.bottom
        property alias maximum: numberValidator.top
        property alias decimalPlaces: numberValidator.decimals
        Layout.fillWidth: true
        numericValuesOnly: true
        enabled: !page._active
        validator: DoubleValidator {
            id: numberValidator
            locale: "C"
            notation: DoubleValidator.StandardNotation
        }
    }

    MOXFileDialog {
        id: componentDialog
        objectName: "drovi_sitlComponentDialog"
        title: qsTr("Choose the simulation component manifest")
        nameFilters: [qsTr("Component manifests (*.json)")]
        folder: page.controller && page.controller.localComponents !== "" ? page.controller.localComponents.replace(/\/[^\/]*\.json$/, "") : ""
        onAcceptedForLoad: (file) => {
            page.controller.useLocalComponents(file)
            close()
        }
    }

    ColumnLayout {
        id: form
        x: ScreenTools.defaultFontPixelHeight
        y: ScreenTools.defaultFontPixelHeight
        width: Math.min(page.width - 2 * ScreenTools.defaultFontPixelHeight, ScreenTools.defaultFontPixelWidth * 90)
        spacing: page._margin

        MOXLabel {
            text: qsTr("SITL simulation")
            font.bold: true
            font.pointSize: ScreenTools.mediumFontPointSize
        }
        MOXLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("Run ArduPilot aircraft on this computer. Disconnect other aircraft before starting.")
        }
        MOXLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("First use downloads verified components from ArduPilot (about 17 MB per model). Later runs work offline. Downloads never install system software.")
        }

        // The operator's own simulator build instead of downloads, checked by its manifest.
        RowLayout {
            Layout.fillWidth: true
            spacing: page._margin
            MOXLabel {
                objectName: "drovi_sitlComponentSource"
                Layout.fillWidth: true
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                textFormat: Text.PlainText
                text: page.controller && page.controller.localComponents !== ""
                      ? qsTr("Components from this computer: %1").arg(page.controller.localComponents)
                      : qsTr("Components: verified downloads")
            }
            MOXButton {
                objectName: "drovi_sitlChooseComponents"
                text: qsTr("Use local components…")
                enabled: !!page.controller && !page._active
                onClicked: componentDialog.openForLoad()
            }
            MOXButton {
                objectName: "drovi_sitlUseDownloads"
                text: qsTr("Use downloads")
                visible: !!page.controller && page.controller.localComponents !== ""
                enabled: !page._active
                onClicked: page.controller.useLocalComponents("")
            }
        }

        GridLayout {
            columns: 2
            columnSpacing: page._margin
            rowSpacing: page._margin / 2
            Layout.fillWidth: true

            MOXLabel { text: qsTr("Aircraft model") }
            MOXComboBox {
                id: modelCombo
                objectName: "drovi_sitlModel"
                Layout.fillWidth: true
                enabled: !page._active
                model: [qsTr("Quadrotor"), qsTr("VTOL quadplane")]
                Component.onCompleted: currentIndex = page._startValue("model", 0) === 1 ? 1 : 0
            }

            MOXLabel { text: qsTr("Aircraft count") }
            MOXComboBox {
                id: countCombo
                objectName: "drovi_sitlCount"
                Layout.fillWidth: true
                enabled: !page._active
                model: Array.from({ length: page.controller ? page.controller.maximumAircraft : 1 }, (_, i) => String(i + 1))
                Component.onCompleted: {
                    const maximum = page.controller ? page.controller.maximumAircraft : 1
                    const count = Math.round(Number(page._startValue("count", 1)))
                    currentIndex = Math.max(1, Math.min(maximum, isNaN(count) ? 1 : count)) - 1
                }
            }

            MOXLabel { text: qsTr("Aircraft spacing (m)"); visible: page._count > 1 }
            NumberField {
                id: spacingField
                objectName: "drovi_sitlSpacing"
                visible: page._count > 1
                minimum: 1; maximum: 1000; decimalPlaces: 2
                text: page._startValue("spacing", 20)
            }

            MOXLabel { text: qsTr("Latitude (degrees)") }
            NumberField {
                id: latitudeField
                objectName: "drovi_sitlLatitude"
                minimum: -90; maximum: 90; decimalPlaces: 7
                text: page._startValue("latitude", 31.2304)
            }

            MOXLabel { text: qsTr("Longitude (degrees)") }
            NumberField {
                id: longitudeField
                objectName: "drovi_sitlLongitude"
                minimum: -180; maximum: 180; decimalPlaces: 7
                text: page._startValue("longitude", 121.4737)
            }

            MOXLabel { text: qsTr("Start altitude (m AMSL)") }
            NumberField {
                id: altitudeField
                objectName: "drovi_sitlAltitude"
                minimum: -1000; maximum: 10000; decimalPlaces: 2
                text: page._startValue("altitude", 15)
            }

            MOXLabel { text: qsTr("Heading (0–359.99 degrees)") }
            NumberField {
                id: headingField
                objectName: "drovi_sitlHeading"
                minimum: 0; maximum: 359.99; decimalPlaces: 2
                text: page._startValue("heading", 90)
            }
        }

        RowLayout {
            spacing: page._margin
            MOXButton {
                objectName: "drovi_sitlStart"
                text: qsTr("Start simulation")
                enabled: !!page.controller && page.controller.canStart && page._inputAccepted
                onClicked: page.controller.startFleet(modelCombo.currentIndex, Number(latitudeField.text), Number(longitudeField.text),
                                                      Number(altitudeField.text), Number(headingField.text), page._count,
                                                      page._spacingAccepted ? Number(spacingField.text) : 20)
            }
            MOXButton {
                objectName: "drovi_sitlStop"
                text: qsTr("Stop simulation")
                enabled: page._active && page.controller.state !== "stopping"
                onClicked: page.controller.stop()
            }
        }

        ProgressBar {
            Layout.fillWidth: true
            from: 0
            to: 1
            value: page.controller ? page.controller.progress : 0
            visible: page._active && page.controller.state !== "ready"
            indeterminate: !!page.controller && page.controller.state !== "downloading"
        }

        MOXLabel {
            objectName: "drovi_sitlStatus"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            // While a start is impossible the text says why, never "Ready to start.".
            text: !page.controller ? qsTr("Ready to start.")
                  : page.controller.startBlocker !== "" ? page.controller.startBlocker
                  : page.controller.message !== "" ? page.controller.message : qsTr("Ready to start.")
        }
        MOXLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            visible: page._count > 1
            text: qsTr("Aircraft start in a line to the right of the heading, with separate parameters and logs. More aircraft use more CPU and memory.")
        }

        MOXLayoutRepeater {
            model: page.controller ? page.controller.aircraft : []
            MOXLabel {
                objectName: "drovi_sitlAircraft_" + modelData.id
                text: qsTr("Aircraft %1 — %2").arg(modelData.id).arg(page.aircraftStateText(modelData.state))
            }
        }

        MOXButton {
            text: qsTr("Open session folder")
            visible: !!page.controller && page.controller.sessionFolder !== ""
            onClicked: Qt.openUrlExternally("file://" + page.controller.sessionFolder)
        }
        MOXLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("The simulation stops when this app closes. Flight controls and mission uploads affect the simulated aircraft while it is connected.")
        }

        MOXLogArea {
            objectName: "drovi_sitlOutput"
            Layout.fillWidth: true
            Layout.preferredHeight: 12 * ScreenTools.defaultFontPixelHeight
            visible: !!page.controller && page.controller.output !== ""
            wrapMode: TextEdit.WrapAnywhere
            font.family: "Consolas"
            font.pointSize: ScreenTools.smallFontPointSize
            text: page.controller ? page.controller.output : ""
            color: Aerivon.globalPalette.windowCard
            radius: ScreenTools.defaultBorderRadius
        }
    }
}
