import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The camera's settings: camera and stream choice, thermal view, the camera definition's
// settings, photo mode and interval, and resetting or formatting the camera (each confirmed).
MOXPopupDialog {
    id: dialog
    objectName: "photoVideoControlSettings"

    property var camera: null
    property var cameraManager: null

    readonly property bool _hasCamera: camera !== null && camera !== undefined
    readonly property var _cameraLabels: cameraManager && cameraManager.cameraLabels ? cameraManager.cameraLabels : []
    readonly property var _streamLabels: _hasCamera && camera.streamLabels ? camera.streamLabels : []
    readonly property bool _hasThermal: _hasCamera && !!camera.thermalStreamInstance
    readonly property int _thermalBlend: 1
    readonly property int _photoTimeLapse: 1
    readonly property int _storageNotSupported: 3

    title: qsTr("Settings")
    buttons: Dialog.Close

    MOXPalette { id: settingsPalette }

    MOXPopupDialogFactory {
        id: confirmFactory
        parent: dialog.parent
        dialogComponent: Component {
            MOXSimpleMessageDialog { buttons: Dialog.Yes | Dialog.No }
        }
    }

    GridLayout {
        columns: 2
        columnSpacing: ScreenTools.defaultFontPixelWidth
        rowSpacing: ScreenTools.defaultFontPixelHeight / 4

        MOXLabel { text: qsTr("Camera"); visible: dialog._cameraLabels.length > 1 }
        MOXComboBox {
            visible: dialog._cameraLabels.length > 1
            model: dialog._cameraLabels
            currentIndex: dialog.cameraManager ? dialog.cameraManager.currentCamera : -1
            onActivated: (index) => dialog.cameraManager.currentCamera = index
        }

        MOXLabel { text: qsTr("Video Stream"); visible: dialog._streamLabels.length > 1 }
        MOXComboBox {
            visible: dialog._streamLabels.length > 1
            model: dialog._streamLabels
            currentIndex: dialog._hasCamera ? dialog.camera.currentStream : -1
            onActivated: (index) => dialog.camera.currentStream = index
        }

        MOXLabel { text: qsTr("Thermal View Mode"); visible: dialog._hasThermal }
        MOXComboBox {
            visible: dialog._hasThermal
            model: [qsTr("Off"), qsTr("Blend"), qsTr("Full"), qsTr("Picture In Picture")]
            currentIndex: dialog._hasCamera ? dialog.camera.thermalMode : 0
            onActivated: (index) => dialog.camera.thermalMode = index
        }

        MOXLabel { text: qsTr("Blend Opacity"); visible: dialog._hasThermal && dialog.camera.thermalMode === dialog._thermalBlend }
        MOXSlider {
            visible: dialog._hasThermal && dialog.camera.thermalMode === dialog._thermalBlend
            from: 0
            to: 100
            value: dialog._hasCamera ? Number(dialog.camera.thermalOpacity) : 0
            onMoved: dialog.camera.thermalOpacity = value
        }

        // One row per active setting of the camera definition.
        MOXLayoutRepeater {
            model: dialog._hasCamera && dialog.camera.activeSettings ? dialog.camera.activeSettings : []
            delegate: RowLayout {
                required property var modelData
                readonly property var fact: dialog.camera.getFact(modelData)
                Layout.columnSpan: 2
                Layout.fillWidth: true
                spacing: ScreenTools.defaultFontPixelWidth
                visible: fact !== null && fact !== undefined
                // The name keeps the width of its text, so a long one (Exposure Compensation)
                // never runs under the editor beside it.
                MOXLabel {
                    text: parent.fact ? parent.fact.shortDescription : ""
                    Layout.fillWidth: true
                    Layout.minimumWidth: implicitWidth
                }
                Loader {
                    Layout.minimumWidth: item ? item.implicitWidth : 0
                    enabled: parent.fact ? !parent.fact.readOnly : false
                    readonly property var fact: parent.fact
                    sourceComponent: !fact ? null : (fact.typeIsBool ? boolEditor
                                                     : (fact.enumStrings && fact.enumStrings.length > 0 ? enumEditor
                                                        : (isFinite(fact.increment) && fact.increment > 0 ? sliderEditor : textEditor)))
                }
            }
        }

        MOXLabel { text: qsTr("Photo Mode"); visible: dialog._hasCamera && dialog.camera.capturesPhotos === true }
        MOXComboBox {
            visible: dialog._hasCamera && dialog.camera.capturesPhotos === true
            model: [qsTr("Single"), qsTr("Time Lapse")]
            currentIndex: dialog._hasCamera ? dialog.camera.photoCaptureMode : 0
            onActivated: (index) => dialog.camera.photoCaptureMode = index
        }

        MOXLabel { text: qsTr("Photo Interval (seconds)"); visible: dialog._hasCamera && dialog.camera.photoCaptureMode === dialog._photoTimeLapse }
        MOXSlider {
            visible: dialog._hasCamera && dialog.camera.photoCaptureMode === dialog._photoTimeLapse
            from: 1
            to: 60
            stepSize: 1
            displayValue: true
            value: dialog._hasCamera ? Number(dialog.camera.photoLapse) : 1
            onMoved: dialog.camera.photoLapse = value
        }

        MOXLabel { text: qsTr("Reset Camera Defaults") }
        MOXButton {
            text: qsTr("Reset")
            onClicked: confirmFactory.open({ title: qsTr("Reset Camera to Factory Settings"), text: qsTr("Confirm resetting all settings?"),
                                             acceptFunction: function() { dialog.camera.resetSettings() } })
        }

        MOXLabel { text: qsTr("Storage"); visible: dialog._hasCamera && dialog.camera.storageStatus !== dialog._storageNotSupported }
        MOXButton {
            visible: dialog._hasCamera && dialog.camera.storageStatus !== dialog._storageNotSupported
            text: qsTr("Format")
            onClicked: confirmFactory.open({ title: qsTr("Format Camera Storage"), text: qsTr("Confirm erasing all files?"),
                                             acceptFunction: function() { dialog.camera.formatCard() } })
        }
    }

    // Editors of one camera setting; the loader that shows them holds the setting's fact.
    Component {
        id: boolEditor
        Switch {
            readonly property var fact: parent ? parent.fact : null
            checked: fact ? Number(fact.rawValue) !== 0 : false
            onToggled: fact.rawValue = checked ? 1 : 0
        }
    }
    Component {
        id: enumEditor
        MOXComboBox {
            readonly property var fact: parent ? parent.fact : null
            model: fact ? fact.enumStrings : []
            currentIndex: fact ? fact.enumIndex : -1
            onActivated: (index) => fact.enumIndex = index
        }
    }
    // The slider's value stands beside it, in the setting's steps (0.5 EV shows as "-1.5").
    Component {
        id: sliderEditor
        RowLayout {
            readonly property var fact: parent ? parent.fact : null
            readonly property int _decimals: {
                const step = fact ? Number(fact.increment) : 1
                const text = String(step)
                const point = text.indexOf(".")
                return point < 0 ? 0 : Math.min(3, text.length - point - 1)
            }
            spacing: ScreenTools.defaultFontPixelWidth / 2
            MOXSlider {
                id: settingSlider
                objectName: "cameraSetting_slider"
                from: parent.fact ? Number(parent.fact.min) : 0
                to: parent.fact ? Number(parent.fact.max) : 1
                stepSize: parent.fact ? Number(parent.fact.increment) : 1
                value: parent.fact ? Number(parent.fact.rawValue) : 0
                onPressedChanged: if (!pressed && parent.fact) parent.fact.rawValue = value
            }
            FontMetrics { id: valueMetrics; font: sliderValue.font }
            MOXLabel {
                id: sliderValue
                objectName: "cameraSetting_sliderValue"
                // As wide as the widest value, so the slider does not move while it is dragged.
                Layout.minimumWidth: valueMetrics.advanceWidth(Math.abs(settingSlider.from) > Math.abs(settingSlider.to)
                                                               ? settingSlider.from.toFixed(parent._decimals) : "-" + settingSlider.to.toFixed(parent._decimals))
                horizontalAlignment: Text.AlignRight
                text: settingSlider.value.toFixed(parent._decimals) + (parent.fact && parent.fact.units ? " " + parent.fact.units : "")
            }
        }
    }
    Component {
        id: textEditor
        MOXTextField {
            readonly property var fact: parent ? parent.fact : null
            text: fact ? fact.valueString : ""
            onEditingFinished: if (fact) fact.value = text
        }
    }
}
