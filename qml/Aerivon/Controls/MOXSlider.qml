import QtQuick
import QtQuick.Controls
import MOX

Slider {
    id: control

    property bool zeroCentered: false
    property bool displayValue: false
    property bool showBoundaryValues: false

    readonly property real _boundaryHeight: showBoundaryValues ? boundaryMetrics.height : 0

    MOXPalette { id: sliderPalette; colorGroupEnabled: control.enabled }
    FontMetrics { id: boundaryMetrics; font.pointSize: ScreenTools.smallFontPointSize; font.family: ScreenTools.normalFontFamily }

    wheelEnabled: false
    padding: 0
    bottomPadding: _boundaryHeight
    implicitHeight: ScreenTools.implicitSliderHeight + bottomPadding
    implicitWidth: ScreenTools.defaultFontPixelWidth * 20

    background: Item {
        x: control.leftPadding
        y: control.topPadding
        width: control.availableWidth
        height: control.availableHeight

        Rectangle {
            id: track
            readonly property real _thickness: ScreenTools.defaultFontPixelHeight / 3
            x: control.horizontal ? 0 : (parent.width - width) / 2
            y: control.horizontal ? (parent.height - height) / 2 : 0
            width: control.horizontal ? parent.width : _thickness
            height: control.horizontal ? _thickness : parent.height
            radius: _thickness / 2
            color: sliderPalette.windowInset
            border.color: sliderPalette.borderSubtle

            Rectangle {
                readonly property real _start: control.zeroCentered ? Math.min(0.5, control.visualPosition) : 0
                readonly property real _end: control.zeroCentered ? Math.max(0.5, control.visualPosition) : control.visualPosition
                x: control.horizontal ? parent.width * _start : 0
                y: control.horizontal ? 0 : parent.height * control.visualPosition
                width: control.horizontal ? parent.width * (_end - _start) : parent.width
                height: control.horizontal ? parent.height : parent.height * (1 - control.visualPosition)
                radius: parent.radius
                color: sliderPalette.accent
            }
        }
        MOXLabel {
            visible: control.showBoundaryValues
            anchors.left: parent.left
            y: parent.height
            text: control.from.toFixed(1)
            font.pointSize: ScreenTools.smallFontPointSize
            color: sliderPalette.textSecondary
        }
        MOXLabel {
            visible: control.showBoundaryValues
            anchors.right: parent.right
            y: parent.height
            text: control.to.toFixed(1)
            font.pointSize: ScreenTools.smallFontPointSize
            color: sliderPalette.textSecondary
        }
    }

    handle: Rectangle {
        x: control.leftPadding + (control.horizontal ? control.visualPosition * (control.availableWidth - width) : (control.availableWidth - width) / 2)
        y: control.topPadding + (control.horizontal ? (control.availableHeight - height) / 2 : control.visualPosition * (control.availableHeight - height))
        implicitWidth: ScreenTools.defaultFontPixelHeight
        implicitHeight: implicitWidth
        radius: width / 2
        color: sliderPalette.accent

        MOXLabel {
            anchors.centerIn: parent
            visible: control.displayValue
            text: control.value.toFixed(control.to <= 1 ? 1 : 0)
            font.pointSize: ScreenTools.smallFontPointSize
            color: sliderPalette.accentText
        }
    }
}
