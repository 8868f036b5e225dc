import QtQuick
import QtQuick.Controls
import MOX

// The flight mode of a vehicle as a label; a click opens a menu of the vehicle's modes under it
// and choosing one sets that mode. Only for a vehicle that can set flight modes.
MOXLabel {
    id: control

    property var currentVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    property real mouseAreaLeftMargin: 0
    // The menu items made for the vehicle's modes.
    property var menuItems: []

    readonly property bool _canSetMode: !!currentVehicle && currentVehicle.flightModeSetAvailable === true

    //: No data to display
    text: currentVehicle ? currentVehicle.flightMode : qsTr("N/A")

    Component.onCompleted: _rebuildMenu()
    onCurrentVehicleChanged: _rebuildMenu()
    Connections {
        target: control.currentVehicle
        ignoreUnknownSignals: true
        function onFlightModesChanged() { control._rebuildMenu() }
    }

    function _rebuildMenu() {
        for (const item of menuItems) {
            modeMenu.removeItem(item)
            item.destroy()
        }
        const items = []
        if (_canSetMode) {
            for (const mode of currentVehicle.flightModes) {
                const item = menuItemComponent.createObject(modeMenu, { text: mode })
                modeMenu.addItem(item)
                items.push(item)
            }
        }
        menuItems = items
    }

    Component {
        id: menuItemComponent
        MOXMenuItem {
            objectName: "flightModeMenuItem_" + text
            onTriggered: if (control.currentVehicle) control.currentVehicle.flightMode = text
        }
    }

    MOXMenu {
        id: modeMenu
        objectName: "flightModeMenu"
    }

    MouseArea {
        anchors.fill: parent
        anchors.leftMargin: control.mouseAreaLeftMargin
        enabled: control._canSetMode
        onClicked: modeMenu.popup(control, (control.width - modeMenu.width) / 2, control.height)
    }
}
