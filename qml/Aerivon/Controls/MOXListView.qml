import QtQuick
import MOX

ListView {
    id: control

    property color indicatorColor: listPalette.textPrimary

    MOXPalette { id: listPalette; colorGroupEnabled: control.enabled }

    boundsBehavior: Flickable.StopAtBounds
    clip: true

    MOXFlickableScrollIndicator { orientation: MOXFlickableScrollIndicator.Horizontal }
    MOXFlickableScrollIndicator { orientation: MOXFlickableScrollIndicator.Vertical }
}
