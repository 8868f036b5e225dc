import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// Which vehicle is the active one, while more than one is connected. The page lists a button
// per vehicle; pressing one makes that vehicle active. The expanded part turns the multi-vehicle
// panel of the fly view on or off.
RowLayout {
    id: control
    objectName: "toolbar_multiVehicleSelector"

    readonly property var _manager: Aerivon.multiVehicleManager
    readonly property var activeVehicle: _manager ? _manager.activeVehicle : null
    readonly property int _vehicleCount: _manager && _manager.vehicles ? _manager.vehicles.count : 0
    readonly property bool showIndicator: _vehicleCount > 1

    // "Vehicle <id>" for every vehicle, made again when the count or the active vehicle changes.
    readonly property var vehicleLabels: {
        const labels = []
        const vehicles = _manager ? _manager.vehicles : null
        const count = _vehicleCount
        const active = activeVehicle
        for (let i = 0; vehicles && i < count; i++) {
            const vehicle = vehicles.get(i)
            if (vehicle) {
                labels.push(qsTr("Vehicle") + " " + vehicle.id)
            }
        }
        return labels
    }

    // Makes the vehicle named by a label active; false when that vehicle is gone (nothing changes).
    function selectVehicleFromLabel(label) {
        const text = String(label)
        const id = parseInt(text.substring(text.indexOf(" ") + 1))
        const vehicle = _manager && !isNaN(id) ? _manager.getVehicleById(id) : null
        if (!vehicle) {
            return false
        }
        _manager.activeVehicle = vehicle
        return true
    }

    spacing: ScreenTools.defaultFontPixelWidth / 2

    MOXPalette { id: selectorPalette }

    MOXColoredImage {
        Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 1.8
        Layout.preferredWidth: Layout.preferredHeight
        Layout.alignment: Qt.AlignVCenter
        source: "/InstrumentValueIcons/airplane.svg"
        color: selectorPalette.textPrimary
        sourceSize.height: height
        fillMode: Image.PreserveAspectFit
    }

    ColumnLayout {
        spacing: 0
        Layout.alignment: Qt.AlignVCenter
        MOXLabel {
            text: qsTr("Vehicle")
            font.pointSize: ScreenTools.smallFontPointSize
        }
        MOXLabel {
            objectName: "multiVehicleSelector_activeId"
            text: control.activeVehicle ? control.activeVehicle.id : qsTr("N/A")
            font.pointSize: ScreenTools.mediumFontPointSize
        }
    }

    // Takes the press for itself, so the map under the toolbar never sees the tap.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: mainWindow.showIndicatorDrawer(selectorPage, control)
    }

    Component {
        id: selectorPage

        ToolIndicatorPage {
            objectName: "multiVehicleSelectorPage"
            showExpand: true
            contentComponent: selectorContent
            expandedComponent: selectorExpanded
        }
    }

    Component {
        id: selectorContent

        ColumnLayout {
            spacing: ScreenTools.defaultFontPixelHeight / 4

            MOXLabel { text: qsTr("Select Vehicle"); font.bold: true }

            MOXLayoutRepeater {
                model: control.vehicleLabels
                delegate: MOXButton {
                    required property string modelData
                    objectName: "multiVehicleSelector_" + modelData.substring(modelData.indexOf(" ") + 1)
                    Layout.fillWidth: true
                    text: modelData
                    // The active vehicle's button stands out.
                    primary: control.activeVehicle !== null && modelData === qsTr("Vehicle") + " " + control.activeVehicle.id
                    onClicked: {
                        if (control.selectVehicleFromLabel(modelData)) {
                            mainWindow.closeIndicatorDrawer()
                        }
                    }
                }
            }
        }
    }

    Component {
        id: selectorExpanded

        ColumnLayout {
            FactCheckBoxSlider {
                objectName: "multiVehicleSelector_enablePanel"
                Layout.fillWidth: true
                text: qsTr("Enable Multi-Vehicle Panel")
                fact: Aerivon.settingsManager ? Aerivon.settingsManager.appSettings.enableMultiVehiclePanel : null
            }
        }
    }
}
