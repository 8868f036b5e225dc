import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.FactControls

// Moves a coordinate by typing it in one of four coordinate systems or by taking the vehicle's
// position.
MOXPopupDialog {
    id: root

    property alias coordinate: controller.coordinate
    property var altitudeFact: null
    property int altitudeFrame: Aerivon.AltitudeFrameNone

    readonly property var _activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property real _fieldWidth: ScreenTools.defaultFontPixelWidth * 20
    readonly property int _vehicleIndex: 4

    title: qsTr("Edit Position")
    buttons: Dialog.Close

    TransformPositionController {
        id: controller
        Component.onCompleted: initValues()
    }

    function _vehicleAltitudeFact() {
        if (!_activeVehicle) {
            return null
        }
        switch (altitudeFrame) {
        case Aerivon.AltitudeFrameAbsolute: return _activeVehicle.altitudeAMSL
        case Aerivon.AltitudeFrameRelative: return _activeVehicle.altitudeRelative
        case Aerivon.AltitudeFrameTerrain:
        case Aerivon.AltitudeFrameCalcAboveTerrain: return _activeVehicle.altitudeAboveTerr
        default: return null
        }
    }

    function _altitudeLabel() {
        switch (altitudeFrame) {
        case Aerivon.AltitudeFrameAbsolute: return qsTr("Alt (AMSL)")
        case Aerivon.AltitudeFrameRelative: return qsTr("Alt (Rel)")
        default: return qsTr("Alt (AGL)")
        }
    }

    function _move() {
        let valid = true
        switch (coordinateSystemCombo.currentIndex) {
        case 0: controller.setFromGeo(); break
        case 1: valid = controller.setFromDMS(); break
        case 2: valid = controller.setFromUTM(); break
        case 3: valid = controller.setFromMGRS(); break
        case _vehicleIndex:
            if (positionFromVehicle.checked) {
                controller.setFromVehicle()
            }
            if (altitudeFromVehicle.checked && altitudeFact && _activeVehicle) {
                const vehicleAltitude = _vehicleAltitudeFact()
                if (vehicleAltitude && isFinite(vehicleAltitude.rawValue)) {
                    altitudeFact.rawValue = vehicleAltitude.rawValue
                }
            }
            break
        }
        if (!valid) {
            Aerivon.showMessageDialog(root, qsTr("Edit Position"), qsTr("Invalid coordinate. Check the entered values and try again."))
            return
        }
        close()
    }

    ColumnLayout {
        spacing: ScreenTools.defaultFontPixelHeight / 2

        LabelledComboBox {
            id: coordinateSystemCombo
            objectName: "editPosition_coordinateSystem"
            label: qsTr("Coordinate System")
            model: {
                const systems = [qsTr("Geographic"), qsTr("Degrees Minutes Seconds"), qsTr("Universal Transverse Mercator"), qsTr("Military Grid Reference")]
                if (root._activeVehicle) {
                    systems.push(qsTr("Vehicle Position"))
                }
                return systems
            }
            Component.onCompleted: currentIndex = controller.defaultCoordinateSystem
        }

        GridLayout {
            columns: 2
            columnSpacing: ScreenTools.defaultFontPixelWidth * 2
            visible: coordinateSystemCombo.currentIndex === 0
            MOXLabel { text: qsTr("Latitude") }
            FactTextField { objectName: "editPosition_latitude"; fact: controller.latitude; Layout.preferredWidth: root._fieldWidth }
            MOXLabel { text: qsTr("Longitude") }
            FactTextField { objectName: "editPosition_longitude"; fact: controller.longitude; Layout.preferredWidth: root._fieldWidth }
        }
        GridLayout {
            columns: 2
            columnSpacing: ScreenTools.defaultFontPixelWidth * 2
            visible: coordinateSystemCombo.currentIndex === 1
            MOXLabel { text: qsTr("Latitude") }
            FactTextField { fact: controller.latitudeDMS; Layout.preferredWidth: root._fieldWidth }
            MOXLabel { text: qsTr("Longitude") }
            FactTextField { fact: controller.longitudeDMS; Layout.preferredWidth: root._fieldWidth }
        }
        GridLayout {
            columns: 2
            columnSpacing: ScreenTools.defaultFontPixelWidth * 2
            visible: coordinateSystemCombo.currentIndex === 2
            MOXLabel { text: qsTr("Zone") }
            FactTextField { fact: controller.zone; Layout.preferredWidth: root._fieldWidth }
            MOXLabel { text: qsTr("Hemisphere") }
            FactComboBox { fact: controller.hemisphere; indexModel: false; Layout.preferredWidth: root._fieldWidth }
            MOXLabel { text: qsTr("Easting") }
            FactTextField { fact: controller.easting; Layout.preferredWidth: root._fieldWidth }
            MOXLabel { text: qsTr("Northing") }
            FactTextField { fact: controller.northing; Layout.preferredWidth: root._fieldWidth }
        }
        GridLayout {
            columns: 2
            columnSpacing: ScreenTools.defaultFontPixelWidth * 2
            visible: coordinateSystemCombo.currentIndex === 3
            MOXLabel { text: qsTr("MGRS") }
            FactTextField { objectName: "editPosition_mgrs"; fact: controller.mgrs; Layout.preferredWidth: root._fieldWidth }
        }
        GridLayout {
            columns: 2
            columnSpacing: ScreenTools.defaultFontPixelWidth * 2
            visible: coordinateSystemCombo.currentIndex === root._vehicleIndex && root._activeVehicle !== null
            MOXLabel { text: qsTr("Latitude") }
            MOXLabel { text: root._activeVehicle ? root._activeVehicle.coordinate.latitude.toFixed(7) : "" }
            MOXLabel { text: qsTr("Longitude") }
            MOXLabel { text: root._activeVehicle ? root._activeVehicle.coordinate.longitude.toFixed(7) : "" }
            MOXLabel { text: root._altitudeLabel(); visible: root.altitudeFact !== null }
            MOXLabel {
                visible: root.altitudeFact !== null
                text: { const f = root._vehicleAltitudeFact(); return f ? f.valueString + " " + f.units : "" }
            }
            MOXCheckBox { id: positionFromVehicle; text: qsTr("Set position from vehicle"); checked: true; Layout.columnSpan: 2 }
            MOXCheckBox { id: altitudeFromVehicle; text: qsTr("Set altitude from vehicle"); checked: false; visible: root.altitudeFact !== null; Layout.columnSpan: 2 }
        }

        LabelledButton {
            objectName: "editPosition_move"
            Layout.fillWidth: true
            label: qsTr("Set position")
            buttonText: qsTr("Move")
            onClicked: root._move()
        }
    }
}
