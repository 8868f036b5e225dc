import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// One cell of a row page: the control of its parameter (choices, bits or a number, from the
// parameter's metadata), an optional threshold bar, the reboot chip and the note. The first value
// the page saw of the parameter is kept in the page's initialValues, so the chip tells a pending
// reboot from one that only applies after the next reboot.
MOXCaptionCell {
    id: paramCell

    required property var cell
    required property var factFor
    required property var initialValues
    property string objectNamePrefix: ""
    property Component enumLeading: null
    property Component numberTrailing: null
    property var enumChoices: null
    property alias extraData: extraColumn.data

    readonly property var fact: cell.param !== undefined ? factFor(cell.param) : null
    readonly property bool isBitmask: fact !== null && fact.bitmaskStrings.length > 0
    readonly property bool isEnum: fact !== null && !isBitmask && fact.enumStrings.length > 0
    readonly property bool isNumber: fact !== null && !isBitmask && !isEnum
    // The value this page first saw of the parameter (kept in the page's map, so rebuilt cells compare with it too).
    property var _initialValue: undefined
    readonly property bool _rebootPending: fact !== null && fact.vehicleRebootRequired && _initialValue !== undefined
                                           && String(fact.rawValue) !== String(_initialValue)

    caption: cell.label !== undefined ? cell.label : ""

    Component.onCompleted: {
        if (fact && initialValues[cell.param] === undefined) {
            initialValues[cell.param] = fact.rawValue
        }
        _initialValue = fact ? (initialValues[cell.param] !== undefined ? initialValues[cell.param] : fact.rawValue) : undefined
    }

    RowLayout {
        visible: paramCell.isEnum
        Loader { sourceComponent: paramCell.enumLeading; visible: item !== null }
        FactComboBox {
            visible: paramCell.isEnum && paramCell.enumChoices === null
            objectName: paramCell.objectNamePrefix + "_combo_" + (paramCell.cell.param || "")
            fact: paramCell.isEnum ? paramCell.fact : null
            indexModel: false
            sizeToContents: true
            Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 50
        }
        ConfigChoiceComboBox {
            visible: paramCell.isEnum && paramCell.enumChoices !== null
            fact: paramCell.isEnum ? paramCell.fact : null
            choices: paramCell.enumChoices !== null ? paramCell.enumChoices : []
            Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 50
        }
    }

    ColumnLayout {
        visible: paramCell.isBitmask
        Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 36
        MOXLayoutRepeater {
            model: paramCell.isBitmask ? paramCell.fact.bitmaskStrings : []
            FactBitMaskCheckBoxSlider {
                required property var modelData
                required property int index
                objectName: paramCell.objectNamePrefix + "_bit_" + paramCell.cell.param + "_" + index
                text: modelData
                fact: paramCell.fact
                bitMask: Number(paramCell.fact.bitmaskValues[index])
            }
        }
    }

    RowLayout {
        visible: paramCell.isNumber
        FactTextField {
            id: numberField
            objectName: paramCell.objectNamePrefix + "_field_" + (paramCell.cell.param || "")
            fact: paramCell.isNumber ? paramCell.fact : null
            // Never narrower than the value and its units: a squeezed field scrolls its text and
            // shows only the value's last digits.
            readonly property real _fullWidth: Math.ceil(contentWidth + leftPadding + rightPadding) + 2
            Layout.minimumWidth: _fullWidth
            Layout.preferredWidth: Math.max(ScreenTools.defaultFontPixelWidth * 14, _fullWidth)
        }
        Loader { sourceComponent: paramCell.numberTrailing; visible: item !== null }
    }

    MOXLabel {
        visible: paramCell.cell.fixed !== undefined && paramCell.extraData.length === 0
        text: paramCell.cell.fixed !== undefined ? paramCell.cell.fixed : ""
    }

    ColumnLayout {
        id: extraColumn
        visible: children.length > 0
    }

    BatteryThresholdBar {
        visible: paramCell.cell.thresholdBar !== undefined
        emergency: _raw(0)
        critical: _raw(1)
        low: _raw(2)
        function _raw(i) {
            if (paramCell.cell.thresholdBar === undefined) {
                return 0
            }
            const barFact = paramCell.factFor(paramCell.cell.thresholdBar[i])
            return barFact ? Number(barFact.rawValue) : 0
        }
    }

    MOXChip {
        objectName: paramCell.objectNamePrefix + "_rebootChip_" + (paramCell.cell.param !== undefined ? paramCell.cell.param : "")
        visible: paramCell.fact !== null && paramCell.fact.vehicleRebootRequired
        text: paramCell._rebootPending ? qsTr("Reboot required") : qsTr("Applies after reboot")
        textColor: paramCell._rebootPending ? rebootPalette.warningText : rebootPalette.textSecondary
        MOXPalette { id: rebootPalette }
    }

    ConfigNote {
        text: paramCell.cell.note !== undefined ? paramCell.cell.note : ""
        Layout.preferredWidth: Math.min(implicitWidth, ScreenTools.defaultFontPixelWidth * 20)
    }
}
