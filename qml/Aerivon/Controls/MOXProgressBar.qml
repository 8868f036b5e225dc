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
            width: control.indeterminate ? parent.width : control.visualPosition * parent.width
            height: parent.height
            radius: height / 2
            color: _palette.accent
            visible: control.indeterminate || control.visualPosition > 0
        }
    }
}
