import QtQuick
import MOX

// Round map button; a click toggles `checked` and then emits `clicked`.
Item {
    id: control

    property alias buttonImage: roundImage.source
    property real radius: ScreenTools.isMobile ? ScreenTools.defaultFontPixelHeight * 1.75 : ScreenTools.defaultFontPixelHeight * 1.25
    property bool rotateImage: false
    property bool lightBorders: true
    property bool checked: false

    signal clicked()

    MOXPalette { id: roundPalette; colorGroupEnabled: control.enabled }

    width: radius * 2
    height: radius * 2

    onRotateImageChanged: {
        if (rotateImage) {
            imageRotation.running = true
        } else {
            imageRotation.running = false
            roundImage.rotation = 0
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        border.width: ScreenTools.defaultFontPixelHeight * 0.0625
        border.color: control.lightBorders ? roundPalette.mapWidgetBorderLight : roundPalette.mapWidgetBorderDark
        color: control.checked ? roundPalette.accent : roundPalette.windowCard

        MOXColoredImage {
            id: roundImage
            anchors.centerIn: parent
            width: parent.width * 0.6
            height: width
            color: control.checked ? roundPalette.accentText : roundPalette.textPrimary

            RotationAnimation on rotation {
                id: imageRotation
                loops: Animation.Infinite
                from: 0
                to: 360
                duration: 500
                running: control.rotateImage
            }
        }
    }

    MOXMouseArea {
        fillItem: parent
        onClicked: {
            control.checked = !control.checked
            control.clicked()
        }
    }
}
