import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// A fact text field with an optional enable check box and a slider over the fact's range.
Rectangle {
    id: control

    property string label
    property var fact: null
    property real textFieldPreferredWidth: -1
    property string textFieldUnitsLabel: fact ? fact.units : ""
    property bool textFieldShowUnits: true
    property bool textFieldShowHelp: false
    property alias textField: sliderTextField.textField
    property bool enableCheckBoxChecked: true
    property bool warnOnUserMinMaxInvalid: true
    property bool showEnableCheckbox: false
    property bool allowUsingMinMax: false
    property var sliderMin: undefined
    property var sliderMax: undefined
    property color backgroundColor: sliderPalette.windowCard

    readonly property var _range: sliderRange(sliderMin, sliderMax, fact ? fact.userMin : undefined, fact ? fact.userMax : undefined,
                                              allowUsingMinMax, fact ? fact.min : undefined, fact ? fact.max : undefined)
    property bool _loadComplete: false

    signal enableCheckboxClicked()

    MOXPalette { id: sliderPalette; colorGroupEnabled: control.enabled }

    // The slider range in priority order: explicit, the fact's user range, its full range when
    // allowed; null when an end is missing.
    function sliderRange(explicitMin, explicitMax, userMin, userMax, useMinMax, factMin, factMax) {
        if (explicitMin !== undefined && explicitMax !== undefined) {
            return { min: explicitMin, max: explicitMax }
        }
        if (userMin !== undefined && userMax !== undefined) {
            return { min: userMin, max: userMax }
        }
        if (useMinMax && factMin !== undefined && factMax !== undefined) {
            return { min: factMin, max: factMax }
        }
        return null
    }

    function _syncSlider() {
        if (_range && fact) {
            slider.value = Math.max(_range.min, Math.min(_range.max, Number(fact.value)))
        }
    }

    color: backgroundColor
    border.color: sliderPalette.borderSubtle
    radius: ScreenTools.defaultBorderRadius
    implicitWidth: sliderColumn.implicitWidth + 2 * ScreenTools.defaultFontPixelWidth
    implicitHeight: sliderColumn.implicitHeight + 2 * ScreenTools.defaultFontPixelWidth

    Connections {
        target: control.fact
        function onValueChanged() { control._syncSlider() }
    }

    Component.onCompleted: {
        _syncSlider()
        _loadComplete = true
        if (warnOnUserMinMaxInvalid && !allowUsingMinMax && (sliderMin === undefined || sliderMax === undefined)
                && fact && (fact.userMin === undefined || fact.userMax === undefined)) {
            console.warn("FactTextFieldSlider: userMin/userMax not set for", fact.name)
        }
    }

    ColumnLayout {
        id: sliderColumn
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelWidth

        RowLayout {
            Layout.fillWidth: true
            MOXCheckBox {
                visible: control.showEnableCheckbox
                text: control.label
                checked: control.enableCheckBoxChecked
                onClicked: control.enableCheckboxClicked()
            }
            LabelledFactTextField {
                id: sliderTextField
                Layout.fillWidth: true
                label: control.showEnableCheckbox ? "" : control.label
                fact: control.fact
                textFieldPreferredWidth: control.textFieldPreferredWidth
                textFieldUnitsLabel: control.textFieldUnitsLabel
                textFieldShowUnits: control.textFieldShowUnits
                textFieldShowHelp: control.textFieldShowHelp
                enabled: !control.showEnableCheckbox || control.enableCheckBoxChecked
            }
        }
        MOXSlider {
            id: slider
            Layout.fillWidth: true
            visible: control._range !== null
            enabled: !control.showEnableCheckbox || control.enableCheckBoxChecked
            from: control._range ? control._range.min : 0
            to: control._range ? control._range.max : 1
            showBoundaryValues: true
            onMoved: if (control._loadComplete && control.fact) control.fact.value = value
        }
    }
}
