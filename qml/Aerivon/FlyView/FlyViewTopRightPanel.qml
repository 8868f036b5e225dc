import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// With several vehicles: the list of vehicles and, below it, two pages: the selection and the
// commands for all selected vehicles at once, and the active vehicle's camera control.
Rectangle {
    id: control
    objectName: "flyViewTopRightPanel"

    property var guidedController: null
    property real maximumHeight: parent ? parent.height : 0
    property real maximumWidth: parent ? parent.width : 0

    readonly property var _manager: Aerivon.multiVehicleManager
    readonly property var _appSettings: Aerivon.settingsManager ? Aerivon.settingsManager.appSettings : null
    readonly property int _vehicleCount: _manager && _manager.vehicles ? _manager.vehicles.count : 0
    readonly property bool panelEnabled: _vehicleCount > 1 && (_appSettings ? _appSettings.enableMultiVehiclePanel.rawValue === true : true)

    // The selected vehicles, refreshed whenever the selection or a vehicle's state changes.
    property var selectedVehicles: []
    property int _stateTick: 0

    readonly property var selectedIds: selectedVehicles.map(v => v.id).sort((a, b) => a - b)
    readonly property bool anyDisarmed: { _stateTick; return selectedVehicles.some(v => !v.armed) }
    readonly property bool anyArmed: { _stateTick; return selectedVehicles.some(v => v.armed) }
    readonly property bool anyCanStart: { _stateTick; return selectedVehicles.some(v => v.armed && v.flightMode !== v.missionFlightMode) }
    readonly property bool anyCanPause: { _stateTick; return selectedVehicles.some(v => v.armed && v.supports && v.supports.pauseVehicle) }

    function _refreshSelection() {
        const list = []
        const selected = _manager ? _manager.selectedVehicles : null
        for (let i = 0; selected && i < selected.count; i++) {
            list.push(selected.get(i))
        }
        selectedVehicles = list
        if (guidedController) {
            guidedController.selectedVehicles = list
        }
    }

    // The width of a row of items side by side.
    function _naturalWidth(flow) {
        let width = 0
        let count = 0
        for (let i = 0; i < flow.children.length; i++) {
            const child = flow.children[i]
            if (child.visible) {
                width += child.implicitWidth
                count++
            }
        }
        return width + Math.max(0, count - 1) * flow.spacing
    }

    function _run(actionCode) {
        if (guidedController) {
            guidedController.selectedVehicles = selectedVehicles
            guidedController.confirmAction(actionCode)
        }
    }

    visible: panelEnabled
    // Wide enough for every card's header and values and for both pages, as far as the room allows.
    width: Math.min(Math.max(ScreenTools.defaultFontPixelWidth * 40, multiPage.implicitWidth + ScreenTools.defaultFontPixelHeight,
                             vehicleList.preferredWidth + ScreenTools.defaultFontPixelHeight + 2, cameraPage.implicitWidth + ScreenTools.defaultFontPixelHeight),
                    Math.max(ScreenTools.defaultFontPixelWidth * 30, maximumWidth))
    height: Math.min(maximumHeight, Math.max(pageArea.implicitHeight, vehicleList.contentHeight + pageArea.implicitHeight + ScreenTools.defaultFontPixelHeight * 1.5))
    radius: ScreenTools.defaultBorderRadius
    color: Qt.rgba(panelPalette.window.r, panelPalette.window.g, panelPalette.window.b, 0.9)
    clip: true

    MOXPalette { id: panelPalette }

    Connections {
        target: control._manager ? control._manager.selectedVehicles : null
        function onCountChanged() { control._refreshSelection() }
    }
    Connections {
        target: control._manager ? control._manager.vehicles : null
        function onCountChanged() { control._refreshSelection() }
    }
    Component.onCompleted: _refreshSelection()

    // Vehicle state the enable rules read; vehicles do not notify a JS array of their changes.
    Repeater {
        model: control.selectedVehicles
        delegate: Item {
            required property var modelData
            Connections {
                target: modelData
                function onArmedChanged() { control._stateTick++ }
                function onFlightModeChanged() { control._stateTick++ }
            }
        }
    }

    // Clicks stop here instead of reaching the map.
    MouseArea { anchors.fill: parent; hoverEnabled: true; onWheel: (wheel) => wheel.accepted = true }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelHeight / 2
        spacing: ScreenTools.defaultFontPixelHeight / 2

        MultiVehicleList {
            id: vehicleList
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        Item {
            id: pageArea
            Layout.fillWidth: true
            // The layout sets the height: follow the pages through the implicit height.
            Layout.preferredHeight: implicitHeight
            implicitHeight: swipe.implicitHeight + indicator.height

            SwipeView {
                id: swipe
                width: parent.width
                implicitHeight: Math.max(multiPage.implicitHeight, cameraPage.showControl ? cameraPage.implicitHeight : 0)
                clip: true

                ColumnLayout {
                    id: multiPage
                    spacing: ScreenTools.defaultFontPixelHeight / 4

                    MOXLabel {
                        objectName: "multiVehicle_selected"
                        text: qsTr("Vehicles Selected: ") + (control.selectedIds.length > 0 ? control.selectedIds.join(", ") : "-")
                    }
                    Flow {
                        id: selectionRow
                        Layout.fillWidth: true
                        Layout.preferredWidth: control._naturalWidth(selectionRow)
                        Layout.preferredHeight: childrenRect.height
                        spacing: ScreenTools.defaultFontPixelWidth / 2
                        MOXButton {
                            objectName: "multiVehicle_selectAll"
                            text: qsTr("Select All")
                            enabled: control.selectedVehicles.length < control._vehicleCount
                            onClicked: {
                                const vehicles = control._manager.vehicles
                                for (let i = 0; i < vehicles.count; i++) {
                                    const vehicle = vehicles.get(i)
                                    if (!control.selectedVehicles.includes(vehicle)) {
                                        control._manager.selectVehicle(vehicle.id)
                                    }
                                }
                            }
                        }
                        MOXButton {
                            objectName: "multiVehicle_deselectAll"
                            text: qsTr("Deselect All")
                            enabled: control.selectedVehicles.length > 0
                            onClicked: {
                                for (const vehicle of control.selectedVehicles.slice()) {
                                    control._manager.deselectVehicle(vehicle.id)
                                }
                            }
                        }
                    }
                    MOXLabel { text: qsTr("Multi Vehicle Actions"); font.bold: true }
                    // The commands go on a further line where the panel is narrow.
                    Flow {
                        id: actionRow
                        Layout.fillWidth: true
                        Layout.preferredWidth: control._naturalWidth(actionRow)
                        Layout.preferredHeight: childrenRect.height
                        spacing: ScreenTools.defaultFontPixelWidth / 2
                        MOXButton {
                            objectName: "multiVehicle_arm"
                            text: qsTr("Arm")
                            enabled: control.anyDisarmed
                            onClicked: control._run(control.guidedController.actionMVArm)
                        }
                        MOXButton {
                            objectName: "multiVehicle_disarm"
                            text: qsTr("Disarm")
                            enabled: control.anyArmed
                            onClicked: control._run(control.guidedController.actionMVDisarm)
                        }
                        MOXButton {
                            objectName: "multiVehicle_start"
                            text: qsTr("Start")
                            enabled: control.anyCanStart
                            onClicked: control._run(control.guidedController.actionMVStartMission)
                        }
                        MOXButton {
                            objectName: "multiVehicle_pause"
                            text: qsTr("Pause")
                            enabled: control.anyCanPause
                            onClicked: control._run(control.guidedController.actionMVPause)
                        }
                    }
                }

                // The active vehicle's camera.
                Item {
                    objectName: "multiVehicle_cameraPage"
                    implicitHeight: Math.max(cameraPage.implicitHeight, noCamera.implicitHeight)
                    PhotoVideoControl {
                        id: cameraPage
                        objectName: "multiVehicle_cameraControl"
                        anchors.centerIn: parent
                        vehicle: control._manager ? control._manager.activeVehicle : null
                    }
                    MOXLabel {
                        id: noCamera
                        anchors.centerIn: parent
                        visible: !cameraPage.showControl
                        text: qsTr("No camera on the active vehicle")
                    }
                }
            }

            PageIndicator {
                id: indicator
                anchors.top: swipe.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                count: swipe.count
                currentIndex: swipe.currentIndex
                delegate: Rectangle {
                    required property int index
                    width: ScreenTools.defaultFontPixelHeight / 2
                    height: width
                    radius: width / 2
                    color: panelPalette.textPrimary
                    opacity: index === indicator.currentIndex ? 1 : 0.4
                }
            }
        }
    }
}
