import QtQuick

// The repeater for rows and cells of a Qt Quick layout (ColumnLayout, RowLayout, GridLayout).
//
// A layout of Qt 6.4 keeps its own list of the items it arranges and renews it only when it is
// polished. A repeater that loses rows takes them off the layout and deletes them soon after; if
// the layout is moved or resized before its next polish (its card grows as the rows go, a
// neighbour appears), it arranges from the old list and touches the deleted rows. Here the rows
// leave the layout as soon as they are removed, and the layout is polished once before any of
// them is deleted, so its list never names a row that is gone.
Repeater {
    id: repeater

    // The layout that lost rows and has not yet been polished since.
    property Item _leftLayout: null

    function _forgetRemovedRows() {
        const layout = _leftLayout
        _leftLayout = null
        if (layout) {
            layout.ensurePolished()
        }
    }

    onItemRemoved: (index, item) => {
        if (!item || !item.parent) {
            return
        }
        if (!_leftLayout) {
            // Queued before the row's deletion is, so it runs first even when no other signal of
            // this change comes.
            Qt.callLater(repeater._forgetRemovedRows)
        }
        _leftLayout = item.parent
        item.parent = null
    }
    // Every change of the rows ends with one of these, before the event loop deletes the rows.
    onItemAdded: _forgetRemovedRows()
    onCountChanged: _forgetRemovedRows()
    onModelChanged: _forgetRemovedRows()
}
