import QtQuick
import MOX
import Aerivon.Controls

// The vehicle's flight mode as a combo box of its modes; choosing one sets it.
MOXComboBox {
    id: control
    objectName: "toolbar_modeIndicator"

    property var activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property bool showIndicator: true

    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    font.pointSize: ScreenTools.mediumFontPointSize
    model: activeVehicle ? activeVehicle.flightModes : []
    displayText: activeVehicle ? activeVehicle.flightMode : qsTr("N/A")
    currentIndex: -1
    sizeToContents: true
    onActivated: (index) => {
        if (activeVehicle) {
            activeVehicle.flightMode = model[index]
        }
        currentIndex = -1
    }
}
