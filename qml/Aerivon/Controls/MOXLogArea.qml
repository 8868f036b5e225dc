import QtQuick
import QtQuick.Controls
import MOX

// A read-only log that grows at its end: the view follows the newest line unless the reader has
// scrolled back (scrolling to the end again follows again). It scrolls by the wheel, by its bar,
// and, once clicked, by the keys: Up and Down, Page Up and Page Down, Home and End (with or
// without Ctrl). Lines go in with append(); a controller that appends itself is given textArea.
Rectangle {
    id: control

    property alias text: area.text
    property alias textFormat: area.textFormat
    property alias wrapMode: area.wrapMode
    property alias font: area.font
    property alias textColor: area.color
    /// The text area itself, for a controller that calls its append(text).
    readonly property alias textArea: area
    /// Whether the view stays on the newest line.
    readonly property bool following: _following

    property bool _following: true

    function append(line) {
        area.append(line)
    }

    function scrollToEnd() {
        flickable.contentY = Math.max(0, flickable.contentHeight - flickable.height)
        _following = true
    }

    function _scrollBy(distance) {
        flickable.contentY = Math.max(0, Math.min(flickable.contentY + distance, flickable.contentHeight - flickable.height))
    }

    function _atEnd() {
        return flickable.contentHeight <= flickable.height || flickable.contentY >= flickable.contentHeight - flickable.height - 1
    }

    color: Aerivon.globalPalette.windowInset
    implicitWidth: ScreenTools.defaultFontPixelWidth * 40
    implicitHeight: ScreenTools.defaultFontPixelHeight * 10

    Flickable {
        id: flickable
        objectName: "logArea_flickable"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        contentWidth: width
        contentHeight: area.height

        // A plain child, not the flickable's own text area: that one would scroll to its cursor,
        // which moves with every line appended at its end.
        TextArea {
            id: area
            objectName: "logArea_text"
            width: flickable.width
            height: Math.max(implicitHeight, flickable.height)
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            color: Aerivon.globalPalette.textPrimary
            selectedTextColor: Aerivon.globalPalette.accentText
            selectionColor: Aerivon.globalPalette.accent
            rightPadding: verticalBar.visible ? verticalBar.width + ScreenTools.defaultFontPixelWidth / 2 : padding
            background: null

            Keys.onPressed: (event) => {
                const page = Math.max(flickable.height - ScreenTools.defaultFontPixelHeight * 2, ScreenTools.defaultFontPixelHeight)
                switch (event.key) {
                case Qt.Key_Up: control._scrollBy(-ScreenTools.defaultFontPixelHeight); break
                case Qt.Key_Down: control._scrollBy(ScreenTools.defaultFontPixelHeight); break
                case Qt.Key_PageUp: control._scrollBy(-page); break
                case Qt.Key_PageDown: control._scrollBy(page); break
                case Qt.Key_Home: flickable.contentY = 0; break
                case Qt.Key_End: control.scrollToEnd(); break
                default: return
                }
                event.accepted = true
            }
        }

        ScrollBar.vertical: ScrollBar {
            id: verticalBar
            objectName: "logArea_scrollBar"
            policy: flickable.contentHeight > flickable.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }

        // The newest line stays in sight while the view follows.
        onContentHeightChanged: {
            if (control._following || contentY > Math.max(0, contentHeight - height)) {
                control.scrollToEnd()
            }
        }
        onHeightChanged: if (control._following) control.scrollToEnd()
        onContentYChanged: control._following = control._atEnd()
    }
}
