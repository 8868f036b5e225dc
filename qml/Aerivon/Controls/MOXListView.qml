import QtQuick
import MOX

ListView {
    id: control

    property color indicatorColor: listPalette.textPrimary

    MOXPalette { id: listPalette; colorGroupEnabled: control.enabled }

    boundsBehavior: Flickable.StopAtBounds
    // The lists show no highlight. The one a list view makes by default follows the current row
    // with an animation at every layout (a row above it growing, rows coming in), and each such
    // animation has the window drawn at its frame rate to show nothing.
    highlightFollowsCurrentItem: false
    clip: true

    MOXFlickableScrollIndicator { orientation: MOXFlickableScrollIndicator.Horizontal }
    MOXFlickableScrollIndicator { orientation: MOXFlickableScrollIndicator.Vertical }
}
