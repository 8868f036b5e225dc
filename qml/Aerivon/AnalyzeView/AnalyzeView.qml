import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The analyze tools: a column of page buttons on the left and the chosen page on the right. Page
// items belong to the main window, so a page popped out into its own window outlives this view.
Rectangle {
    id: analyzeView

    objectName: "analyzeView_root"
    color: Aerivon.globalPalette.window

    readonly property var activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var pages: Aerivon.corePlugin ? Aerivon.corePlugin.analyzePages : []
    property var currentPage: null
    property var currentItem: null
    property alias title: panelTitle.text
    // Set when the current page's QML could not be created.
    property bool pageUnavailable: false

    readonly property bool _waitingForVehicle: currentPage !== null && currentPage.requiresVehicle && !activeVehicle
    readonly property var _mainWindow: typeof mainWindow !== "undefined" ? mainWindow : null

    function _switchAllowed() {
        return !_mainWindow || !_mainWindow.allowViewSwitch || _mainWindow.allowViewSwitch()
    }

    function _loadPage(source) {
        currentItem = null
        pageUnavailable = false
        if (!_mainWindow) {
            return
        }
        if (source === "") {
            _mainWindow.destroyInPanelAnalyzePage()
            return
        }
        const item = _mainWindow.createAnalyzePage(source)
        if (!item) {
            pageUnavailable = true
            return
        }
        item.parent = panel
        currentItem = item
    }

    function updatePanelSource() {
        if (!currentPage) {
            return
        }
        if (currentPage.requiresVehicle && !activeVehicle) {
            _loadPage("")
        } else {
            _loadPage(String(currentPage.url))
        }
    }

    function selectPage(page) {
        if (!_switchAllowed()) {
            return false
        }
        currentPage = page
        title = page.title
        updatePanelSource()
        return true
    }

    // A page bound to a vehicle is recreated for the new one. A page that needs no vehicle stays as
    // it is: the log viewer's own telemetry replay brings a vehicle, and reloading the page would
    // throw away the replay it is showing.
    onActiveVehicleChanged: {
        if (!currentPage || !currentPage.requiresVehicle) {
            return
        }
        _loadPage("")
        if (activeVehicle) {
            Qt.callLater(updatePanelSource)
        }
    }

    Connections {
        target: analyzeView.currentItem
        ignoreUnknownSignals: true
        function onPopout() {
            const item = analyzeView.currentItem
            const page = analyzeView.currentPage
            analyzeView.currentItem = null
            analyzeView._mainWindow.analyzePageMovedToPopup()
            item.visible = false
            analyzeView._mainWindow.createWindowedAnalyzePage(analyzeView.title, String(page.url), page.requiresVehicle, item)
            analyzeView._loadPage(String(page.url))
        }
    }

    Component.onCompleted: {
        if (pages.length > 0) {
            currentPage = pages[0]
            title = currentPage.title
            updatePanelSource()
        }
    }

    Component.onDestruction: {
        if (_mainWindow) {
            _mainWindow.destroyInPanelAnalyzePage()
        }
    }

    MOXFlickable {
        id: buttonScroll
        objectName: "analyzeView_buttons"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.margins: ScreenTools.defaultFontPixelWidth
        width: buttonColumn.width
        contentHeight: buttonColumn.height
        flickableDirection: Flickable.VerticalFlick
        clip: true

        ColumnLayout {
            id: buttonColumn
            spacing: ScreenTools.defaultFontPixelHeight / 4

            MOXLayoutRepeater {
                id: buttonRepeater
                model: analyzeView.pages

                SubMenuButton {
                    required property var modelData
                    objectName: "analyzeButton_" + modelData.title
                    text: modelData.title
                    imageResource: modelData.icon
                    imageColor: Aerivon.globalPalette.textPrimary
                    checked: analyzeView.currentPage === modelData
                    // As wide as the widest button: the column takes the widest implicit width.
                    Layout.fillWidth: true
                    onClicked: analyzeView.selectPage(modelData)
                }
            }
        }
    }

    Rectangle {
        id: divider
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: buttonScroll.right
        anchors.leftMargin: ScreenTools.defaultFontPixelWidth
        width: 1
        color: Aerivon.globalPalette.borderSubtle
    }

    MOXLabel {
        id: panelTitle
        objectName: "analyzeView_title"
        visible: false
    }

    Item {
        id: panel
        objectName: "analyzeView_panel"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: divider.right
        anchors.right: parent.right

        MOXLabel {
            objectName: "analyzeView_requiresVehicle"
            anchors.centerIn: parent
            visible: analyzeView._waitingForVehicle
            text: qsTr("Requires a connected vehicle")
            font.pointSize: ScreenTools.largeFontPointSize
        }

        MOXLabel {
            objectName: "analyzeView_pageUnavailable"
            anchors.centerIn: parent
            width: parent.width * 0.8
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            visible: analyzeView.pageUnavailable && !analyzeView._waitingForVehicle
            text: qsTr("%1 is not available in this version.").arg(analyzeView.title)
            font.pointSize: ScreenTools.largeFontPointSize
        }
    }
}
