import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The expanded flight-mode page of ArduPilot multirotors: the altitude the vehicle returns at.
// Firmware with its own RTL_ALT_M counts in metres; older firmware knows the name only through
// the parameter renames, as RTL_ALT in centimetres.
ColumnLayout {
    id: page

    objectName: "apmFlightModeIndicatorPage"
    property var vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _params: vehicle ? vehicle.parameterManager : null
    readonly property var _rtlAlt: (_params && _params.parameterExists(-1, "RTL_ALT_M")) ? _params.getParameter(-1, "RTL_ALT_M") : null
    readonly property bool _metres: _params ? _params.parameterExists(-1, "noremap.RTL_ALT_M") : false

    spacing: ScreenTools.defaultFontPixelHeight / 2

    MOXGroupBox {
        objectName: "apmReturnToLaunchGroup"
        Layout.fillWidth: true
        // (A group box's own implicit width follows the width it is given: the drawer is made as
        // wide as what the box holds, the altitude field with its value and units included.)
        Layout.minimumWidth: contentImplicitWidth
        heading: qsTr("Return to Launch")
        visible: page.vehicle !== null && page.vehicle.multiRotor && page._rtlAlt !== null

        RowLayout {
            Layout.fillWidth: true
            spacing: ScreenTools.defaultFontPixelWidth

            MOXLabel { text: qsTr("Return At") }
            MOXComboBox {
                id: returnAtCombo
                objectName: "apmReturnAtCombo"
                model: [ qsTr("Current altitude"), qsTr("Specified altitude") ]
                currentIndex: page._rtlAlt && Number(page._rtlAlt.rawValue) !== 0 ? 1 : 0
                onActivated: (index) => {
                    if (!page._rtlAlt) {
                        return
                    }
                    page._rtlAlt.rawValue = index === 0 ? 0 : (page._metres ? 15 : 1500)
                }
                Connections {
                    target: page._rtlAlt
                    function onRawValueChanged() {
                        returnAtCombo.currentIndex = Number(page._rtlAlt.rawValue) !== 0 ? 1 : 0
                    }
                }
            }
            FactTextField {
                objectName: "apmReturnAltitudeField"
                Layout.fillWidth: true
                fact: page._rtlAlt
                enabled: page._rtlAlt !== null && Number(page._rtlAlt.rawValue) !== 0
            }
        }
    }
}
