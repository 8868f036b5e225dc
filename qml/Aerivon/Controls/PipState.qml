import QtQuick

// Placed inside each of the two views a PipView shares: its state says where its parent view
// is ("pip", "full" or "window"), and each change moves the view there.
Item {
    id: control

    property var pipView: null
    // The view is dark, so overlays over it use dark visuals.
    property bool isDark: true
    property string windowTitle: qsTr("Detached view")

    // The view this state steers.
    readonly property var view: parent

    state: "init"
    states: [
        State { name: "init" },
        State { name: "pip" },
        State { name: "full" },
        State { name: "window" }
    ]
    onStateChanged: {
        if (pipView && state !== "init") {
            pipView._place(view, state)
        }
    }
}
