import QtQuick
import QtQuick.Controls
import QtQuick.Window
import QtTest
import Aerivon
import Aerivon.Controls

// Geometry and mapping rules of the shared controls.
Item {
    id: harness
    width: 800
    height: 600

    MOXFileDialog { id: fileDialog }
    MOXColoredImage { id: image }
    MOXComboBox { id: combo; width: 100; height: 30; model: ["a", "b"] }
    Item {
        id: stripParent
        width: 400; height: 300
        ToolStripDropPanel { id: dropPanel }
    }
    DropPanel { id: panel; dropViewPort: Qt.rect(0, 0, 800, 600) }
    // A toolbar above a view with a tool strip, as in the fly view.
    Item {
        width: 600; height: 400
        MouseArea {
            id: toolbarStandIn
            width: 600; height: 40
            property int clicks: 0
            onClicked: clicks++
        }
        Item {
            id: viewStandIn
            y: 40; width: 600; height: 360
            Item { id: stripStandIn; width: 40; height: 100 }
            ToolStripDropPanel { id: outsidePanel; toolStrip: stripStandIn }
        }
    }
    Component { id: panelContent; Rectangle { width: 100; height: 60 } }
    Item {
        width: 600; height: 400
        DropButton { id: dropButton; x: 10; y: 200; topMargin: 0 }
    }
    MainWindowSavedState { id: savedState }
    Window { id: firstStartWindow; width: 300; height: 200 }
    MainWindowSavedState { id: firstStartState }
    Component { id: subMenuButtonComponent; SubMenuButton { text: "Log Viewer"; checked: true } }
    MOXPalette { id: rulesPalette }
    MOXRadioButtonBar { id: radioBar; model: ["One", "Two", "Three"]; currentIndex: 1 }
    SignalSpy { id: activatedSpy; target: radioBar; signalName: "activated" }

    TestCase {
        name: "ControlRules"
        when: windowShown

        // WCAG contrast ratio of two colours.
        function contrast(a, b) {
            function lum(c) {
                function ch(v) { return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4) }
                return 0.2126 * ch(c.r) + 0.7152 * ch(c.g) + 0.0722 * ch(c.b)
            }
            const l1 = lum(a), l2 = lum(b)
            return (Math.max(l1, l2) + 0.05) / (Math.min(l1, l2) + 0.05)
        }

        // A selected side-list entry's title stays readable on its highlight, in both palettes.
        function test_selectedSubMenuTitleReadable_data() {
            return [{ tag: "light", theme: 0 }, { tag: "dark", theme: 1 }]
        }
        function test_selectedSubMenuTitleReadable(data) {
            const previous = rulesPalette.globalTheme
            rulesPalette.globalTheme = data.theme
            const button = createTemporaryObject(subMenuButtonComponent, harness)
            verify(button)
            // Measured before the theme goes back: colour values read from properties follow them.
            const ratio = contrast(button._titleColor, button.background.color)
            const what = button._titleColor + " on " + button.background.color
            rulesPalette.globalTheme = previous
            verify(ratio >= 4.5, what + ": contrast " + ratio.toFixed(2))
        }

        function test_fileDialogExtensions_data() {
            return [
                { tag: "desktop", mobile: false, expected: ["*.tlog", "*.TLOG", "*"] },
                { tag: "touch picker", mobile: true, expected: ["*.tlog", "*.TLOG"] },
            ]
        }
        function test_fileDialogExtensions(data) {
            compare(fileDialog.extensionsFromFilters(["Telemetry Logs (*.tlog *.TLOG)", "All Files (*)"], data.mobile), data.expected)
        }

        function test_coloredImageSource_data() {
            return [
                { tag: "qrc", source: "qrc:/res/ArrowRight.svg", color: "#ff0000", expected: "image://coloredsvg/res/ArrowRight.svg?color=ff0000" },
                { tag: "absolute", source: "/res/ArrowRight.svg", color: "#00ff00", expected: "image://coloredsvg/res/ArrowRight.svg?color=00ff00" },
                { tag: "translucent", source: "qrc:/res/ArrowRight.svg", color: "#80ff0000", expected: "image://coloredsvg/res/ArrowRight.svg?color=80ff0000" },
                { tag: "empty", source: "", color: "#ff0000", expected: "" },
            ]
        }
        function test_coloredImageSource(data) {
            compare(image._providerSource(data.source, data.color), data.expected)
        }

        function test_relativeColoredImageSource() {
            // A relative source resolves against the file that uses the control.
            const object = Qt.createQmlObject("import Aerivon.Controls\nMOXColoredImage { source: \"res/ArrowRight.svg\"; color: \"red\" }",
                                              harness, "qrc:/RootFile.qml")
            compare(object.providerSource, "image://coloredsvg/res/ArrowRight.svg?color=ff0000")
            object.destroy()
        }

        function test_comboPopupPlacement() {
            // Near the bottom with more room above: opens upwards.
            let p = combo.popupPlacement(800, 600, 50, 550, 200, 100)
            verify(p.y < 0)
            compare(p.height, 200)
            // Plenty of room below: opens below the control.
            p = combo.popupPlacement(800, 600, 50, 50, 200, 100)
            compare(p.y, combo.height)
            // Near the right edge the popup shifts left to stay inside.
            p = combo.popupPlacement(800, 600, 760, 50, 200, 100)
            compare(p.x, 800 - 760 - 100)
            // Content taller than both spaces: cut to the larger one.
            p = combo.popupPlacement(800, 600, 50, 100, 2000, 100)
            compare(p.height, 600 - 100 - combo.height - 6)
        }

        function test_toolStripPanelStaysInViewport() {
            // Near the bottom the panel moves up; the arrow keeps pointing at the button.
            const pos = dropPanel.computePosition(Qt.point(50, 280), 100, 100, 0, 300)
            compare(pos.y + pos.height, 300)
            compare(pos.arrowTipY, 280 + dropPanel.radius - pos.y)
            // A panel taller than the viewport is cut to it.
            const tall = dropPanel.computePosition(Qt.point(50, 100), 100, 1000, 0, 300)
            compare(tall.y, 0)
            compare(tall.height, 300)
        }

        // A press on the toolbar above the view closes the panel and still reaches the toolbar; a
        // press inside the panel keeps it; a press on the view closes it as before.
        function test_toolStripPanelClosesOnPressOutsideItsView() {
            outsidePanel.show(Qt.point(40, 0), panelContent, null)
            verify(outsidePanel.visible)
            mouseClick(outsidePanel, outsidePanel.width - 5, 10)
            verify(outsidePanel.visible)
            const before = toolbarStandIn.clicks
            mouseClick(toolbarStandIn, 300, 20)
            tryVerify(function() { return !outsidePanel.visible })
            compare(toolbarStandIn.clicks, before + 1)
            outsidePanel.show(Qt.point(40, 0), panelContent, null)
            verify(outsidePanel.visible)
            mouseClick(viewStandIn, 500, 300)
            tryVerify(function() { return !outsidePanel.visible })
            compare(toolbarStandIn.clicks, before + 1)
        }

        function test_dropPanelDropsLeftAtRightEdge() {
            panel.clickRect = Qt.rect(750, 100, 40, 20)
            const placement = panel.computePlacement(200, 100)
            verify(!placement.dropRight)
            compare(placement.x, 750 - 200)
            panel.clickRect = Qt.rect(100, 100, 40, 20)
            verify(panel.computePlacement(200, 100).dropRight)
            // Clamped at the top; the arrow moves by the clamp.
            panel.clickRect = Qt.rect(100, 0, 40, 20)
            const clamped = panel.computePlacement(200, 100)
            compare(clamped.y, 0)
            compare(clamped.arrowY, 10)
        }

        function test_dropButtonUpKeepsInsideLeftEdge() {
            const viewport = { left: -dropButton.x, right: 600 - dropButton.x, top: -dropButton.y, bottom: 400 - dropButton.y }
            const drop = dropButton.computeDrop(dropButton.dropUp, 200, 80, viewport)
            compare(drop.x, viewport.left)
            compare(drop.tipX, dropButton.radius - drop.x)
            verify(drop.y < 0)
        }

        function test_firstStartFillsTheFreeScreenArea() {
            // Without a stored geometry to restore, the window fills its screen's free area and
            // is maximised.
            firstStartState.window = firstStartWindow
            const screen = firstStartWindow.screen
            verify(screen !== null)
            // Maximised, the platform keeps room for the window frame.
            const freeWidth = Math.min(screen.desktopAvailableWidth, screen.width)
            const freeHeight = Math.min(screen.desktopAvailableHeight, screen.height)
            const frame = 50
            tryVerify(() => firstStartWindow.width > freeWidth - frame && firstStartWindow.width <= freeWidth, 5000,
                      "width " + firstStartWindow.width + " of " + freeWidth)
            tryVerify(() => firstStartWindow.height > freeHeight - frame && firstStartWindow.height <= freeHeight, 5000,
                      "height " + firstStartWindow.height + " of " + freeHeight)
            compare(firstStartWindow.visibility, Window.Maximized)
            firstStartWindow.visible = false
        }

        function test_storedGeometryMustLieOnAScreen() {
            const screens = [{ virtualX: 0, virtualY: 0, width: 1920, height: 1080 },
                             { virtualX: 1920, virtualY: 0, width: 1280, height: 1024 }]
            verify(savedState.geometryOnScreen(100, 100, 800, 600, screens))
            verify(savedState.geometryOnScreen(2000, 100, 800, 600, screens))
            // A window left on a monitor that is gone.
            verify(!savedState.geometryOnScreen(3300, 100, 800, 600, screens))
            verify(!savedState.geometryOnScreen(-900, -700, 800, 600, screens))
            // A sliver at the edge is not reachable.
            verify(!savedState.geometryOnScreen(1900, 1060, 800, 600, [screens[0]]))
        }

        function test_radioBarNeverChangesIndexItself() {
            activatedSpy.clear()
            mouseClick(findChild(radioBar, "radioButtonBar_button1"))
            compare(activatedSpy.count, 0)
            mouseClick(findChild(radioBar, "radioButtonBar_button2"))
            compare(activatedSpy.count, 1)
            compare(activatedSpy.signalArguments[0][0], 2)
            compare(radioBar.currentIndex, 1)
        }
    }
}
