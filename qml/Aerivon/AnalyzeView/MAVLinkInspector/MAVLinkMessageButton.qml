import QtQuick
import QtQuick.Controls
import MOX
import Aerivon.Controls

// One message stream in the inspector's list: component id, name (with " *" while a field of it is
// charted) and measured rate. Names can carry text the vehicle sent, so everything is plain text.
Button {
    id: control

    property var message: null
    property real compIdWidth: ScreenTools.defaultFontPixelWidth * 3
    property real rateWidth: ScreenTools.defaultFontPixelWidth * 6
    // Width of the name column, shared by every button so the columns line up.
    property real nameWidth: nameLabel.implicitWidth
    readonly property real nameImplicitWidth: nameLabel.implicitWidth
    readonly property real naturalWidth: compIdWidth + rateWidth + nameWidth
                                         + contentRow.spacing * 2 + leftPadding + rightPadding

    checkable: false
    leftPadding: ScreenTools.defaultFontPixelWidth
    rightPadding: leftPadding
    topPadding: ScreenTools.defaultFontPixelHeight * 0.2
    bottomPadding: topPadding

    MOXPalette { id: buttonPalette; colorGroupEnabled: control.enabled }

    background: Rectangle {
        color: control.checked ? buttonPalette.accent : buttonPalette.windowCard
        border.width: 1
        border.color: control.checked ? buttonPalette.accent : buttonPalette.borderSubtle
        radius: ScreenTools.defaultBorderRadius
    }

    contentItem: Row {
        id: contentRow
        spacing: ScreenTools.defaultFontPixelWidth

        MOXLabel {
            width: control.compIdWidth
            text: control.message ? control.message.compId : ""
            textFormat: Text.PlainText
            color: control.checked ? buttonPalette.accentText : buttonPalette.textPrimary
        }
        MOXLabel {
            id: nameLabel
            width: control.nameWidth
            text: control.message ? control.message.name + (control.message.fieldSelected ? " *" : "") : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: control.checked ? buttonPalette.accentText : buttonPalette.textPrimary
        }
        MOXLabel {
            width: control.rateWidth
            horizontalAlignment: Text.AlignRight
            text: control.message ? control.message.actualRateHz.toFixed(1) + qsTr("Hz") : ""
            textFormat: Text.PlainText
            color: control.checked ? buttonPalette.accentText : buttonPalette.textPrimary
        }
    }
}
