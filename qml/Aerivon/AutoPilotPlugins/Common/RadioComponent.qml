import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import MOX.RemoteControl
import Aerivon.Controls
import Aerivon.FactControls
import Aerivon.VehicleSetup

// The radio setup page: calibrates the transmitter as the vehicle receives it, binds receivers
// and copies trims; on PX4 vehicles also assigns the switch channels.
SetupPage {
    id: page

    objectName: "radioPage"
    pageName: qsTr("Radio")

    pageComponent: Component {
        Item {
            width: Math.max(calibrationView.implicitWidth, page.availableWidth)
            implicitHeight: calibrationView.implicitHeight
            height: implicitHeight

            RadioComponentController {
                id: controller
                statusText: calibrationView.statusText
                cancelButton: calibrationView.cancelButton
                nextButton: calibrationView.nextButton
                onThrottleReversedCalFailure: Aerivon.showMessageDialog(page, qsTr("Throttle channel reversed"),
                                                                        qsTr("Calibration failed. The throttle channel on your transmitter is reversed. You must correct this on your transmitter in order to complete calibration."))
            }

            RemoteControlCalibration {
                id: calibrationView
                width: parent.width
                controller: controller
                useDeadband: false
                additionalSetupComponent: setupComponent
                Component.onCompleted: controller.start()
            }

            Component {
                id: setupComponent

                ColumnLayout {
                    id: setupColumn
                    spacing: ScreenTools.defaultFontPixelHeight / 2

                    readonly property var _vehicle: controller.vehicle
                    readonly property var _switchParams: {
                        if (!_vehicle || !_vehicle.px4Firmware) {
                            return []
                        }
                        const common = ["RC_MAP_AUX1", "RC_MAP_AUX2", "RC_MAP_PARAM1", "RC_MAP_PARAM2", "RC_MAP_PARAM3", "RC_MAP_PAY_SW"]
                        return _vehicle.multiRotor ? common : ["RC_MAP_FLAPS"].concat(common)
                    }

                    GridLayout {
                        columns: 2
                        visible: setupColumn._switchParams.length > 0
                        columnSpacing: ScreenTools.defaultFontPixelWidth
                        MOXLayoutRepeater {
                            model: setupColumn._switchParams
                            delegate: RowLayout {
                                id: switchRow
                                required property string modelData
                                readonly property var _fact: controller.parameterExists(-1, modelData) ? controller.getParameterFact(-1, modelData) : null
                                Layout.columnSpan: 2
                                visible: _fact !== null
                                // A description longer than the column wraps at its words instead of
                                // running under the combo box beside it.
                                MOXLabel {
                                    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 25
                                    wrapMode: Text.WordWrap
                                    text: switchRow._fact ? switchRow._fact.shortDescription : ""
                                }
                                FactComboBox {
                                    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 15
                                    fact: switchRow._fact
                                    indexModel: false
                                }
                            }
                        }
                    }

                    Rectangle {
                        Layout.fillWidth: true
                        height: 1
                        color: Aerivon.globalPalette.borderSubtle
                    }

                    RowLayout {
                        spacing: ScreenTools.defaultFontPixelWidth
                        MOXButton {
                            objectName: "radioPage_spektrumBind"
                            text: qsTr("Spektrum Bind")
                            onClicked: spektrumDialogFactory.open()
                        }
                        MOXButton {
                            objectName: "radioPage_crsfBind"
                            text: qsTr("CRSF Bind")
                            onClicked: Aerivon.showMessageDialog(page, qsTr("CRSF Bind"), qsTr("Click Ok to place your CRSF receiver in the bind mode."),
                                                                 Dialog.Ok | Dialog.Cancel, function() { controller.crsfBindMode() })
                        }
                        MOXButton {
                            objectName: "radioPage_copyTrims"
                            text: qsTr("Copy Trims")
                            onClicked: Aerivon.showMessageDialog(page, qsTr("Copy Trims"),
                                                                 qsTr("Center your sticks and move throttle all the way down, then press Ok to copy trims. After pressing Ok, reset the trims on your radio back to zero."),
                                                                 Dialog.Ok | Dialog.Cancel, function() { controller.copyTrims() })
                        }
                    }

                    MOXPopupDialogFactory {
                        id: spektrumDialogFactory
                        dialogComponent: spektrumDialogComponent
                    }

                    Component {
                        id: spektrumDialogComponent

                        MOXPopupDialog {
                            objectName: "radioPage_spektrumDialog"
                            title: qsTr("Spektrum Bind")
                            buttons: Dialog.Ok | Dialog.Cancel
                            onAccepted: controller.spektrumBindMode(dsm2.checked ? RadioComponentController.DSM2
                                                                                 : (dsmx7.checked ? RadioComponentController.DSMX7
                                                                                                  : RadioComponentController.DSMX8))

                            ColumnLayout {
                                spacing: ScreenTools.defaultFontPixelHeight / 2
                                MOXLabel { text: qsTr("Click Ok to place your Spektrum receiver in the bind mode.") }
                                MOXLabel { text: qsTr("Select the specific receiver type below:") }
                                MOXRadioButton { id: dsm2; objectName: "radioPage_dsm2"; text: qsTr("DSM2 Mode") }
                                MOXRadioButton { id: dsmx7; objectName: "radioPage_dsmx7"; text: qsTr("DSMX (7 channels or less)") }
                                MOXRadioButton { objectName: "radioPage_dsmx8"; text: qsTr("DSMX (8 channels or more)"); checked: true }
                            }
                        }
                    }
                }
            }
        }
    }
}
