import QtQuick
import QtQuick.Controls

// The vertical scroll bar of a flickable (attach it as `ScrollBar.vertical`) that stays shown
// while the content is taller than the flickable, so that content cut at the bottom never looks
// complete. `room` is the width to keep free beside the content while the bar shows. Whether the
// content overflows is decided once it has settled: the bar's room narrows the content, which may
// wrap and grow.
ScrollBar {
    id: control

    property bool overflowing: false
    readonly property real room: overflowing ? width : 0

    function _check() {
        const flickable = control.parent
        overflowing = !!flickable && flickable.contentHeight > flickable.height + 1
    }

    policy: overflowing ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded

    Connections {
        target: control.parent
        ignoreUnknownSignals: true
        function onContentHeightChanged() { Qt.callLater(() => control._check()) }
        function onHeightChanged() { Qt.callLater(() => control._check()) }
    }
    onParentChanged: Qt.callLater(() => control._check())
}
