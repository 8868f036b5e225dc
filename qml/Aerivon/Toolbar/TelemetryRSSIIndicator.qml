import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The telemetry radio's signal, while the vehicle reports radio status. A click opens the radio
// figures of both ends.
Item {
    id: control
    objectName: "toolbar_telemetryRSSIIndicator"

    property var activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _radio: activeVehicle && activeVehicle.radioStatus ? activeVehicle.radioStatus : null
    readonly property bool showIndicator: _radio !== null && Number(_radio.lrssi.rawValue) !== 0 && isFinite(Number(_radio.lrssi.rawValue))

    implicitWidth: icon.width
    implicitHeight: icon.height

    MOXPalette { id: rssiPalette }

    MOXColoredImage {
        id: icon
        width: ScreenTools.defaultFontPixelHeight * 1.8
        height: width
        anchors.verticalCenter: parent.verticalCenter
        source: "/qmlimages/TelemRSSI.svg"
        color: rssiPalette.textPrimary
        sourceSize.height: height
    }

    // Takes the press for itself, so the map under the toolbar never sees the tap.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: mainWindow.showIndicatorDrawer(rssiPage, control)
    }

    Component {
        id: rssiPage

        GridLayout {
            columns: 2
            columnSpacing: ScreenTools.defaultFontPixelWidth * 2
            readonly property var radio: control._radio

            MOXLabel { Layout.columnSpan: 2; font.bold: true; text: qsTr("Telemetry RSSI Status") }
            MOXLabel { text: qsTr("Local RSSI:") }
            MOXLabel { text: radio ? radio.lrssi.rawValue + " dBm" : "" }
            MOXLabel { text: qsTr("Remote RSSI:") }
            MOXLabel { text: radio ? radio.rrssi.rawValue + " dBm" : "" }
            MOXLabel { text: qsTr("RX Errors:") }
            MOXLabel { text: radio ? radio.rxErrors.rawValue : "" }
            MOXLabel { text: qsTr("Errors Fixed:") }
            MOXLabel { text: radio ? radio.fixed.rawValue : "" }
            MOXLabel { text: qsTr("TX Buffer:") }
            MOXLabel { text: radio ? radio.txBuffer.rawValue : "" }
            MOXLabel { text: qsTr("Local Noise:") }
            MOXLabel { text: radio ? radio.lNoise.rawValue : "" }
            MOXLabel { text: qsTr("Remote Noise:") }
            MOXLabel { text: radio ? radio.rNoise.rawValue : "" }
        }
    }
}
