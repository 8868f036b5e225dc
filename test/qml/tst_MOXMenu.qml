import QtQuick
import QtTest
import MOX
import Aerivon.Controls

// The shared menu is drawn in the station's palette (light or dark), entries included.
TestCase {
    id: testCase
    name: "MOXMenu"
    when: windowShown
    visible: true
    width: 400
    height: 300

    MOXPalette { id: expected }
    MOXPalette { id: expectedDisabled; colorGroupEnabled: false }
    property int _themeBefore: MOXPalette.Light

    function initTestCase() { _themeBefore = expected.globalTheme }
    function cleanup() { expected.globalTheme = _themeBefore }

    Component {
        id: menuComponent
        MOXMenu {
            MOXMenuItem { text: "Save as..." }
            MOXMenuItem { text: "Download"; enabled: false }
            MOXMenuItem { text: "Reset to vehicle's configuration defaults" }
        }
    }

    // A long entry is shown whole: the menu takes its width.
    function test_longEntryShownWhole() {
        const menu = createTemporaryObject(menuComponent, testCase)
        menu.popup(10, 10)
        tryCompare(menu, "opened", true)
        const entry = menu.itemAt(2)
        verify(!entry.contentItem.truncated, "entry " + entry.width + " px, needs " + entry.implicitWidth)
        verify(menu.width >= entry.implicitWidth, "menu " + menu.width + " px")
        menu.close()
    }

    function test_drawnInPalette_data() {
        return [ { tag: "light", theme: MOXPalette.Light }, { tag: "dark", theme: MOXPalette.Dark } ]
    }

    function test_drawnInPalette(data) {
        expected.globalTheme = data.theme
        const menu = createTemporaryObject(menuComponent, testCase)
        menu.popup(10, 10)
        tryCompare(menu, "opened", true)
        compare(Qt.colorEqual(menu.background.color, expected.window), true, "menu " + menu.background.color + " palette " + expected.window)
        const entry = menu.itemAt(0)
        compare(Qt.colorEqual(entry.contentItem.color, expected.textPrimary), true, "entry " + entry.contentItem.color)
        const disabled = menu.itemAt(1)
        compare(Qt.colorEqual(disabled.contentItem.color, expectedDisabled.textPrimary), true, "disabled entry " + disabled.contentItem.color)
        menu.close()
    }
}
