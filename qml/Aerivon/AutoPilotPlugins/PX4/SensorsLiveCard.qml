import QtQuick
import QtQuick.Layouts
import Aerivon
import Aerivon.Controls
import MOX

import "PX4SensorsRows.js" as Rows

// The live card of the Sensors page: the vehicle following its attitude (in 3D, or the attitude
// widget on a software renderer), roll, pitch and heading, and the sensor devices by name.
ConfigRowsPanel {
    id: card

    required property var page
    required property var sensorsController

    readonly property var _vehicle: page._vehicle
    readonly property real _roll: _vehicle && _vehicle.roll ? Number(_vehicle.roll.rawValue) : NaN
    readonly property real _pitch: _vehicle && _vehicle.pitch ? Number(_vehicle.pitch.rawValue) : NaN
    readonly property real _heading: _vehicle && _vehicle.heading ? Number(_vehicle.heading.rawValue) : NaN

    function angleText(value, decimals, wrap) {
        if (!isFinite(value)) {
            return "--"
        }
        let shown = Number(value.toFixed(decimals))
        if (shown === 0 || (wrap && shown === 360)) {
            shown = 0
        }
        return shown.toFixed(decimals) + "°"
    }

    Item {
        Layout.fillWidth: true
        Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 12
        visible: GraphicsInfo.api !== GraphicsInfo.Null && GraphicsInfo.api !== GraphicsInfo.Unknown
        Loader {
            anchors.fill: parent
            active: GraphicsInfo.api !== GraphicsInfo.Software
            sourceComponent: SensorsVehicleView {
                live: true
                vehicleKind: card.page.vehicleKind
                roll: card._roll
                pitch: card._pitch
                heading: card._heading
            }
        }
        Loader {
            anchors.centerIn: parent
            active: GraphicsInfo.api === GraphicsInfo.Software
            source: "qrc:/qml/Aerivon/FlightMap/Widgets/MOXAttitudeWidget.qml"
            onLoaded: {
                item.size = Qt.binding(function() { return ScreenTools.defaultFontPixelHeight * 10 })
                item.vehicle = Qt.binding(function() { return card._vehicle })
            }
        }
    }
    GridLayout {
        columns: 2
        MOXLabel { text: qsTr("Roll") }
        MOXLabel { objectName: "sensorsLive_roll"; text: card.angleText(card._roll, 1, false) }
        MOXLabel { text: qsTr("Pitch") }
        MOXLabel { objectName: "sensorsLive_pitch"; text: card.angleText(card._pitch, 1, false) }
        MOXLabel { text: qsTr("Heading") }
        MOXLabel { objectName: "sensorsLive_heading"; text: card.angleText(card._heading, 0, true) }
    }
    Repeater {
        model: { void card.page._paramRevision; return Rows.hardwareDevices(card.page.rawValueOf, card.page.paramExists) }
        RowLayout {
            required property var modelData
            MOXLabel { text: modelData.label }
            MOXLabel {
                color: Aerivon.globalPalette.textSecondary
                text: card.sensorsController.deviceDescription(Number(card.page.rawValueOf(modelData.param)))
            }
        }
    }
    MOXLabel {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        font.pointSize: ScreenTools.smallFontPointSize
        text: qsTr("Tilt and turn the vehicle: the model should follow. If it moves the wrong way, change the autopilot rotation.")
    }
}
