import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// A list with an inspector for its selected entry (the Mission, Fence and Rally tabs). On a tall
// page ("split") the list sits on top and the inspector below a draggable divider; on a short
// page ("drillIn") the list fills the page and activating a row replaces it with the inspector
// until Back.
Item {
    id: root

    /// The list; its implicitHeight is the height of its content.
    property Component listComponent
    /// The inspector of the selected entry.
    property Component inspectorComponent
    /// True while the list has a selected entry.
    property bool hasSelection: false

    readonly property real _fontHeight: ScreenTools.defaultFontPixelHeight
    readonly property string layout: height >= _fontHeight * 32 ? "split" : "drillIn"
    /// Drill-in: the inspector replaces the list.
    property bool inspectorOpen: false
    /// The height the user dragged the list to; negative: none.
    property real draggedListHeight: -1
    readonly property real _dividerHeight: _fontHeight * 0.75
    readonly property real _listContentHeight: listLoader.item ? listLoader.item.implicitHeight : 0
    readonly property real listHeight: {
        if (layout !== "split" || !hasSelection) {
            return height
        }
        const minimum = _fontHeight * 4
        const maximum = Math.max(minimum, height - _dividerHeight - _fontHeight * 8)
        if (draggedListHeight >= 0) {
            return Math.max(minimum, Math.min(draggedListHeight, maximum))
        }
        return Math.min(maximum, Math.max(_fontHeight * 6, Math.min(_listContentHeight, height * 0.4)))
    }

    /// A row was activated: drill-in shows the inspector.
    function openInspector() {
        if (hasSelection) {
            inspectorOpen = true
        }
    }
    function closeInspector() {
        inspectorOpen = false
    }

    onHasSelectionChanged: if (!hasSelection) inspectorOpen = false
    onLayoutChanged: {
        // Leaving an editor with an unconfirmed entry is up to the main window.
        if (layout === "drillIn" && hasSelection) {
            inspectorOpen = typeof mainWindow !== "undefined" && mainWindow && !mainWindow.allowViewSwitch(0, false)
        } else {
            inspectorOpen = false
        }
    }

    Loader {
        id: listLoader
        objectName: "planListInspector_list"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: root.listHeight
        visible: root.layout === "split" || !root.inspectorOpen
        sourceComponent: root.listComponent
        clip: true
    }

    Rectangle {
        id: divider
        objectName: "planListInspector_divider"
        anchors.top: listLoader.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: root._dividerHeight
        visible: root.layout === "split" && root.hasSelection
        color: "transparent"
        Rectangle {
            anchors.centerIn: parent
            width: ScreenTools.defaultFontPixelWidth * 6
            height: 3
            radius: 1.5
            color: Aerivon.globalPalette.borderSubtle
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.SizeVerCursor
            property real _pressY: 0
            property real _pressHeight: 0
            onPressed: function(mouse) {
                _pressY = mapToItem(root, mouse.x, mouse.y).y
                _pressHeight = root.listHeight
            }
            onPositionChanged: function(mouse) {
                root.draggedListHeight = _pressHeight + mapToItem(root, mouse.x, mouse.y).y - _pressY
            }
            onDoubleClicked: root.draggedListHeight = -1
        }
    }

    Loader {
        id: inspectorLoader
        objectName: "planListInspector_inspector"
        anchors.top: root.layout === "split" ? divider.bottom : parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        active: root.hasSelection && (root.layout === "split" || root.inspectorOpen)
        visible: active
        sourceComponent: root.inspectorComponent
        clip: true
    }
}
