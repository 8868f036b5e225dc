import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The ArduPilot frame page: one box per frame class the firmware offers, with its picture and,
// for the selected multirotor class, its frame type. Choosing writes FRAME_CLASS (and the class's
// default FRAME_TYPE); the vehicle takes it after a reboot.
SetupPage {
    id: framePage

    objectName: "apmAirframePage"
    pageComponent: pageContent

    Component {
        id: pageContent

        ColumnLayout {
            id: content

            width: framePage.availableWidth
            spacing: ScreenTools.defaultFontPixelHeight

            APMAirframeComponentController { id: controller }

            readonly property var _frameClass: controller.getParameterFact(-1, "FRAME_CLASS")
            readonly property var _frameType: controller.getParameterFact(-1, "FRAME_TYPE", false)
            readonly property bool _multiRotor: controller.vehicle ? controller.vehicle.multiRotor : false
            readonly property real _boxMinWidth: ScreenTools.defaultFontPixelWidth * 20
            readonly property int _boxesPerRow: Math.max(1, Math.floor((width + _spacing) / (_boxMinWidth + _spacing)))
            readonly property real _spacing: ScreenTools.defaultFontPixelWidth
            readonly property real _boxWidth: _boxesPerRow <= 1 ? width : (width - _spacing * (_boxesPerRow - 1)) / _boxesPerRow

            function _select(frameClassObject) {
                if (content._multiRotor && content._frameType && frameClassObject.defaultFrameType !== -1) {
                    content._frameType.rawValue = frameClassObject.defaultFrameType
                }
                content._frameClass.rawValue = frameClassObject.frameClass
            }

            MOXLabel {
                objectName: "apmAirframe_heading"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                font.bold: true
                text: {
                    let heading
                    if (!content._frameClass || content._frameClass.rawValue == 0) {
                        heading = qsTr("Airframe is currently not set.")
                    } else {
                        heading = qsTr("Currently set to frame class '%1'").arg(content._frameClass.enumStringValue)
                        if (content._multiRotor && content._frameType) {
                            heading += qsTr(" and frame type '%2'").arg(content._frameType.enumStringValue)
                        }
                        heading += qsTr(".")
                    }
                    return heading + qsTr(" To change this configuration, select the desired frame class below and then reboot the vehicle.")
                }
            }

            Flow {
                Layout.fillWidth: true
                spacing: content._spacing

                Repeater {
                    model: controller.frameClassModel

                    delegate: Rectangle {
                        id: box

                        required property var object
                        readonly property bool selected: content._frameClass && content._frameClass.rawValue == object.frameClass
                        readonly property int _typeIndex: object.frameTypeEnumValues.indexOf(content._frameType ? content._frameType.rawValue : -1)
                        readonly property bool _typeShown: selected && object.frameTypeSupported && content._multiRotor
                        readonly property bool _typeInvalid: _typeShown && _typeIndex === -1

                        objectName: "apmAirframe_class_" + object.name
                        width: content._boxWidth
                        height: ScreenTools.defaultFontPixelHeight * 14
                        radius: ScreenTools.defaultFontPixelWidth / 2
                        color: selected ? Aerivon.globalPalette.accentSubtle : Aerivon.globalPalette.windowInset
                        border.color: selected ? Aerivon.globalPalette.accent : Aerivon.globalPalette.borderSubtle
                        border.width: selected ? 2 : 1

                        MouseArea {
                            anchors.fill: parent
                            onClicked: {
                                if (!box.selected || box._typeInvalid) {
                                    content._select(box.object)
                                }
                            }
                        }

                        ColumnLayout {
                            anchors.fill: parent
                            anchors.margins: ScreenTools.defaultFontPixelWidth

                            MOXLabel {
                                Layout.alignment: Qt.AlignHCenter
                                text: box.object.name
                                font.bold: true
                            }
                            // The pictures are black line drawings: drawn in the text colour so that
                            // they stand out on the dark palette's panel as on the light one.
                            MOXColoredImage {
                                objectName: "apmAirframe_picture"
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                color: Aerivon.globalPalette.textPrimary
                                source: "qrc" + ":" + (box.selected ? box.object.imageResource : box.object.imageResourceDefault)
                            }
                            MOXLabel {
                                visible: box._typeShown
                                text: qsTr("Frame Type")
                            }
                            Item {
                                Layout.fillWidth: true
                                // The reset text may wrap to more lines than the combo box is high.
                                implicitHeight: Math.max(typeCombo.implicitHeight, box._typeInvalid ? invalidType.implicitHeight : 0)
                                visible: box._typeShown

                                MOXComboBox {
                                    id: typeCombo
                                    objectName: "apmAirframe_type"
                                    anchors.left: parent.left
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    opacity: box._typeInvalid ? 0.5 : 1
                                    model: box.object.frameTypeEnumStrings
                                    currentIndex: box._typeIndex
                                    onActivated: (index) => content._frameType.rawValue = box.object.frameTypeEnumValues[index]
                                }
                                // Backed by the box's colour so the dimmed combo text does not show through.
                                Rectangle {
                                    anchors.fill: parent
                                    visible: box._typeInvalid
                                    radius: ScreenTools.defaultFontPixelHeight / 4
                                    color: Qt.rgba(box.color.r, box.color.g, box.color.b, 0.85)
                                }
                                MOXLabel {
                                    id: invalidType
                                    objectName: "apmAirframe_invalidType"
                                    anchors.left: parent.left
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: box._typeInvalid
                                    wrapMode: Text.WordWrap
                                    horizontalAlignment: Text.AlignHCenter
                                    color: Aerivon.globalPalette.warningText
                                    text: qsTr("Invalid setting for FRAME_TYPE. Click to Reset.")
                                    MouseArea {
                                        anchors.fill: parent
                                        onClicked: content._select(box.object)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
