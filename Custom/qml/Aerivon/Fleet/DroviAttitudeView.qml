import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The attitude of every connected aircraft: one card each, in up to four columns, compact when
// more than four aircraft are connected. "View aircraft" makes the card's aircraft the active one
// and shows the flight view.
Item {
    id: page
    objectName: "drovi_attitudeView"

    readonly property var _manager: Aerivon.multiVehicleManager
    readonly property var _vehicles: _manager ? _manager.vehicles : null
    readonly property int _count: _vehicles ? _vehicles.count : 0
    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelHeight
        spacing: page._margin

        MOXLabel {
            objectName: "drovi_attitudeTitle"
            text: qsTr("All attitudes · %1 connected").arg(page._count)
            font.bold: true
            font.pointSize: ScreenTools.mediumFontPointSize
        }
        MOXLabel {
            objectName: "drovi_attitudeWaiting"
            visible: page._count === 0
            text: qsTr("Waiting for aircraft heartbeat")
            color: Aerivon.globalPalette.textSecondary
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true

            GridLayout {
                id: grid
                width: parent ? parent.width : 0
                columns: Math.max(1, Math.min(4, page._count))
                columnSpacing: page._margin
                rowSpacing: page._margin

                MOXLayoutRepeater {
                    model: page._vehicles
                    delegate: DroviAttitudeCard {
                        required property var object
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        vehicle: object
                        compact: page._count > 4
                        onViewRequested: {
                            page._manager.activeVehicle = object
                            mainWindow.showFlyView()
                        }
                    }
                }
            }
        }
    }
}
