import QtQuick
import QtQuick.Controls
import MOX

// A progress bar drawn in the palette's colours: a dark track on a light palette and a light
// one on a dark palette would otherwise read as full at 0 %.
ProgressBar {
    id: control

    implicitWidth: ScreenTools.defaultFontPixelWidth * 20
    implicitHeight: Math.round(ScreenTools.defaultFontPixelHeight / 2)

    MOXPalette { id: _palette; colorGroupEnabled: control.enabled }

    background: Rectangle {
        implicitWidth: control.implicitWidth
        implicitHeight: control.implicitHeight
        radius: height / 2
        color: _palette.windowInset
        border.color: _palette.borderSubtle
        border.width: 1
    }

    contentItem: Item {
        implicitWidth: control.implicitWidth
        implicitHeight: control.implicitHeight

        Rectangle {
            objectName: "moxProgressBar_fill"
            width: control.visualPosition * parent.width
            height: parent.height
            radius: height / 2
            color: _palette.accent
            visible: !control.indeterminate && control.visualPosition > 0
        }

        // No known amount: a short segment runs along the track, so a wait does not read as an
        // empty bar (nothing happening) or a full one (done).
        Item {
            anchors.fill: parent
            clip: true
            visible: control.indeterminate

            Rectangle {
                id: _runner
                objectName: "moxProgressBar_runner"
                width: parent.width / 4
                height: parent.height
                radius: height / 2
                color: _palette.accent
            }

            NumberAnimation {
                target: _runner
                property: "x"
                from: -_runner.width
                to: _runner.parent.width
                duration: 1500
                loops: Animation.Infinite
                running: control.indeterminate && control.visible
            }
        }
    }
}
