import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Aerivon
import Aerivon.FactControls
import Aerivon.Controls
import MOX

// The PX4 flight behaviour page for multicopters: responsiveness, overall horizontal and vertical
// velocity limits, and the mission turning radius. A limit below zero is switched off while its
// magnitude keeps the last setting, so each slider has a check box that flips the sign.
SetupPage {
    id: setupPage
    pageComponent: pageComponent

    Component {
        id: pageComponent

        Item {
            id: page
            width: Math.max(setupPage.availableWidth, pageColumn.implicitWidth + _margin * 2)
            height: pageColumn.implicitHeight + _margin * 2

            FactPanelController { id: controller }

            readonly property real _margin: ScreenTools.defaultFontPixelHeight
            readonly property var _units: Aerivon.unitsConversion
            readonly property var _turnRadiusFact: controller.getParameterFact(-1, "NAV_ACC_RAD")
            property bool _loaded: false

            Component.onCompleted: _loaded = true

            component LimitBox: MOXGroupBox {
                id: box
                required property string paramName
                required property string description
                required property string checkText
                required property real sliderFrom
                required property real sliderTo
                required property real tickStep
                property string warningText: ""
                property real warnAbove: Infinity
                readonly property var fact: controller.getParameterFact(-1, paramName, false)

                visible: fact !== null
                Layout.fillWidth: true

                MOXLabel {
                    Layout.fillWidth: true
                    Layout.minimumWidth: ScreenTools.defaultFontPixelWidth * 40
                    wrapMode: Text.WordWrap
                    text: box.description
                }
                ValueSlider {
                    id: slider
                    objectName: "flightbehavior_slider_" + box.paramName
                    Layout.fillWidth: true
                    enabled: box.fact !== null && box.fact.rawValue >= 0
                    from: box.sliderFrom
                    to: box.sliderTo
                    majorTickStepSize: box.tickStep
                    decimalPlaces: box.fact ? box.fact.decimalPlaces : 2
                    value: box.fact ? Math.abs(box.fact.rawValue) : 0
                    onValueChanged: {
                        if (page._loaded && enabled && box.fact && value !== box.fact.rawValue) {
                            box.fact.rawValue = value
                        }
                    }
                }
                MOXCheckBox {
                    objectName: "flightbehavior_enable_" + box.paramName
                    text: box.checkText
                    checked: box.fact !== null && box.fact.rawValue >= 0
                    onClicked: box.fact.rawValue = checked ? Math.abs(box.fact.rawValue) : -Math.abs(box.fact.rawValue)
                }
                MOXLabel {
                    visible: box.fact !== null && box.fact.rawValue > box.warnAbove
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: box.warningText
                }
            }

            ColumnLayout {
                id: pageColumn
                x: page._margin
                y: page._margin
                width: Math.max(implicitWidth, page.width - page._margin * 2)
                spacing: page._margin

                LimitBox {
                    heading: qsTr("Responsiveness")
                    paramName: "SYS_VEHICLE_RESP"
                    description: qsTr("A higher value makes the vehicle react faster. Be aware that this affects braking as well, and a combination of slow responsiveness with high maximum velocity will lead to long braking distances.")
                    checkText: qsTr("Enable responsiveness slider (if enabled, acceleration limit parameters and others are automatically set)")
                    sliderFrom: 0.0
                    sliderTo: 1
                    tickStep: 0.01
                    warnAbove: 0.8
                    warningText: qsTr("Warning: a high responsiveness requires a vehicle with large thrust-to-weight ratio. The vehicle might lose altitude otherwise.")
                }
                LimitBox {
                    heading: qsTr("Horizontal velocity (m/s)")
                    paramName: "MPC_XY_VEL_ALL"
                    description: qsTr("Limit the horizonal velocity (applies to all modes).")
                    checkText: qsTr("Enable horizontal velocity slider (if enabled, individual velocity limit parameters are automatically set)")
                    sliderFrom: 0.5
                    sliderTo: 20
                    tickStep: 0.6
                }
                LimitBox {
                    heading: qsTr("Vertical velocity (m/s)")
                    paramName: "MPC_Z_VEL_ALL"
                    description: qsTr("Limit the vertical velocity (applies to all modes).")
                    checkText: qsTr("Enable vertical velocity slider (if enabled, individual velocity limit parameters are automatically set)")
                    sliderFrom: 0.2
                    sliderTo: 8
                    tickStep: 0.2
                }
                MOXGroupBox {
                    heading: qsTr("Mission Turning Radius")
                    Layout.fillWidth: true
                    MOXLabel {
                        Layout.fillWidth: true
                        Layout.minimumWidth: ScreenTools.defaultFontPixelWidth * 40
                        wrapMode: Text.WordWrap
                        text: qsTr("Increasing this leads to rounder turns in missions (corner cutting). Use the minimum value for accurate corner tracking.")
                    }
                    FactSlider {
                        objectName: "flightbehavior_turn_radius"
                        visible: page._turnRadiusFact !== null
                        Layout.fillWidth: true
                        fact: page._turnRadiusFact
                        majorTickStepSize: 0.5
                        // Re-read when the distance units change (the conversion object signals it).
                        from: { void page._units.appSettingsHorizontalDistanceUnitsString; return page._units.metersToAppSettingsHorizontalDistanceUnits(2) }
                        to: { void page._units.appSettingsHorizontalDistanceUnitsString; return page._units.metersToAppSettingsHorizontalDistanceUnits(16) }
                    }
                }
            }
        }
    }
}
