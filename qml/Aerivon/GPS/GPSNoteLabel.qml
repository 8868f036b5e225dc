import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// A wrapping plain-text note of the GNSS panels. It takes the width its layout offers and never
// asks for more, so a long note (an endpoint, a caster's message) never widens a narrow panel:
// it wraps at word boundaries where it can and anywhere else where it must.
MOXLabel {
    id: note

    // Draws the note in the warning colour.
    property bool warning: false

    MOXPalette { id: notePalette; colorGroupEnabled: note.enabled }

    Layout.fillWidth: true
    Layout.minimumWidth: 0
    Layout.preferredWidth: 0
    // The wrapped height follows the width the layout gives, but a height that changes while the
    // layout is placing its items is not read again, and the note keeps the height of its first,
    // narrow form (a gap below it). Handing the new height to the layout after that pass makes
    // it lay out once more.
    Layout.preferredHeight: _laidOutHeight
    property real _laidOutHeight: -1
    onImplicitHeightChanged: Qt.callLater(note._takeHeight)
    function _takeHeight() {
        note._laidOutHeight = note.implicitHeight
    }
    color: warning ? notePalette.warningText : notePalette.textPrimary
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
}
