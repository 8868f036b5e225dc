import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX

// The standard entry field: units and a help button inside its right edge, and the validation
// error protocol of the main window (fields in error raise globals.validationErrorCount, which
// blocks navigation until they are corrected).
TextField {
    id: control

    property bool showUnits: false
    property bool showHelp: false
    property string unitsLabel: ""
    property string extraUnitsLabel: ""
    property bool numericValuesOnly: false
    property color textColor: fieldPalette.textPrimary
    property bool validationError: false

    property var _lastValidValue: undefined
    property bool _hasLastValidValue: false
    property bool _errorCounted: false

    signal helpClicked()

    MOXPalette { id: fieldPalette; colorGroupEnabled: control.enabled }

    function _globals() {
        return typeof globals !== "undefined" ? globals : null
    }

    // Shows the error under the field; a field counts once however often it reports.
    function showValidationError(errorText, lastValidValue, countsForNavigation) {
        const counts = countsForNavigation === undefined ? true : countsForNavigation
        validationToolTip.text = errorText
        _hasLastValidValue = lastValidValue !== undefined
        _lastValidValue = lastValidValue
        validationToolTip.visible = true
        if (!validationError) {
            validationError = true
            _errorCounted = counts
            const g = _globals()
            if (counts && g) {
                g.validationErrorCount++
            }
        }
    }

    function clearValidationError(countsForNavigation) {
        const counts = countsForNavigation === undefined ? true : countsForNavigation
        validationToolTip.visible = false
        _hasLastValidValue = false
        _lastValidValue = undefined
        if (validationError) {
            validationError = false
            const g = _globals()
            if (counts && g) {
                g.validationErrorCount = Math.max(0, g.validationErrorCount - 1)
            }
            _errorCounted = false
        }
    }

    function _restoreLastValidValue() {
        if (_hasLastValidValue) {
            text = _lastValidValue
            clearValidationError()
        }
    }

    color: textColor
    placeholderTextColor: fieldPalette.textSecondary
    selectionColor: fieldPalette.accent
    selectedTextColor: fieldPalette.accentText
    selectByMouse: true
    font.pointSize: ScreenTools.defaultFontPointSize
    font.family: ScreenTools.normalFontFamily
    EnterKey.type: Qt.EnterKeyDone
    inputMethodHints: numericValuesOnly && !ScreenTools.isiOS ? Qt.ImhFormattedNumbersOnly : Qt.ImhNone

    leftPadding: ScreenTools.defaultFontPixelHeight / 3
    rightPadding: ScreenTools.defaultFontPixelHeight / 3 + unitsHelpLayout.width
    topPadding: ScreenTools.controlVerticalPadding
    bottomPadding: ScreenTools.controlVerticalPadding
    // At least the standard width, and room for the whole value (or the placeholder) beside the
    // units and help inside the right edge: a field sized for a short value showed "200" of 5200.
    // A number is never cut, even where a layout is short of room; free text (a path, an address)
    // of any length scrolls in a field of at most 30 characters.
    implicitWidth: Math.max(ScreenTools.implicitTextFieldWidth,
                            Math.min(Math.max(contentWidth, placeholderMetrics.advanceWidth),
                                     numericValuesOnly ? Number.POSITIVE_INFINITY : ScreenTools.defaultFontPixelWidth * 30)
                            + leftPadding + rightPadding + 2)
    implicitHeight: ScreenTools.implicitTextFieldHeight
    Layout.minimumWidth: numericValuesOnly ? implicitWidth : 0

    TextMetrics {
        id: placeholderMetrics
        font: control.font
        text: control.placeholderText
    }

    background: Rectangle {
        implicitWidth: ScreenTools.implicitTextFieldWidth
        implicitHeight: ScreenTools.implicitTextFieldHeight
        radius: ScreenTools.defaultBorderRadius
        color: fieldPalette.windowInset
        border.width: control.validationError ? 2 : 1
        border.color: control.validationError ? fieldPalette.colorRed
                                               : (control.activeFocus ? fieldPalette.accent : fieldPalette.borderSubtle)
    }

    Row {
        id: unitsHelpLayout
        objectName: "textField_unitsHelp"
        anchors.right: parent.right
        anchors.rightMargin: control.activeFocus ? 2 : ScreenTools.defaultFontPixelHeight / 3
        anchors.verticalCenter: parent.verticalCenter
        spacing: ScreenTools.defaultFontPixelWidth / 4
        layoutDirection: Qt.RightToLeft

        Rectangle {
            id: helpButton
            objectName: "textField_helpButton"
            anchors.verticalCenter: parent.verticalCenter
            visible: control.showHelp && control.activeFocus
            width: helpLabel.contentWidth * 3
            height: control.height - 4
            radius: ScreenTools.defaultBorderRadius
            color: control.color
            MOXLabel {
                id: helpLabel
                anchors.centerIn: parent
                text: "?"
                color: fieldPalette.windowInset
            }
        }
        MOXLabel {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.showUnits && text !== ""
            text: control.extraUnitsLabel
            font.pointSize: ScreenTools.smallFontPointSize
            color: fieldPalette.textSecondary
        }
        MOXLabel {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.showUnits && text !== ""
            text: control.unitsLabel
            font.pointSize: control.activeFocus ? ScreenTools.smallFontPointSize : ScreenTools.defaultFontPointSize
            color: fieldPalette.textSecondary
        }
    }

    MouseArea {
        anchors.fill: unitsHelpLayout
        enabled: helpButton.visible
        onClicked: control.helpClicked()
    }

    ToolTip {
        id: validationToolTip
        objectName: "textField_validationToolTip"
        parent: control
        y: control.height
        visible: false
        delay: 0
        timeout: -1
        closePolicy: Popup.NoAutoClose
        contentItem: MOXLabel {
            text: validationToolTip.text
            wrapMode: Text.WordWrap
            color: fieldPalette.alertText
        }
        background: Rectangle {
            color: fieldPalette.alertBackground
            border.color: fieldPalette.alertBorder
            radius: ScreenTools.defaultBorderRadius
            MouseArea {
                anchors.fill: parent
                onClicked: control._restoreLastValidValue()
            }
        }
    }

    onActiveFocusChanged: {
        if (activeFocus) {
            selectAll()
            if (validationError) {
                validationToolTip.visible = true
            }
        } else {
            validationToolTip.visible = false
        }
    }
    onEditingFinished: {
        if (ScreenTools.isMobile) {
            focus = false
        }
    }
    Component.onCompleted: if (activeFocus) selectAll()
}
