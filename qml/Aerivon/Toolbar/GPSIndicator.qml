import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import "VehicleText.js" as VehicleText

// The vehicle's GPS: the icon (dimmed without satellites), the satellite count and the HDOP.
// A click opens the details.
RowLayout {
    id: control
    objectName: "toolbar_gpsIndicator"

    property var activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _gps: activeVehicle && activeVehicle.gps ? activeVehicle.gps : null
    readonly property bool showIndicator: true
    readonly property real _count: _gps ? Number(_gps.count.rawValue) : NaN
    readonly property real _hdop: _gps ? Number(_gps.hdop.rawValue) : NaN

    spacing: ScreenTools.defaultFontPixelWidth / 2

    MOXPalette { id: gpsPalette }

    MOXColoredImage {
        Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 1.8
        Layout.preferredWidth: Layout.preferredHeight
        source: "/qmlimages/GPS.svg"
        color: gpsPalette.textPrimary
        opacity: control._count > 0 ? 1 : 0.5
        sourceSize.height: height
        fillMode: Image.PreserveAspectFit
    }

    ColumnLayout {
        spacing: 0
        visible: control._gps !== null && isFinite(control._hdop)
        MOXLabel {
            objectName: "gpsIndicator_count"
            text: VehicleText.formatValue(control._count, 0, 0, 255)
        }
        MOXLabel {
            objectName: "gpsIndicator_hdop"
            text: VehicleText.formatValue(control._hdop, 1, 0)
        }
    }

    TapHandler {
        onTapped: mainWindow.showIndicatorDrawer(gpsPage, control)
    }

    Component {
        id: gpsPage

        GridLayout {
            columns: 2
            columnSpacing: ScreenTools.defaultFontPixelWidth * 2
            readonly property var gps: control._gps

            MOXLabel { Layout.columnSpan: 2; font.bold: true; text: qsTr("Vehicle GPS Status") }
            MOXLabel { text: qsTr("Satellites") }
            MOXLabel { text: gps ? VehicleText.formatValue(gps.count.rawValue, 0, 0, 255) : "--" }
            MOXLabel { text: qsTr("GPS Lock") }
            MOXLabel { text: gps ? gps.lock.enumStringValue : "--" }
            MOXLabel { text: qsTr("HDOP") }
            MOXLabel { text: gps ? VehicleText.formatValue(gps.hdop.rawValue, 1, 0) : "--" }
            MOXLabel { text: qsTr("VDOP") }
            MOXLabel { text: gps ? VehicleText.formatValue(gps.vdop.rawValue, 1, 0) : "--" }
            MOXLabel { text: qsTr("Course Over Ground") }
            MOXLabel { text: gps ? VehicleText.formatValue(gps.courseOverGround.rawValue, 1, 0, 360) : "--" }
        }
    }
}
