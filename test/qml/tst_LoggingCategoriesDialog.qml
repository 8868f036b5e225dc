import QtQuick
import QtTest
import Aerivon
import Aerivon.Controls
import Aerivon.Logging
import Aerivon.LogManager

Item {
    id: harness
    width: 1000
    height: 800

    Component {
        id: dialogComponent
        LoggingCategoriesDialog { }
    }

    TestCase {
        name: "LoggingCategoriesDialog"
        when: windowShown

        property var dialog: null

        function init() {
            dialog = dialogComponent.createObject(harness)
            dialog.open()
            tryCompare(dialog, "opened", true)
        }
        function cleanup() {
            dialog.destroyOnClose = false
            dialog.close()
            dialog.destroy()
            dialog = null
        }

        function test_groupEntryIsStoredWithoutStar() {
            compare(dialog.storedCategoryName("ADSB.*"), "ADSB.")
            compare(dialog.storedCategoryName("Comms.UDPLink"), "Comms.UDPLink")
        }

        function test_searchShowsResultsInsteadOfTree() {
            const search = findChild(dialog.contentItem, "loggingCategories_search")
            const tree = findChild(dialog.contentItem, "loggingCategories_tree")
            const results = findChild(dialog.contentItem, "loggingCategories_results")
            verify(search && tree && results)
            search.text = "udp"
            tryVerify(function() { return results.count > 0 }, 3000)
            let foundUdp = false
            for (let i = 0; i < results.count; i++) {
                results.currentIndex = i
                if (results.currentItem && results.currentItem.text.toLowerCase().indexOf("udp") >= 0) {
                    foundUdp = true
                }
            }
            verify(foundUdp)
            search.text = ""
            tryVerify(function() { return tree.parent && tree.visible }, 3000)
        }

        function test_noMatchMessage() {
            const search = findChild(dialog.contentItem, "loggingCategories_search")
            const noMatch = findChild(dialog.contentItem, "loggingCategories_noMatch")
            search.text = "zzzz-no-such-category"
            tryVerify(function() { return noMatch.visible }, 3000)
        }

        function test_resetAllEmptiesActiveCategories() {
            MOXLoggingCategoryManager.setCategoryEnabled("Comms.UDPLink", true)
            verify(MOXLoggingCategoryManager.enabledCategories.length > 0)
            // Let the grown list lay out before clicking below it.
            waitForRendering(dialog.contentItem)
            wait(50)
            mouseClick(findChild(dialog.contentItem, "loggingCategories_resetAll"))
            compare(MOXLoggingCategoryManager.enabledCategories.length, 0)
        }
    }
}
