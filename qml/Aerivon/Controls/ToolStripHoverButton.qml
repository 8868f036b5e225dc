import QtQuick
import QtQuick.Controls
import MOX

Button {
    id: control

    property var toolStripAction: null
    property var dropPanel: null
    property real radius: 0
    property real fontPointSize: ScreenTools.smallFontPointSize
    property string imageSource: toolStripAction ? (toolStripAction.showAlternateIcon ? toolStripAction.alternateIconSource : toolStripAction.iconSource) : ""
    readonly property real contentWidth: width - 2 * contentMargins
    property bool forceImageScale11: false
    readonly property real imageScale: forceImageScale11 && text === "" ? 0.8 : 0.6
    readonly property real contentMargins: hoverTextMetrics.height * 0.1
    readonly property bool _highlight: checked || pressed
    readonly property color _contentColor: _highlight ? hoverPalette.accentText : hoverPalette.textPrimary
    readonly property color _secondColor: _highlight ? hoverPalette.textPrimary : hoverPalette.accent

    signal dropped(int index)

    MOXPalette { id: hoverPalette; colorGroupEnabled: control.enabled }
    FontMetrics { id: hoverTextMetrics; font: control.font }

    objectName: toolStripAction ? toolStripAction.objectName : ""
    enabled: toolStripAction ? toolStripAction.enabled : true
    visible: toolStripAction ? toolStripAction.visible : true
    text: toolStripAction ? toolStripAction.text : ""
    checkable: toolStripAction ? (!!toolStripAction.dropPanelComponent || toolStripAction.checkable) : false
    hoverEnabled: !ScreenTools.isMobile
    font.pointSize: fontPointSize
    font.family: ScreenTools.normalFontFamily
    font.bold: imageSource === ""
    padding: contentMargins

    onToolStripActionChanged: if (toolStripAction) checked = !!toolStripAction.checked
    onCheckedChanged: if (toolStripAction && toolStripAction.checked !== checked) toolStripAction.checked = checked
    // An action whose checked state follows something else (a tool that stops by itself).
    Connections {
        target: control.toolStripAction
        ignoreUnknownSignals: true
        function onCheckedChanged() { if (control.checked !== control.toolStripAction.checked) control.checked = control.toolStripAction.checked }
    }

    onClicked: {
        const allowed = typeof mainWindow === "undefined" || !mainWindow || mainWindow.allowViewSwitch()
        if (!allowed) {
            if (checkable) {
                checked = !checked
            }
            return
        }
        if (dropPanel) {
            dropPanel.hide()
        }
        if (!toolStripAction.dropPanelComponent) {
            toolStripAction.triggered(control)
        } else if (checked) {
            const point = control.mapToItem(dropPanel.parent, control.width, 0)
            dropPanel.show(point, toolStripAction.dropPanelComponent, control)
            checked = true
            control.dropped(index)
        }
    }

    background: Rectangle {
        radius: control.radius
        color: control._highlight ? hoverPalette.accent
                                  : (control.enabled && control.hovered ? hoverPalette.toolStripHoverColor : "transparent")
    }

    contentItem: Item {
        Column {
            anchors.centerIn: parent
            spacing: 0

            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: control.imageSource !== ""
                width: control.contentWidth * control.imageScale
                height: width

                MOXVectorImage {
                    anchors.fill: parent
                    visible: control.toolStripAction && control.toolStripAction.fullColorIcon
                    source: visible ? control.imageSource : ""
                }
                MOXColoredImage {
                    anchors.fill: parent
                    visible: !(control.toolStripAction && control.toolStripAction.fullColorIcon)
                    source: visible ? control.imageSource : ""
                    color: control._contentColor
                }
                MOXColoredImage {
                    anchors.fill: parent
                    visible: control.toolStripAction && control.toolStripAction.biColorIcon
                    source: visible ? control.toolStripAction.alternateIconSource : ""
                    color: control._secondColor
                }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: control.text
                font: control.font
                color: control._contentColor
                opacity: control.imageSource === "" || (control.toolStripAction && control.toolStripAction.fullColorIcon) ? 0.8 : 1
            }
        }
    }
}
