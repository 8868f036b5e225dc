import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The thruster layout of a submarine (FRAME_CONFIG). Firmware 4.1.0 and newer takes a click at
// once; older firmware asks first and may load the frame's default parameters, which are shown
// for confirmation before any is written.
SetupPage {
    id: subFramePage

    objectName: "apmSubFramePage"
    pageComponent: pageContent

    Component {
        id: pageContent

        Item {
            id: page

            width: subFramePage.availableWidth
            implicitHeight: tiles.implicitHeight

            readonly property var _frameConfig: controller.getParameterFact(-1, "FRAME_CONFIG")
            readonly property real _minTileWidth: ScreenTools.defaultFontPixelWidth * 30
            readonly property real _tileSpacing: ScreenTools.defaultFontPixelWidth
            readonly property int _tilesPerRow: Math.floor(width / (_minTileWidth + _tileSpacing))
            readonly property real _spacing: _tilesPerRow > 1 ? _tileSpacing : 0
            readonly property real _tileWidth: _tilesPerRow < 1 ? width : (width - _spacing * (_tilesPerRow - 1)) / _tilesPerRow

            readonly property var _frames: [
                { title: "BlueROV1", picture: "qrc:///qmlimages/Frames/BlueROV1.png", value: 0, parameterFile: "" },
                { title: "BlueROV2/Vectored", picture: "qrc:///qmlimages/Frames/Vectored.png", value: 1, parameterFile: "bluerov2" },
                { title: "Vectored-6DOF", picture: "qrc:///qmlimages/Frames/Vectored6DOF.png", value: 2, parameterFile: "bluerov2-heavy" },
                { title: "SimpleROV-3", picture: "qrc:///qmlimages/Frames/SimpleROV-3.png", value: 4, parameterFile: "" },
                { title: "SimpleROV-4", picture: "qrc:///qmlimages/Frames/SimpleROV-4.png", value: 5, parameterFile: "" },
                { title: "SimpleROV-5", picture: "qrc:///qmlimages/Frames/SimpleROV-5.png", value: 6, parameterFile: "" }
            ]
            property var _chosenFrame: null

            function _choose(frame) {
                _chosenFrame = frame
                if (APMSubFrames.framesWithoutDefaults(controller)) {
                    _frameConfig.rawValue = frame.value
                } else {
                    frameDialogFactory.open()
                }
            }

            APMAirframeComponentController {
                id: controller
                onParameterChangesReady: changesDialogFactory.open({ controller: controller })
            }

            Flow {
                id: tiles
                width: parent.width
                spacing: page._spacing

                Repeater {
                    model: page._frames
                    delegate: ColumnLayout {
                        id: tile
                        required property var modelData
                        objectName: "apmSubFrame_tile_" + modelData.value
                        width: page._tileWidth
                        height: ScreenTools.defaultFontPixelHeight * 14
                        spacing: ScreenTools.defaultFontPixelHeight / 4

                        MOXLabel { text: tile.modelData.title; font.bold: true }
                        Rectangle {
                            objectName: "apmSubFrame_picture_" + tile.modelData.value
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            readonly property bool selected: page._frameConfig !== null && Number(page._frameConfig.rawValue) === tile.modelData.value
                            color: selected ? Aerivon.globalPalette.accent : Aerivon.globalPalette.windowCard
                            radius: ScreenTools.defaultFontPixelWidth / 2

                            Image {
                                anchors.fill: parent
                                anchors.margins: ScreenTools.defaultFontPixelWidth
                                fillMode: Image.PreserveAspectFit
                                smooth: true
                                sourceSize.height: height
                                source: tile.modelData.picture
                            }
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: page._choose(tile.modelData)
                            }
                        }
                    }
                }
            }

            MOXPopupDialogFactory {
                id: frameDialogFactory
                dialogComponent: frameDialogComponent
            }
            MOXPopupDialogFactory {
                id: changesDialogFactory
                dialogComponent: APMParameterChangesDialog { }
            }

            Component {
                id: frameDialogComponent

                MOXPopupDialog {
                    id: frameDialog
                    objectName: "apmSubFrame_dialog"
                    title: qsTr("Frame selection")
                    buttons: Dialog.Close

                    readonly property var _frame: page._chosenFrame
                    readonly property bool _hasParameters: _frame !== null && _frame.parameterFile !== ""

                    function _setFrame() {
                        page._frameConfig.rawValue = _frame.value
                    }

                    ColumnLayout {
                        spacing: ScreenTools.defaultFontPixelHeight / 2

                        MOXLabel {
                            text: frameDialog._hasParameters ? qsTr("Would you like to load the default parameters for the frame?")
                                                             : qsTr("Would you like to set the desired frame?")
                        }
                        MOXButton {
                            objectName: "apmSubFrame_loadDefaults"
                            visible: frameDialog._hasParameters
                            Layout.fillWidth: true
                            text: qsTr("Yes, Load default parameter set for %1").arg(frameDialog._frame ? frameDialog._frame.title : "")
                            onClicked: {
                                frameDialog._setFrame()
                                controller.loadParameters(APMSubFrames.parameterFile(controller, frameDialog._frame.parameterFile))
                                frameDialog.close()
                            }
                        }
                        MOXButton {
                            objectName: "apmSubFrame_frameOnly"
                            visible: frameDialog._hasParameters
                            Layout.fillWidth: true
                            text: qsTr("No, set frame only")
                            onClicked: {
                                frameDialog._setFrame()
                                frameDialog.close()
                            }
                        }
                        MOXButton {
                            objectName: "apmSubFrame_confirm"
                            visible: !frameDialog._hasParameters
                            Layout.fillWidth: true
                            text: qsTr("Confirm frame %1").arg(frameDialog._frame ? frameDialog._frame.title : "")
                            onClicked: {
                                frameDialog._setFrame()
                                frameDialog.close()
                            }
                        }
                    }
                }
            }
        }
    }
}
