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
    color: warning ? notePalette.warningText : notePalette.textPrimary
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
}
