import QtQuick
import MOX

// The caption half of a value-grid cell: the cell's icon (or the icon its range picks), else its
// text, in the colour and opacity its range gives.
Item {
    id: control

    property var instrumentValueData: null
    readonly property bool _showIcon: !!instrumentValueData && (instrumentValueData.rangeType === InstrumentValueData.IconSelectRange || instrumentValueData.icon !== "")
    readonly property string _iconSource: !_showIcon ? "" :
        "/InstrumentValueIcons/" + (instrumentValueData.rangeType === InstrumentValueData.IconSelectRange ? instrumentValueData.currentIcon : instrumentValueData.icon)
    readonly property real _tightHeight: (ScreenTools.defaultFontPixelHeight - 2 * ScreenTools.defaultFontDescent) + 2
    readonly property color _color: instrumentValueData && instrumentValueData.isValidColor(instrumentValueData.currentColor) ? instrumentValueData.currentColor : labelPalette.textPrimary

    implicitWidth: _showIcon ? icon.width : label.implicitWidth
    implicitHeight: _showIcon ? icon.height : label.implicitHeight
    opacity: instrumentValueData ? instrumentValueData.currentOpacity : 1

    MOXPalette { id: labelPalette }

    MOXColoredImage {
        id: icon
        anchors.verticalCenter: parent.verticalCenter
        visible: control._showIcon
        height: control._tightHeight * 0.75
        width: height * 0.85
        source: control._iconSource
        color: control._color
    }

    MOXLabel {
        id: label
        anchors.verticalCenter: parent.verticalCenter
        visible: !control._showIcon
        text: control.instrumentValueData ? control.instrumentValueData.text : ""
        font.pointSize: ScreenTools.smallFontPointSize
        color: control._color
    }
}
