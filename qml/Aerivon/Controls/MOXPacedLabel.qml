import QtQuick
import MOX

// A label for a value that may change faster than it can be read: it follows liveText four
// times a second while liveText keeps changing (DisplayPacer: the display updates' slow lane, no
// timer of its own), with the text liveText holds then. showNow() writes a text at once, for a
// new source (another fact, another vehicle); its caller passes the new text, since a binding
// of liveText may not have been evaluated again yet when the source's change is announced.
//
// A label of one fact sets `fact` instead of liveText and gives its text in textNow(): the
// fact's changes reach the pacer without a binding of the label being evaluated, and the text is
// made only when it is written.
MOXLabel {
    id: control

    property string liveText
    property alias fact: pacer.fact

    /// The text written at the label's turn.
    function textNow() {
        return liveText
    }

    function showNow(textNow) {
        pacer.cancel()
        text = textNow
    }

    onLiveTextChanged: pacer.request()
    Component.onCompleted: showNow(textNow())

    DisplayPacer {
        id: pacer
        onDue: control.text = control.textNow()
    }
}
