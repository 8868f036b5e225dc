import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The follow panel of the fly view's map scale row: follow the aircraft, locate it, zoom in and
// out, and locate the route start, the home position or a typed coordinate.
Rectangle {
    id: root
    objectName: "drovi_mapFollowPanel"

    property var navigation: null

    readonly property var _flyViewSettings: Aerivon.settingsManager ? Aerivon.settingsManager.flyViewSettings : null
    readonly property var _vehicle: navigation ? navigation.activeVehicle : null
    readonly property real _margin: ScreenTools.defaultFontPixelWidth / 2
    // Zoom limits are read again whenever the zoom changes.
    readonly property real _zoom: navigation && navigation.map ? navigation.map.zoomLevel : NaN

    MOXPalette { id: panelPalette }

    color: panelPalette.windowCard
    radius: ScreenTools.defaultFontPixelWidth / 2
    implicitWidth: panelColumn.implicitWidth + 2 * _margin
    implicitHeight: panelColumn.implicitHeight + 2 * _margin
    width: implicitWidth
    height: implicitHeight

    DeadMouseArea { anchors.fill: parent }

    ColumnLayout {
        id: panelColumn
        anchors.centerIn: parent
        spacing: root._margin

        RowLayout {
            spacing: root._margin
            MOXCheckBox {
                objectName: "drovi_followActiveAircraft"
                text: root._vehicle ? qsTr("Follow aircraft %1").arg(root._vehicle.id) : qsTr("Follow active aircraft")
                checked: root._flyViewSettings ? root._flyViewSettings.keepMapCenteredOnVehicle.rawValue === true : false
                onClicked: {
                    if (root._flyViewSettings) {
                        root._flyViewSettings.keepMapCenteredOnVehicle.rawValue = checked
                    }
                    // Keeps showing the setting when it changes elsewhere.
                    checked = Qt.binding(function() {
                        return root._flyViewSettings ? root._flyViewSettings.keepMapCenteredOnVehicle.rawValue === true : false
                    })
                }
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Dragging the map pauses following for 10 seconds.")
            }
            MOXButton {
                objectName: "drovi_flyLocateAircraft"
                text: qsTr("Locate aircraft")
                enabled: root.navigation !== null && root.navigation.activeVehicleCoordinateValid
                onClicked: root.navigation.locateActiveAircraft()
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Center on the active aircraft without changing zoom or follow settings.")
            }
            MOXButton {
                objectName: "drovi_flyZoomIn"
                text: "+"
                enabled: root.navigation !== null && isFinite(root._zoom) && root.navigation.canZoomBy(0.5)
                onClicked: root.navigation.zoomMapBy(0.5)
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Zoom in")
            }
            MOXButton {
                objectName: "drovi_flyZoomOut"
                text: "\u2212"
                enabled: root.navigation !== null && isFinite(root._zoom) && root.navigation.canZoomBy(-0.5)
                onClicked: root.navigation.zoomMapBy(-0.5)
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Zoom out")
            }
        }
        RowLayout {
            spacing: root._margin
            MOXButton {
                objectName: "drovi_flyLocateRoute"
                text: qsTr("Route start")
                enabled: root.navigation !== null && root.navigation.routeStart.isValid
                onClicked: root.navigation.locateRouteStart()
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Locate the displayed route start. Automatic following resumes after 10 seconds.")
            }
            MOXButton {
                objectName: "drovi_flyLocateHome"
                text: qsTr("Home position")
                enabled: root.navigation !== null && root.navigation.homePosition.isValid
                onClicked: root.navigation.locateHomePosition()
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Locate the active aircraft home position. Automatic following resumes after 10 seconds.")
            }
            MOXButton {
                objectName: "drovi_flyCoordinateConversion"
                text: qsTr("Coordinates")
                onClicked: root.navigation.openCoordinateConverter()
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Convert decimal or DMS coordinates and locate the result on the map.")
            }
        }
    }
}
