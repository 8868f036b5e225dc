import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import "Indicators.js" as Indicators

// The RC receiver's signal strength, while the vehicle has a radio that reports it.
Item {
    id: control
    objectName: "toolbar_rcRSSIIndicator"

    property var activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property real rssi: activeVehicle && activeVehicle.vehicle ? Number(activeVehicle.vehicle.rcRSSI.rawValue) : NaN
    readonly property bool showIndicator: activeVehicle !== null && Indicators.showRcRssi(activeVehicle.supports ? activeVehicle.supports.radio : false, rssi)

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    MOXPalette { id: rcPalette }

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: ScreenTools.defaultFontPixelWidth / 2
        MOXColoredImage {
            width: ScreenTools.defaultFontPixelHeight * 1.8
            height: width
            source: "/qmlimages/RC.svg"
            color: rcPalette.textPrimary
            sourceSize.height: height
        }
        MOXColoredImage {
            objectName: "toolbar_rcRSSIBars"
            width: ScreenTools.defaultFontPixelHeight * 1.5
            height: width
            anchors.verticalCenter: parent.verticalCenter
            source: Indicators.rcSignalIcon(control.rssi)
            color: rcPalette.textPrimary
            sourceSize.height: height
        }
    }

    // Takes the press for itself, so the map under the toolbar never sees the tap.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: mainWindow.showIndicatorDrawer(rcPage, control)
    }

    Component {
        id: rcPage
        GridLayout {
            columns: 2
            columnSpacing: ScreenTools.defaultFontPixelWidth * 2
            MOXLabel { Layout.columnSpan: 2; font.bold: true; text: qsTr("RC RSSI Status") }
            MOXLabel { text: qsTr("RSSI") }
            MOXLabel { text: control.rssi + "%" }
        }
    }
}
