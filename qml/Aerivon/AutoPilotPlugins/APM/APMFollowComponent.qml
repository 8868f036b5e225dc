import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// Follow this ground station: enables the vehicle's follow mode, checks that its follow
// parameters are in the arrangement this page supports (offering to reset them), and places the
// vehicle relative to the station by angle, distance and height, written as the FOLL_OFS_*
// offsets.
SetupPage {
    id: followPage

    objectName: "apmFollowPage"
    pageComponent: pageContent

    Component {
        id: pageContent

        ColumnLayout {
            id: page

            width: followPage.availableWidth
            spacing: ScreenTools.defaultFontPixelHeight / 2

            readonly property int _offsetTypeRelative: 1
            readonly property int _yawBehaveNone: 0
            readonly property int _yawBehaveFaceStation: 1
            readonly property bool _rover: controller.roverFirmware

            property var _enable: controller.getParameterFact(-1, "FOLL_ENABLE")
            property var _sysid: controller.getParameterFact(-1, "FOLL_SYSID", false)
            property var _distMax: controller.getParameterFact(-1, "FOLL_DIST_MAX", false)
            property var _ofsX: controller.getParameterFact(-1, "FOLL_OFS_X", false)
            property var _ofsY: controller.getParameterFact(-1, "FOLL_OFS_Y", false)
            property var _ofsZ: controller.getParameterFact(-1, "FOLL_OFS_Z", false)
            property var _ofsType: controller.getParameterFact(-1, "FOLL_OFS_TYPE", false)
            property var _altType: controller.getParameterFact(-1, "FOLL_ALT_TYPE", false)
            property var _yawBehave: controller.getParameterFact(-1, "FOLL_YAW_BEHAVE", false)

            property bool _followParamsAvailable: controller.parameterExists(-1, "FOLL_SYSID")
            property bool _supportedSetup: true
            property bool _waitingForVehicle: false
            readonly property bool _followMaintain: positionCombo.currentIndex === 0
            readonly property bool _showMainSetup: _enable !== null && Number(_enable.rawValue) === 1 && _supportedSetup
            readonly property bool _showOffsetsSetup: _showMainSetup && !_followMaintain
            readonly property var _units: Aerivon.unitsConversion

            function _validate() {
                _supportedSetup = controller.validateSupportedParamSetup()
            }

            function _loadPageState() {
                if (!_followParamsAvailable || !_supportedSetup) {
                    return
                }
                positionCombo.currentIndex = controller.loadPlacement() ? 1 : 0
                if (!_rover && _yawBehave) {
                    pointCombo.currentIndex = pointCombo.indexOfValue(Number(_yawBehave.rawValue))
                }
            }

            function _resetToSupported() {
                controller.setFollowMeParamDefaults()
                _validateAfterWrites.restart()
            }

            function _parametersArrived() {
                _sysid = controller.getParameterFact(-1, "FOLL_SYSID")
                _distMax = controller.getParameterFact(-1, "FOLL_DIST_MAX")
                _ofsX = controller.getParameterFact(-1, "FOLL_OFS_X")
                _ofsY = controller.getParameterFact(-1, "FOLL_OFS_Y")
                _ofsZ = controller.getParameterFact(-1, "FOLL_OFS_Z")
                _ofsType = controller.getParameterFact(-1, "FOLL_OFS_TYPE")
                if (!_rover) {
                    _altType = controller.getParameterFact(-1, "FOLL_ALT_TYPE")
                    _yawBehave = controller.getParameterFact(-1, "FOLL_YAW_BEHAVE")
                }
                _followParamsAvailable = true
                _waitingForVehicle = false
                _validate()
                _loadPageState()
            }

            Component.onCompleted: {
                // An arrangement the page cannot work with is shown at once, not only after the
                // follow parameters are fetched again.
                if (_followParamsAvailable) {
                    _validate()
                }
                _loadPageState()
            }

            APMFollowComponentController {
                id: controller
                onMissingParametersAvailable: page._parametersArrived()
            }

            // The arrangement is checked again whenever one of its parameters changes (the reset's
            // writes included).
            MOXLayoutRepeater {
                model: [page._sysid, page._ofsType, page._altType, page._yawBehave]
                delegate: Item {
                    required property var modelData
                    visible: false
                    Connections {
                        target: modelData
                        ignoreUnknownSignals: true
                        function onRawValueChanged() {
                            if (page._followParamsAvailable) {
                                page._validate()
                            }
                        }
                    }
                }
            }

            // The reset writes the parameters; the page is checked again with the new values.
            Timer {
                id: _validateAfterWrites
                interval: 0
                onTriggered: {
                    page._validate()
                    page._loadPageState()
                }
            }

            RowLayout {
                spacing: ScreenTools.defaultFontPixelWidth

                MOXCheckBox {
                    objectName: "apmFollow_enable"
                    text: qsTr("Enable Follow Me")
                    enabled: page._enable !== null
                    checked: page._enable !== null && Number(page._enable.rawValue) === 1
                    onClicked: {
                        if (checked) {
                            page._enable.rawValue = 1
                            const names = ["FOLL_DIST_MAX", "FOLL_SYSID", "FOLL_OFS_X", "FOLL_OFS_Y", "FOLL_OFS_Z", "FOLL_OFS_TYPE"]
                            if (!page._rover) {
                                names.push("FOLL_ALT_TYPE", "FOLL_YAW_BEHAVE")
                            }
                            controller.getMissingParameters(names)
                            page._waitingForVehicle = true
                        } else {
                            page._enable.rawValue = 0
                        }
                        checked = Qt.binding(function() { return page._enable !== null && Number(page._enable.rawValue) === 1 })
                    }
                }
                MOXLabel {
                    objectName: "apmFollow_waiting"
                    visible: page._waitingForVehicle
                    text: qsTr("Waiting for Vehicle to update")
                }
            }

            ColumnLayout {
                visible: !page._supportedSetup
                Layout.fillWidth: true

                MOXLabel {
                    objectName: "apmFollow_unsupported"
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: qsTr("The vehicle parameters required for follow me are currently set in a way which is not supported. Using follow with this setup may lead to unpredictable/hazardous results.")
                }
                MOXButton {
                    objectName: "apmFollow_reset"
                    text: qsTr("Reset To Supported Settings")
                    onClicked: page._resetToSupported()
                }
            }

            MOXGroupBox {
                objectName: "apmFollow_settings"
                visible: page._showMainSetup
                heading: qsTr("Follow Me Settings")

                GridLayout {
                    columns: 2
                    columnSpacing: ScreenTools.defaultFontPixelWidth
                    rowSpacing: ScreenTools.defaultFontPixelHeight / 4

                    MOXLabel { text: qsTr("Vehicle Position") }
                    MOXComboBox {
                        id: positionCombo
                        objectName: "apmFollow_position"
                        Layout.fillWidth: true
                        model: [qsTr("Maintain Current Offsets"), qsTr("Specify Offsets")]
                        onActivated: (index) => {
                            if (index === 0) {
                                page._ofsX.rawValue = 0
                                page._ofsY.rawValue = 0
                                page._ofsZ.rawValue = 0
                                page._loadPageState()
                            } else {
                                page._resetToSupported()
                            }
                        }
                    }

                    MOXLabel { visible: !page._rover; text: qsTr("Point Vehicle") }
                    MOXComboBox {
                        id: pointCombo
                        objectName: "apmFollow_point"
                        visible: !page._rover
                        Layout.fillWidth: true
                        textRole: "text"
                        valueRole: "value"
                        model: [
                            { text: qsTr("Maintain current vehicle orientation"), value: 0 },
                            { text: qsTr("Point at ground station location"), value: 1 },
                            { text: qsTr("Same direction as ground station movement"), value: 3 }
                        ]
                        onActivated: (index) => { if (page._yawBehave) page._yawBehave.rawValue = model[index].value }
                    }

                    MOXLabel {
                        Layout.columnSpan: 2
                        visible: !page._followMaintain
                        text: qsTr("Vehicle Offsets")
                        font.bold: true
                    }
                    MOXLabel { visible: !page._followMaintain; text: qsTr("Angle") }
                    FactTextField {
                        objectName: "apmFollow_angle"
                        visible: !page._followMaintain
                        fact: controller.angle
                        onUpdated: controller.writeOffsets()
                    }
                    MOXLabel { visible: !page._followMaintain; text: qsTr("Distance") }
                    FactTextField {
                        objectName: "apmFollow_distance"
                        visible: !page._followMaintain
                        fact: controller.distance
                        onUpdated: controller.writeOffsets()
                    }
                    MOXLabel { visible: !page._followMaintain && !page._rover; text: qsTr("Height") }
                    FactTextField {
                        objectName: "apmFollow_height"
                        visible: !page._followMaintain && !page._rover
                        fact: controller.height
                        onUpdated: controller.writeHeight()
                    }
                }
            }

            RowLayout {
                visible: page._showOffsetsSetup
                spacing: ScreenTools.defaultFontPixelWidth * 2

                // Top view: the station in the centre, the vehicle at the chosen heading.
                Rectangle {
                    id: topView
                    objectName: "apmFollow_topView"
                    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 50
                    Layout.preferredHeight: Layout.preferredWidth
                    color: Aerivon.globalPalette.window
                    border.color: Aerivon.globalPalette.textPrimary

                    readonly property real _angle: Number(controller.angle.rawValue)
                    readonly property real _vehicleRotation: {
                        if (page._rover || !page._yawBehave || Number(page._yawBehave.rawValue) === page._yawBehaveNone) {
                            return 0
                        }
                        return Number(page._yawBehave.rawValue) === page._yawBehaveFaceStation ? 180 : -_angle
                    }

                    Rectangle { x: parent.width / 2; width: 1; height: parent.height; color: Aerivon.globalPalette.textPrimary }
                    Rectangle { y: parent.height / 2; height: 1; width: parent.width; color: Aerivon.globalPalette.textPrimary }

                    MOXLabel {
                        anchors.top: parent.top
                        anchors.left: parent.left
                        anchors.margins: ScreenTools.defaultFontPixelWidth / 2
                        opacity: 0.5
                        text: qsTr("Click in the graphic to change angle")
                    }

                    Image {
                        id: stationIcon
                        anchors.centerIn: parent
                        width: ScreenTools.defaultFontPixelHeight * 2
                        height: width
                        sourceSize.height: height
                        fillMode: Image.PreserveAspectFit
                        source: "/res/MOXLogoArrow.svg"
                    }

                    // Turned about the centre by the angle: the vehicle sits at its top.
                    Item {
                        anchors.fill: parent
                        rotation: topView._angle

                        Image {
                            id: topVehicle
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: ScreenTools.defaultFontPixelHeight
                            width: ScreenTools.defaultFontPixelHeight * 2
                            height: width
                            sourceSize.height: height
                            fillMode: Image.PreserveAspectFit
                            source: controller.vehicle ? controller.vehicle.vehicleImageOpaque : ""
                            rotation: topView._vehicleRotation
                        }
                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            anchors.top: topVehicle.bottom
                            anchors.bottom: parent.verticalCenter
                            anchors.bottomMargin: stationIcon.height / 2
                            width: 1
                            color: Aerivon.globalPalette.textPrimary

                            MOXLabel {
                                objectName: "apmFollow_distanceText"
                                anchors.left: parent.right
                                anchors.leftMargin: ScreenTools.defaultFontPixelWidth / 2
                                anchors.verticalCenter: parent.verticalCenter
                                rotation: -topView._angle
                                text: page._units ? page._units.metersToAppSettingsHorizontalDistanceUnitsString(Number(controller.distance.rawValue), 1)
                                                  : Number(controller.distance.rawValue).toFixed(1) + " m"
                            }
                        }
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: (mouse) => {
                            const cx = mouse.x - width / 2
                            const cy = (height - mouse.y) - height / 2
                            let heading = 90 - Math.atan2(cy, cx) * 180 / Math.PI
                            if (heading < 0) {
                                heading += 360
                            } else if (heading > 360) {
                                heading -= 360
                            }
                            controller.angle.rawValue = heading
                            controller.writeOffsets()
                        }
                    }
                }

                // Side view: the vehicle above the launch point at the chosen height.
                Item {
                    visible: !page._rover
                    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 20
                    Layout.preferredHeight: topView.height

                    Image {
                        id: sideVehicle
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: ScreenTools.defaultFontPixelHeight
                        width: ScreenTools.defaultFontPixelHeight * 2
                        height: width
                        sourceSize.height: height
                        fillMode: Image.PreserveAspectFit
                        source: controller.vehicle ? controller.vehicle.vehicleImageOpaque : ""
                        transform: Rotation {
                            origin.x: sideVehicle.width / 2
                            origin.y: sideVehicle.height / 2
                            axis { x: 1; y: 0; z: 0 }
                            angle: 65
                        }
                    }
                    Rectangle {
                        id: heightLine
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.top: sideVehicle.bottom
                        anchors.bottom: launchMarker.top
                        width: 1
                        color: Aerivon.globalPalette.textPrimary

                        MOXLabel {
                            objectName: "apmFollow_heightText"
                            anchors.left: parent.right
                            anchors.leftMargin: ScreenTools.defaultFontPixelWidth / 2
                            anchors.verticalCenter: parent.verticalCenter
                            text: page._units ? page._units.metersToAppSettingsVerticalDistanceUnitsString(Number(controller.height.rawValue), 1)
                                              : Number(controller.height.rawValue).toFixed(1) + " m"
                        }
                    }
                    MOXLabel {
                        id: launchMarker
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: ScreenTools.defaultFontPixelHeight
                        text: "L"
                        transform: [
                            Scale { origin.x: launchMarker.width / 2; origin.y: launchMarker.height / 2; xScale: 1.5; yScale: 2.5 },
                            Rotation {
                                origin.x: launchMarker.width / 2
                                origin.y: launchMarker.height / 2
                                axis { x: 1; y: 0; z: 0 }
                                angle: 75
                            }
                        ]
                    }
                }
            }
        }
    }
}
