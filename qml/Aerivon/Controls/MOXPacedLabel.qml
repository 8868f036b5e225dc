import QtQuick
import MOX

// A label for a value that may change faster than it can be read: it follows liveText four
// times a second while liveText keeps changing (DisplayPacer: the display updates' slow lane, no
// timer of its own), with the text liveText holds then. showNow() writes a text at once, for a
// new source (another fact, another vehicle); its caller passes the new text, since a binding
// of liveText may not have been evaluated again yet when the source's change is announced.
MOXLabel {
    id: control

    property string liveText

    function showNow(textNow) {
        pacer.cancel()
        text = textNow
    }

    onLiveTextChanged: pacer.request()
    Component.onCompleted: showNow(liveText)

    DisplayPacer {
        id: pacer
        onDue: control.text = control.liveText
    }
}
