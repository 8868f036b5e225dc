import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// The connected aircraft at the top right of the flight view: their number and the radio network,
// the active aircraft's camera control, the choice of the active aircraft with its attitude card,
// shortcuts to the fleet pages and, with two or more aircraft, one line per aircraft with its
// link, mode and motion.
Rectangle {
    id: control
    objectName: "flyViewTopRightPanel"

    property var guidedController: null
    property real maximumHeight: parent ? parent.height : 0
    property real maximumWidth: parent ? parent.width : 0

    readonly property var _manager: Aerivon.multiVehicleManager
    readonly property var _vehicles: _manager ? _manager.vehicles : null
    readonly property var _activeVehicle: _manager ? _manager.activeVehicle : null
    readonly property int _vehicleCount: _vehicles ? _vehicles.count : 0
    readonly property var _droviSettings: Aerivon.settingsManager && Aerivon.settingsManager.droviSettings !== undefined
                                          ? Aerivon.settingsManager.droviSettings : null
    readonly property bool _videoFullScreen: Aerivon.videoManager ? Aerivon.videoManager.fullScreen === true : false
    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2
    readonly property string _overlay: "qrc:/Custom/qml/Aerivon/"

    // The vehicles in list order, refreshed when the list changes.
    property var vehicleList: []

    function _refreshVehicles() {
        const list = []
        for (let i = 0; control._vehicles && i < control._vehicles.count; i++) {
            list.push(control._vehicles.get(i))
        }
        vehicleList = list
    }

    function _openTool(title, source) {
        if (mainWindow.allowViewSwitch()) {
            mainWindow.showTool(title, control._overlay + source, "/InstrumentValueIcons/drone.svg")
        }
    }

    function aircraftText(vehicle) {
        if (!vehicle) {
            return ""
        }
        const lost = vehicle.vehicleLinkManager && vehicle.vehicleLinkManager.communicationLost
        const altitude = vehicle.altitudeRelative
        const speed = vehicle.groundSpeed
        return qsTr("%1Aircraft %2 · %3\n%4 · %5\nAltitude %6 %7 · Speed %8 %9")
            .arg(vehicle === control._activeVehicle ? "● " : "")
            .arg(vehicle.id)
            .arg(lost ? qsTr("Link lost") : qsTr("Online"))
            .arg(vehicle.flightMode)
            .arg(vehicle.armed ? qsTr("Armed") : qsTr("Disarmed"))
            .arg(altitude ? altitude.valueString : "--")
            .arg(altitude ? altitude.units : "")
            .arg(speed ? speed.valueString : "--")
            .arg(speed ? speed.units : "")
    }

    visible: _vehicleCount > 0 && !_videoFullScreen
    // Wide enough for the camera control (a zoom camera's is wider than the rest), within 45 % of the view.
    width: Math.min(Math.max(ScreenTools.defaultFontPixelWidth * 34, cameraControl.visible ? cameraControl.implicitWidth + 2 * _margin : 0),
                    (parent ? parent.width : 0) * 0.45)
    height: Math.max(0, Math.min(content.implicitHeight + 2 * _margin, maximumHeight))
    radius: ScreenTools.defaultBorderRadius
    color: Aerivon.globalPalette.windowCard
    border.color: Aerivon.globalPalette.borderSubtle
    clip: true

    Connections {
        target: control._vehicles
        function onCountChanged() { control._refreshVehicles() }
    }
    Component.onCompleted: _refreshVehicles()

    // Clicks and wheel turns stop here instead of reaching the map.
    MouseArea { anchors.fill: parent; hoverEnabled: true; onWheel: (wheel) => wheel.accepted = true }

    Flickable {
        objectName: "drovi_mainOsdFlickable"
        anchors.fill: parent
        anchors.margins: control._margin
        contentHeight: content.implicitHeight
        contentWidth: width
        clip: true

        // While the panel is shorter than its content a scroll bar says there is more, beside the
        // content rather than over it.
        ScrollBar.vertical: OverflowScrollBar {
            id: panelScrollBar
            objectName: "drovi_mainOsdScrollBar"
        }

        ColumnLayout {
            id: content
            width: parent.width - panelScrollBar.room
            spacing: control._margin

            RowLayout {
                Layout.fillWidth: true
                MOXLabel {
                    objectName: "drovi_aircraftCount"
                    text: qsTr("Aircraft (%1)").arg(control._vehicleCount)
                    font.bold: true
                }
                Item { Layout.fillWidth: true }
                MOXLabel {
                    objectName: "drovi_networkModeLabel"
                    visible: text !== ""
                    text: control._droviSettings ? control._droviSettings.networkMode.enumStringValue : ""
                    font.pointSize: ScreenTools.smallFontPointSize
                    color: Aerivon.globalPalette.textSecondary
                }
            }

            PhotoVideoControl {
                id: cameraControl
                Layout.alignment: Qt.AlignRight
                visible: control.visible && showControl
                vehicle: control._activeVehicle
            }

            MOXComboBox {
                objectName: "drovi_osdAircraftSelector"
                Layout.fillWidth: true
                model: control.vehicleList.map(v => qsTr("Aircraft %1").arg(v.id))
                currentIndex: control.vehicleList.indexOf(control._activeVehicle)
                displayText: control._activeVehicle ? qsTr("Current aircraft %1").arg(control._activeVehicle.id) : qsTr("Select aircraft")
                onActivated: (index) => {
                    if (index >= 0 && index < control.vehicleList.length) {
                        control._manager.activeVehicle = control.vehicleList[index]
                    }
                }
            }

            // The active aircraft's attitude, as the fleet pages show it.
            Loader {
                id: attitudeCard
                objectName: "drovi_osdAttitudeLoader"
                Layout.fillWidth: true
                active: !!control._activeVehicle
                source: control._overlay + "Fleet/DroviAttitudeCard.qml"
                onLoaded: {
                    item.objectName = "drovi_osdAttitudeCard"
                    item.compact = true
                    item.viewButtonVisible = false
                }
                Binding {
                    target: attitudeCard.item
                    property: "vehicle"
                    value: control._activeVehicle
                    when: attitudeCard.status === Loader.Ready
                }
            }

            // One under the other, wrapping when needed: side by side their texts were cut short.
            ColumnLayout {
                Layout.fillWidth: true
                MOXButton {
                    objectName: "drovi_openAttitudes"
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: qsTr("All attitudes")
                    onClicked: control._openTool(qsTr("reruzaraz All attitudes"), "Fleet/DroviAttitudeView.qml")
                }
                MOXButton {
                    objectName: "drovi_openFleet"
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: qsTr("Missions / Formation preview")
                    onClicked: control._openTool(qsTr("reruzaraz Fleet missions"), "Fleet/DroviFleetView.qml")
                }
            }

            ListView {
                id: aircraftList
                objectName: "drovi_aircraftList"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(contentHeight, ScreenTools.defaultFontPixelHeight * 12)
                visible: !!control._droviSettings && control._droviSettings.showFleetPanel.rawValue === true && control._vehicleCount >= 2
                clip: true
                spacing: control._margin / 2
                // Hidden (one aircraft, or the fleet list turned off), the list makes no rows: a
                // row's text follows its aircraft's altitude and speed.
                model: visible ? control.vehicleList : []
                delegate: MOXButton {
                    required property var modelData
                    objectName: modelData ? "drovi_aircraft_" + modelData.id : ""
                    width: aircraftList.width
                    enabled: !!modelData
                    primary: modelData === control._activeVehicle
                    text: control.aircraftText(modelData)
                    onClicked: control._manager.activeVehicle = modelData
                }
            }
        }
    }
}
