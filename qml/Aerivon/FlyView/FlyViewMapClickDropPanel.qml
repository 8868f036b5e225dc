import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The small panel a click on the fly view's map opens: the guided actions that take a map
// location. Every button closes the panel first and then asks the guided actions controller,
// which shows the confirmation bar; nothing is sent to the vehicle from here except the go-to
// a vehicle already in its go-to mode takes at once when the operator turned that confirmation off.
Popup {
    id: panel
    objectName: "flyView_mapClickPanel"

    property var guidedController: null
    property var coordinate
    property var gotoIndicator: null
    property var orbitIndicator: null

    readonly property var _vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _flyViewSettings: Aerivon.settingsManager ? Aerivon.settingsManager.flyViewSettings : null
    readonly property bool _hasCoordinate: !!coordinate && coordinate.isValid

    padding: ScreenTools.defaultFontPixelWidth
    // Opened where the map was clicked, and pushed back inside the window when that is near an
    // edge: a click low on the map put the last buttons and the coordinates below the window.
    margins: ScreenTools.defaultFontPixelHeight / 2
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: destroy()

    // Every action closes the panel first; it goes away even when it never got to open.
    function _dismiss() {
        close()
        destroy()
    }

    background: Rectangle {
        color: Aerivon.globalPalette.window
        border.color: Aerivon.globalPalette.borderSubtle
        radius: ScreenTools.defaultFontPixelHeight / 3
    }

    function _gotoRequiresConfirmation() {
        const setting = _flyViewSettings ? _flyViewSettings.goToLocationRequiresConfirmInGuided : null
        return !setting || !!setting.rawValue
    }

    function goToLocation() {
        _dismiss()
        if (!_vehicle || !guidedController) {
            return
        }
        if (gotoIndicator) {
            gotoIndicator.show(coordinate)
        }
        if (_vehicle.flightMode === _vehicle.gotoFlightMode && !_gotoRequiresConfirmation()) {
            const ok = guidedController.executeAction(guidedController.actionGoto, coordinate, 0, false)
            if (gotoIndicator) {
                if (ok) {
                    gotoIndicator.actionConfirmed()
                } else {
                    gotoIndicator.actionCancelled()
                }
            }
            return
        }
        guidedController.confirmAction(guidedController.actionGoto, coordinate, gotoIndicator)
    }

    function orbitAtLocation() {
        _dismiss()
        if (orbitIndicator) {
            orbitIndicator.show(coordinate)
        }
        guidedController.confirmAction(guidedController.actionOrbit, coordinate, orbitIndicator)
    }

    function ask(actionCode) {
        _dismiss()
        guidedController.confirmAction(actionCode, coordinate)
    }

    contentItem: ColumnLayout {
        spacing: ScreenTools.defaultFontPixelHeight / 4

        MOXButton {
            objectName: "mapClickGoto"
            Layout.fillWidth: true
            text: qsTr("Go to location")
            visible: panel.guidedController && panel.guidedController.showGotoLocation
            onClicked: panel.goToLocation()
        }
        MOXButton {
            objectName: "mapClickOrbit"
            Layout.fillWidth: true
            text: qsTr("Orbit at location")
            visible: panel.guidedController && panel.guidedController.showOrbit && panel.orbitIndicator !== null
            onClicked: panel.orbitAtLocation()
        }
        MOXButton {
            objectName: "mapClickROI"
            Layout.fillWidth: true
            text: qsTr("ROI at location")
            visible: panel.guidedController && panel.guidedController.showROI
            onClicked: panel.ask(panel.guidedController.actionROI)
        }
        MOXButton {
            objectName: "mapClickSetHome"
            Layout.fillWidth: true
            text: qsTr("Set home here")
            visible: panel.guidedController && panel.guidedController.showSetHome
            onClicked: panel.ask(panel.guidedController.actionSetHome)
        }
        MOXButton {
            objectName: "mapClickEstimatorOrigin"
            Layout.fillWidth: true
            text: qsTr("Set Estimator Origin")
            visible: panel.guidedController && panel.guidedController.showSetEstimatorOrigin
            onClicked: panel.ask(panel.guidedController.actionSetEstimatorOrigin)
        }
        MOXLabel {
            objectName: "mapClickLatitude"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            font.pointSize: ScreenTools.smallFontPointSize
            visible: panel._hasCoordinate
            text: panel._hasCoordinate ? qsTr("Lat: %1").arg(panel.coordinate.latitude.toFixed(6)) : ""
        }
        MOXLabel {
            objectName: "mapClickLongitude"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            font.pointSize: ScreenTools.smallFontPointSize
            visible: panel._hasCoordinate
            text: panel._hasCoordinate ? qsTr("Lon: %1").arg(panel.coordinate.longitude.toFixed(6)) : ""
        }
    }
}
