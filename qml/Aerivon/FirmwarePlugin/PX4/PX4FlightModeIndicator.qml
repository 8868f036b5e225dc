import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The expanded flight-mode page of PX4 vehicles: the return altitude and the geofence with its
// breach action and limits. A limit switched off remembers its value for when it comes back.
ColumnLayout {
    id: page

    objectName: "px4FlightModeIndicatorPage"
    property var vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _params: vehicle ? vehicle.parameterManager : null
    readonly property var _flyView: Aerivon.settingsManager.flyViewSettings

    function _fact(name) {
        return (_params && _params.parameterExists(-1, name)) ? _params.getParameter(-1, name) : null
    }

    readonly property var _rtlAltitude: _fact("RTL_RETURN_ALT")

    width: ScreenTools.defaultFontPixelWidth * 60
    spacing: ScreenTools.defaultFontPixelHeight / 2

    MOXGroupBox {
        Layout.fillWidth: true
        visible: page._rtlAltitude !== null

        FactTextFieldSlider {
            Layout.fillWidth: true
            label: qsTr("RTL Altitude")
            fact: page._rtlAltitude
            sliderMin: 0
            sliderMax: !page._rtlAltitude ? 100
                       : (page._rtlAltitude.maxIsDefaultForType ? Aerivon.unitsConversion.metersToAppSettingsVerticalDistanceUnits(121.92)
                                                                 : page._rtlAltitude.max)
        }
    }

    MOXGroupBox {
        Layout.fillWidth: true
        heading: qsTr("GeoFence")

        LabelledFactComboBox {
            Layout.fillWidth: true
            label: qsTr("Breach Action")
            fact: page._fact("GF_ACTION")
            indexModel: false
            visible: fact !== null
        }

        Repeater {
            model: [
                { objectName: "px4MaxDistance", label: qsTr("Max Distance"), param: "GF_MAX_HOR_DIST",
                  upper: page._flyView.maxGoToLocationDistance.value },
                { objectName: "px4MaxAltitude", label: qsTr("Max Altitude"), param: "GF_MAX_VER_DIST",
                  upper: Aerivon.unitsConversion.metersToAppSettingsVerticalDistanceUnits(page._flyView.guidedMaximumAltitude.rawValue) }
            ]

            RowLayout {
                id: limitRow
                objectName: modelData.objectName
                Layout.fillWidth: true
                visible: limitFact !== null

                readonly property var limitFact: page._fact(modelData.param)
                property var rememberedValue: undefined

                MOXCheckBox {
                    objectName: modelData.objectName + "Switch"
                    text: modelData.label
                    checked: limitRow.limitFact !== null && Number(limitRow.limitFact.value) > 0
                    onClicked: {
                        if (!limitRow.limitFact) {
                            return
                        }
                        if (checked) {
                            limitRow.limitFact.value = limitRow.rememberedValue !== undefined ? limitRow.rememberedValue : modelData.upper
                        } else {
                            limitRow.rememberedValue = limitRow.limitFact.value
                            limitRow.limitFact.value = 0
                        }
                    }
                }
                FactTextFieldSlider {
                    Layout.fillWidth: true
                    fact: limitRow.limitFact
                    sliderMin: 0
                    sliderMax: modelData.upper
                    enabled: limitRow.limitFact !== null && Number(limitRow.limitFact.value) > 0
                }
            }
        }
    }
}
