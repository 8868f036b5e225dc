import QtQuick
import QtQuick.Controls
import QtQml.Models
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

    // One item per mode of a vehicle that can set its mode, made again when the vehicle or its
    // modes change.
    Instantiator {
        model: control._canSetMode ? control.currentVehicle.flightModes : []
        delegate: MOXMenuItem {
            required property string modelData
            objectName: "flightModeMenuItem_" + modelData
            text: modelData
            onTriggered: if (control.currentVehicle) control.currentVehicle.flightMode = modelData
        }
        onObjectAdded: (index, object) => {
            modeMenu.insertItem(index, object)
            control.menuItems = control.menuItems.slice(0, index).concat([object], control.menuItems.slice(index))
        }
        onObjectRemoved: (index, object) => {
            modeMenu.removeItem(object)
            control.menuItems = control.menuItems.filter((item) => item !== object)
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
