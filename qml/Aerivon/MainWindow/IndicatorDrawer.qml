import QtQuick
import QtQuick.Controls
import MOX
import Aerivon.Controls

// The popup in which toolbar indicators and the tool selector open their pages.
Popup {
    id: drawer

    property var sourceComponent: null
    property var indicatorItem: null
    property bool _expanded: false
    property real toolbarHeight: 0

    readonly property real _margins: ScreenTools.defaultFontPixelHeight / 4
    readonly property bool _fillWindow: drawerLoader.item && drawerLoader.item.fillWindow === true
    // The expand button sits centred on the drawer's top-right corner. The popup reaches half a
    // button beyond the drawer there, so that the whole button lies inside it (and takes clicks)
    // and stays below the toolbar.
    readonly property bool _showExpandButton: !!drawerLoader.item && drawerLoader.item._showExpand === true && !_expanded
    readonly property real _expandButtonSize: expandMetrics.height
    readonly property real _overhang: _showExpandButton ? Math.ceil(_expandButtonSize / 2) : 0
    readonly property real _availableWidth: (parent ? parent.width : 0) - 2 * _margins - leftPadding - rightPadding
    readonly property real _availableHeight: (parent ? parent.height : 0) - toolbarHeight - 2 * _margins - topPadding - bottomPadding

    // Whether the open drawer covers any of the window's rectangle `area` (window coordinates):
    // a panel it covers in part would peek out beside it as fragments of its texts.
    function covers(area) {
        if (!opened || !background) {
            return false
        }
        const cover = background.mapToItem(null, 0, 0, background.width, background.height)
        return area.width > 0 && area.height > 0 && cover.x < area.x + area.width && area.x < cover.x + cover.width
               && cover.y < area.y + area.height && area.y < cover.y + cover.height
    }

    // Horizontal position of a page of `pageWidth`: centred under the indicator, kept inside.
    function drawerX(pageWidth, windowWidth) {
        if (_fillWindow || !indicatorItem) {
            return _margins
        }
        const centre = indicatorItem.mapToItem(null, indicatorItem.width / 2, 0).x
        const maxX = windowWidth - pageWidth - _margins - leftPadding - rightPadding - ScreenTools.defaultFontPixelHeight / 2
        return Math.max(_margins, Math.min(centre - (pageWidth + leftPadding + rightPadding - _overhang) / 2, maxX))
    }

    FontMetrics { id: expandMetrics; font.pointSize: ScreenTools.largeFontPointSize }

    modal: true
    focus: true
    dim: false
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    margins: _margins
    padding: _margins * 2
    topPadding: _margins * 2 + _overhang
    rightPadding: _margins * 2 + _overhang
    topInset: _overhang
    bottomInset: 0
    leftInset: 0
    rightInset: _overhang
    y: toolbarHeight + _margins
    x: drawerX(drawerFlickable.width, parent ? parent.width : 0)

    onAboutToShow: {
        _expanded = false
        drawerLoader.sourceComponent = sourceComponent
    }
    onClosed: {
        _expanded = false
        indicatorItem = null
        drawerLoader.sourceComponent = undefined
    }

    Connections {
        target: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager : null
        ignoreUnknownSignals: true
        function onActiveVehicleAvailableChanged(available) {
            if (!available) {
                drawer.close()
            }
        }
    }

    background: Rectangle {
        // Opaque: the texts of the view beneath (the telemetry bar, the map's buttons) must not
        // show through the drawer's own.
        color: Aerivon.globalPalette.window
        border.color: Aerivon.globalPalette.borderSubtle
        radius: ScreenTools.defaultFontPixelHeight / 2
    }

    // The expand button lives with the content (the background takes no clicks), placed on the
    // background's top-right corner outside the content's own area.
    contentItem: Item {
        implicitWidth: drawerFlickable.implicitWidth
        implicitHeight: drawerFlickable.implicitHeight

        MOXFlickable {
            id: drawerFlickable
            anchors.fill: parent
            implicitWidth: drawer._fillWindow ? drawer._availableWidth : Math.min(drawer._availableWidth, drawerLoader.width)
            implicitHeight: drawer._fillWindow ? drawer._availableHeight : Math.min(drawer._availableHeight, drawerLoader.height)
            contentWidth: drawerLoader.width
            contentHeight: drawerLoader.height

            Loader {
                id: drawerLoader
                objectName: "indicatorDrawerLoader"
                onLoaded: {
                    if ("expanded" in item) {
                        item.expanded = Qt.binding(function() { return drawer._expanded })
                    }
                    if ("drawer" in item) {
                        item.drawer = drawer
                    }
                }
            }
        }

        Rectangle {
            objectName: "indicatorDrawer_expandButton"
            visible: drawer._showExpandButton
            width: drawer._expandButtonSize
            height: width
            radius: width / 2
            // Centred on the background's top-right corner (the background and this content are
            // both children of the popup's item).
            x: drawer.background.x + drawer.background.width - parent.x - width / 2
            y: drawer.background.y - parent.y - height / 2
            color: Aerivon.globalPalette.windowCard
            border.color: Aerivon.globalPalette.textPrimary
            MOXLabel { anchors.centerIn: parent; text: ">" }
            MouseArea { anchors.fill: parent; onClicked: drawer._expanded = true }
        }
    }
}
