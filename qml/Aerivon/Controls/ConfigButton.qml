import QtQuick
import MOX

SettingsButton {
    property bool setupComplete: true

    icon.color: setupComplete ? textColor : "red"
    textColor: setupComplete ? configPalette.textPrimary : "red"

    MOXPalette { id: configPalette; colorGroupEnabled: enabled }
}
