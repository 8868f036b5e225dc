import QtQuick

// Lays its delegates out in columns of equal width, each item going under the shortest column
// (the leftmost on ties), so cards of different heights pack without gaps.
Item {
    id: root

    property alias model: repeater.model
    property alias delegate: repeater.delegate
    property real minColumnWidth: 100
    property real spacing: 0
    readonly property int columnCount: Math.max(1, Math.floor((width + spacing) / (minColumnWidth + spacing)))
    readonly property real columnWidth: (width - spacing * (columnCount - 1)) / columnCount

    property var _items: []

    implicitHeight: 0

    function _layout() {
        const bottoms = []
        for (let c = 0; c < columnCount; ++c) {
            bottoms.push(0)
        }
        for (let i = 0; i < repeater.count; ++i) {
            const item = repeater.itemAt(i)
            if (!item || !item.visible) {
                continue
            }
            let column = 0
            for (let c = 1; c < columnCount; ++c) {
                if (bottoms[c] < bottoms[column]) {
                    column = c
                }
            }
            item.width = columnWidth
            item.x = column * (columnWidth + spacing)
            item.y = bottoms[column]
            bottoms[column] += item.height + spacing
        }
        let tallest = 0
        for (let c = 0; c < columnCount; ++c) {
            tallest = Math.max(tallest, bottoms[c] - spacing)
        }
        implicitHeight = Math.max(0, tallest)
    }

    function itemAt(index) {
        return repeater.itemAt(index)
    }

    function _scheduleLayout() {
        layoutTimer.restart()
    }

    Timer {
        id: layoutTimer
        interval: 0
        onTriggered: root._layout()
    }

    onWidthChanged: _scheduleLayout()
    onColumnCountChanged: _scheduleLayout()
    onSpacingChanged: _scheduleLayout()

    Repeater {
        id: repeater
        onItemAdded: (index, item) => {
            item.heightChanged.connect(root._scheduleLayout)
            item.visibleChanged.connect(root._scheduleLayout)
            root._items.push(item)
            root._scheduleLayout()
        }
        onItemRemoved: (index, item) => {
            item.heightChanged.disconnect(root._scheduleLayout)
            item.visibleChanged.disconnect(root._scheduleLayout)
            root._items = root._items.filter(other => other !== item)
            root._scheduleLayout()
        }
    }

    Component.onDestruction: {
        for (const item of _items) {
            item.heightChanged.disconnect(root._scheduleLayout)
            item.visibleChanged.disconnect(root._scheduleLayout)
        }
        _items = []
    }
}
