import QtQuick
import QtQuick.Window
import MOX
import Aerivon.Controls

// Top-level window holding an analyze page that was popped out of the analyze view.
Window {
    id: popoutWindow

    property alias source: pageLoader.source
    property bool requiresVehicle: false
    property Item existingItem: null

    width: ScreenTools.defaultFontPixelWidth * 100
    height: ScreenTools.defaultFontPixelHeight * 40
    color: Aerivon.globalPalette.window

    function adopt(item) {
        pageLoader.visible = false
        pageLoader.source = ""
        item.parent = pageContent
        item.anchors.fill = pageContent
        if ("popped" in item) {
            item.popped = true
        }
        item.visible = true
    }

    Item {
        id: pageContent
        anchors.fill: parent

        Loader {
            id: pageLoader
            anchors.fill: parent
            onLoaded: if ("popped" in item) item.popped = true
        }
    }

    Connections {
        target: popoutWindow.requiresVehicle && Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager : null
        ignoreUnknownSignals: true
        function onActiveVehicleChanged() { popoutWindow.close() }
    }

    onClosing: {
        visible = false
        for (let i = pageContent.children.length - 1; i >= 0; i--) {
            const child = pageContent.children[i]
            if (child !== pageLoader) {
                child.destroy()
            }
        }
        pageLoader.source = ""
        Qt.callLater(function() { popoutWindow.destroy() })
    }
}
