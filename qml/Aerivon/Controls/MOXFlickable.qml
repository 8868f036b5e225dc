import QtQuick
import MOX

Flickable {
    id: control

    property color indicatorColor: flickPalette.textPrimary
    /// The scroll bars stay shown while the content does not fit, instead of fading once the
    /// content stops moving: a list whose last entries are out of sight says so.
    property bool indicatorsStay: false

    MOXPalette { id: flickPalette; colorGroupEnabled: control.enabled }

    boundsBehavior: Flickable.StopAtBounds
    clip: true
    maximumFlickVelocity: ScreenTools.realPixelDensity * 25.4 * 8

    Component.onCompleted: {
        const indicator = Qt.createComponent("MOXFlickableScrollIndicator.qml")
        indicator.createObject(control, { orientation: MOXFlickableScrollIndicator.Horizontal })
        indicator.createObject(control, { orientation: MOXFlickableScrollIndicator.Vertical })
    }
}
