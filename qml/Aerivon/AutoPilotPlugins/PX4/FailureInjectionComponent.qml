import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Aerivon
import Aerivon.FactControls
import Aerivon.Controls
import MOX

import "FailureInjectionInstances.js" as Instances

// The PX4 failure injection page: turn injection on, pick a component, a failure type and the
// instances, inject, and reset everything injected. The commands and their log are kept by the
// process-wide FailureInjection object, so queued resets still finish after the page closes.
SetupPage {
    id: setupPage
    pageComponent: pageComponent

    Component {
        id: pageComponent

        Item {
            id: page
            width: Math.max(setupPage.availableWidth, pageColumn.implicitWidth)
            height: pageColumn.implicitHeight

            FactPanelController { id: controller }
            MOXPalette { id: pagePalette }

            readonly property var _vehicle: controller.vehicle
            readonly property var _enableFact: controller.getParameterFact(-1, "SYS_FAILURE_EN")
            readonly property bool injectionEnabled: _enableFact !== null && _enableFact.rawValue === 1
            readonly property var _units: FailureInjection.units
            readonly property var _types: FailureInjection.types
            property int unit: 4   // GPS
            property int type: 1   // OFF
            property var selected: [1]
            readonly property var _send: Instances.instanceSend(selected)
            readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2

            onUnitChanged: selected = [1]

            Component.onCompleted: {
                FailureInjection.notifyActiveVehicle(_vehicle ? _vehicle.id : 0)
                FailureInjection.resolvePendingInterrupted()
            }

            function preview() {
                if (selected.length === 0) {
                    return "MAV_CMD_INJECT_FAILURE  param1=%1  param2=%2  (no instance selected)".arg(unit).arg(type)
                }
                const p3 = isNaN(_send.param3) ? "NaN" : String(_send.param3)
                return "MAV_CMD_INJECT_FAILURE  param1=%1  param2=%2  param3=%3  param4=%4  (i=%5)".arg(unit).arg(type).arg(p3).arg(_send.param4).arg(_send.label)
            }

            ColumnLayout {
                id: pageColumn
                width: Math.max(implicitWidth, setupPage.availableWidth)
                spacing: page._margin

                MOXLabel {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: qsTr("Injects simulated failures into flight components (sensors, GPS, motors, and more) to test failsafe behavior. Use with care — an injected failure affects the vehicle immediately.")
                }

                MOXGroupBox {
                    heading: qsTr("Failure Injection")
                    Layout.fillWidth: true
                    ColumnLayout {
                        MOXCheckBox {
                            objectName: "failureinjection_enable"
                            text: "SYS_FAILURE_EN"
                            enabled: page._enableFact !== null
                            checked: page.injectionEnabled
                            onClicked: page._enableFact.rawValue = checked ? 1 : 0
                        }
                        MOXLabel {
                            visible: page.injectionEnabled
                            color: pagePalette.colorGreen
                            text: qsTr("Failure injection enabled.")
                        }
                    }
                }

                MOXGroupBox {
                    heading: qsTr("Inject Failure")
                    Layout.fillWidth: true
                    enabled: page.injectionEnabled
                    ColumnLayout {
                        GridLayout {
                            columns: 2
                            MOXLabel { text: qsTr("Component") }
                            MOXComboBox {
                                objectName: "failureinjection_unit"
                                sizeToContents: true
                                model: page._units.map(function(entry) { return entry.name })
                                currentIndex: Instances.indexOfUnit(page._units, page.unit)
                                onActivated: function(index) { page.unit = page._units[index].unit }
                            }
                            MOXLabel { text: qsTr("Failure type") }
                            MOXComboBox {
                                objectName: "failureinjection_type"
                                sizeToContents: true
                                model: page._types.map(function(entry) { return entry.name })
                                currentIndex: Instances.indexOfType(page._types, page.type)
                                onActivated: function(index) { page.type = page._types[index].type }
                            }
                            MOXLayoutRepeater {
                                model: FailureInjection.detailParams(page.unit, page.type).filter(function(row) { return controller.parameterExists(-1, row.param) })
                                delegate: RowLayout {
                                    Layout.columnSpan: 2
                                    readonly property var detailFact: controller.getParameterFact(-1, modelData.param)
                                    MOXLabel { text: modelData.label }
                                    FactComboBox { visible: detailFact.enumStrings.length > 0; fact: detailFact; indexModel: false; sizeToContents: true }
                                    FactTextField { visible: detailFact.enumStrings.length === 0; fact: detailFact }
                                }
                            }
                        }
                        MOXLabel { text: qsTr("Instances — select one or more, or All") }
                        Flow {
                            Layout.fillWidth: true
                            spacing: page._margin
                            MOXCheckBox {
                                objectName: "failureinjection_instance_all"
                                text: qsTr("All (i = 0)")
                                checked: page.selected.indexOf(0) >= 0
                                onClicked: page.selected = checked ? [0] : []
                            }
                            Repeater {
                                model: 8
                                MOXCheckBox {
                                    objectName: "failureinjection_instance_" + (index + 1)
                                    text: "i = " + (index + 1)
                                    checked: page.selected.indexOf(index + 1) >= 0
                                    onClicked: page.selected = Instances.toggleInstance(page.selected, index + 1)
                                }
                            }
                        }
                        MOXLabel {
                            objectName: "failureinjection_preview"
                            font.family: "monospace"
                            text: page.preview()
                        }
                        MOXButton {
                            objectName: "failureinjection_inject"
                            text: qsTr("Inject failure")
                            enabled: page.injectionEnabled && page.selected.length > 0
                            onClicked: FailureInjection.inject(page._vehicle, page.unit, page.type, page._send.param3, page._send.param4, page._send.label)
                        }
                    }
                }

                MOXGroupBox {
                    heading: qsTr("Activity")
                    Layout.fillWidth: true
                    ColumnLayout {
                        RowLayout {
                            MOXLabel { text: qsTr("Newest first"); color: pagePalette.textSecondary; Layout.fillWidth: true }
                            MOXButton {
                                objectName: "failureinjection_reset_all"
                                text: qsTr("Reset all")
                                onClicked: FailureInjection.resetAll(page._vehicle)
                            }
                        }
                        RowLayout {
                            spacing: page._margin * 2
                            MOXLayoutRepeater {
                                model: [[qsTr("Time"), 10], [qsTr("Component"), 18], [qsTr("Failure"), 14], [qsTr("Instances"), 10], [qsTr("Result"), 12]]
                                MOXLabel { text: modelData[0]; font.bold: true; Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * modelData[1] }
                            }
                        }
                        MOXLayoutRepeater {
                            model: FailureInjection.activity
                            RowLayout {
                                objectName: "failureinjection_row_" + index
                                spacing: page._margin * 2
                                readonly property string result: modelData.result
                                MOXLabel { text: modelData.time; Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 10 }
                                MOXLabel { text: modelData.unitName; Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 18 }
                                MOXLabel { text: modelData.typeName; Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 14 }
                                MOXLabel { text: modelData.instance; Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 10 }
                                MOXLabel {
                                    objectName: "failureinjection_result"
                                    text: parent.result === "pending" ? "…" : (parent.result === "accepted" ? qsTr("✓ Accepted") : "× " + parent.result)
                                    color: parent.result === "pending" ? pagePalette.colorOrange
                                                                      : (parent.result === "accepted" ? pagePalette.colorGreen : pagePalette.colorRed)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
