import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Edits one fact: a vehicle parameter from the parameter editor, or any other fact handed to it.
// Values are checked by the fact before they are taken; enum and bitmask facts are picked from
// their lists, with manual entry behind "Advanced settings".
MOXPopupDialog {
    id: root

    property Fact fact
    property bool showRCToParam: false

    readonly property bool _readOnlyDisplay: fact.readOnly && !forceEditCheck.checked
    readonly property bool _allowForceSave: Aerivon.corePlugin !== null && Aerivon.corePlugin.showAdvancedUI && fact.componentId !== 0
    readonly property bool _allowDefaultReset: fact.defaultValueAvailable
    readonly property bool _showCombo: fact.enumStrings.length !== 0 && fact.bitmaskStrings.length === 0
    readonly property bool _allowForceEdit: fact.readOnly && _allowForceSave
    readonly property bool _showBitmask: fact.bitmaskStrings.length !== 0 && !_readOnlyDisplay
    readonly property real _windowWidth: typeof mainWindow !== "undefined" && mainWindow ? mainWindow.width : ScreenTools.defaultFontPixelWidth * 100

    title: fact.componentId > 0 ? fact.name : qsTr("Value Editor")
    buttons: _readOnlyDisplay ? Dialog.Close : (Dialog.Save | Dialog.Cancel)

    function bitmaskValue() {
        let value = 0
        for (let i = 0; i < bitRepeater.count; i++) {
            const box = bitRepeater.itemAt(i)
            if (box && box.checked) {
                value |= fact.bitmaskValues[i]
            }
        }
        return value
    }

    onAccepted: {
        if (_readOnlyDisplay) {
            return
        }
        if (_showBitmask && !manualEntryCheck.checked) {
            fact.value = bitmaskValue()
            fact.valueChanged(fact.value)
            return
        }
        if (_showCombo && !manualEntryCheck.checked) {
            fact.enumIndex = combo.currentIndex
            return
        }
        const error = fact.validate(valueField.text, forceSaveCheck.checked)
        if (error === "") {
            fact.value = valueField.text
            fact.valueChanged(fact.value)
        } else {
            validationError.text = error
            if (_allowForceSave) {
                forceSaveCheck.visible = true
            }
            preventClose = true
        }
    }

    ColumnLayout {
        width: Math.min(root._windowWidth * 0.75, Math.max(ScreenTools.defaultFontPixelWidth * 60, editRow.implicitWidth))
        spacing: ScreenTools.defaultFontPixelHeight / 2

        MOXLabel {
            Layout.fillWidth: true
            visible: root.fact.readOnly
            wrapMode: Text.WordWrap
            color: forceEditCheck.checked ? Aerivon.globalPalette.warningText : Aerivon.globalPalette.textPrimary
            text: forceEditCheck.checked ? qsTr("Warning: This parameter is read-only. Force edit is enabled.")
                                         : qsTr("This parameter is read-only and cannot be modified.")
        }

        MOXLabel {
            id: validationError
            objectName: "parameterEditorDialog_validationError"
            Layout.fillWidth: true
            visible: text !== ""
            wrapMode: Text.WordWrap
            color: Aerivon.globalPalette.errorText
        }

        RowLayout {
            id: editRow
            visible: !root._readOnlyDisplay
            spacing: ScreenTools.defaultFontPixelWidth

            MOXTextField {
                id: valueField
                objectName: "parameterEditorDialog_valueField"
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 20
                visible: !root._showCombo || manualEntryCheck.checked
                text: root.fact.valueString
                focus: true
                inputMethodHints: (root.fact.typeIsString || ScreenTools.isiOS) ? Qt.ImhNone : Qt.ImhFormattedNumbersOnly
            }
            MOXLabel {
                visible: valueField.visible && root.fact.units !== ""
                text: root.fact.units
            }
            MOXComboBox {
                id: combo
                visible: root._showCombo
                model: root.fact.enumStrings
                Component.onCompleted: if (root._showCombo) currentIndex = root.fact.enumIndex
                onActivated: (index) => valueField.text = root.fact.enumValues[index]
            }
            MOXButton {
                visible: root._allowDefaultReset
                text: qsTr("Reset To Default")
                onClicked: {
                    root.fact.value = root.fact.defaultValue
                    root.fact.valueChanged(root.fact.value)
                    root.close()
                }
            }
        }

        MOXLabel {
            visible: root._readOnlyDisplay
            text: qsTr("Value: ") + root.fact.valueString + (root.fact.units !== "" ? " " + root.fact.units : "")
        }

        Column {
            visible: root._showBitmask
            Repeater {
                id: bitRepeater
                model: root.fact.bitmaskStrings
                MOXCheckBox {
                    text: modelData
                    checked: (root.fact.value & root.fact.bitmaskValues[index]) !== 0
                    onClicked: valueField.text = root.bitmaskValue()
                }
            }
        }

        MOXLabel {
            Layout.fillWidth: true
            visible: root.fact.longDescription === "" && root.fact.shortDescription !== ""
            wrapMode: Text.WordWrap
            text: root.fact.shortDescription
        }
        MOXLabel {
            Layout.fillWidth: true
            visible: root.fact.longDescription !== ""
            wrapMode: Text.WordWrap
            text: root.fact.longDescription
        }
        MOXLabel { visible: !root.fact.minIsDefaultForType; text: qsTr("Min: ") + root.fact.minString }
        MOXLabel { visible: !root.fact.maxIsDefaultForType; text: qsTr("Max: ") + root.fact.maxString }
        MOXLabel { visible: root.fact.defaultValueAvailable; text: qsTr("Default: ") + root.fact.defaultValueString }
        MOXLabel { visible: root.fact.vehicleRebootRequired; text: qsTr("Vehicle reboot required after change") }
        MOXLabel { visible: root.fact.moxRebootRequired; text: qsTr("Application restart required after change") }
        MOXLabel {
            Layout.fillWidth: true
            visible: root.fact.componentId !== -1 && !root._readOnlyDisplay
            wrapMode: Text.WordWrap
            text: qsTr("Warning: Modifying values while vehicle is in flight can lead to vehicle instability and possible vehicle loss. ")
                  + qsTr("Make sure you know what you are doing and double-check your values before Save!")
        }

        MOXCheckBox {
            id: forceSaveCheck
            objectName: "parameterEditorDialog_forceSave"
            visible: false
            text: qsTr("Force save (dangerous!)")
        }
        MOXCheckBox {
            id: advancedCheck
            visible: root._allowForceEdit || (!root._readOnlyDisplay && (root.showRCToParam || root._showCombo || root._showBitmask))
            text: qsTr("Advanced settings")
        }
        MOXCheckBox {
            id: forceEditCheck
            visible: root._allowForceEdit && advancedCheck.checked
            text: qsTr("Force edit read-only param")
            onVisibleChanged: if (!visible) checked = false
            onCheckedChanged: {
                if (!checked) {
                    validationError.text = ""
                    forceSaveCheck.visible = false
                }
            }
        }
        MOXCheckBox {
            id: manualEntryCheck
            visible: advancedCheck.checked && !root._readOnlyDisplay && (root._showCombo || root._showBitmask)
            text: qsTr("Manual Entry")
            onClicked: valueField.text = root.fact.valueString
        }
        MOXButton {
            visible: advancedCheck.checked && !root._readOnlyDisplay && root.showRCToParam
            text: qsTr("Set RC to Param")
            onClicked: rcToParamFactory.open({ tuningFact: root.fact })
        }
    }

    MOXPopupDialogFactory {
        id: rcToParamFactory
        dialogComponent: RCToParamDialog { }
    }
}
