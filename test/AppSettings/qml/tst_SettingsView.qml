import QtQuick
import QtTest
import Aerivon
import Aerivon.Controls as Controls
import Aerivon.AppSettings

// The settings view: page list, dividers, search, navigation and keeping the selection valid.
Item {
    id: harness
    width: 1400
    height: 900

    QtObject {
        id: globals
        property int validationErrorCount: 0
        property string navigationBlockedReason: ""
        property bool commingFromRIDIndicator: false
    }

    QtObject {
        id: mainWindow
        function allowViewSwitch() { return globals.navigationBlockedReason === "" && globals.validationErrorCount === 0 }
    }

    Component {
        id: viewComponent
        Controls.AppSettings { anchors.fill: parent }
    }

    SettingsPagesModel { id: catalogue }

    TestCase {
        name: "SettingsView"
        when: windowShown

        property var view: null

        function init() {
            failOnWarning(/.*/)
            Aerivon.corePlugin.showAdvancedUI = true
            view = createTemporaryObject(viewComponent, harness)
            verify(view)
            tryVerify(function() { return view._selectedPageIndex >= 0 })
        }

        function cleanup() {
            Aerivon.corePlugin.showAdvancedUI = true
            Aerivon.settingsManager.remoteIDSettings.region.rawValue = 0
            globals.commingFromRIDIndicator = false
        }

        function indexOfKey(key) {
            for (let i = 0; i < catalogue.count; i++) {
                const entry = catalogue.get(i)
                if (entry.nameKey === key) {
                    return i
                }
            }
            return -1
        }

        function button(key) {
            return findChild(view, "settingsButton_" + key)
        }

        function test_opensOnFirstAvailablePage() {
            // The maker's connection page comes first.
            compare(catalogue.get(view._selectedPageIndex).nameKey, "reruzaraz")
            tryVerify(function() { return view._selectedPageIndex >= 0 && findChild(view, "settingsPage_reruzaraz") !== null })
        }

        function test_unitsFirstSearchTerm() {
            const sections = catalogue.get(indexOfKey("General")).sections()
            compare(sections[2].searchTerms[0], "general units metric imperial distance speed area temperature feet meters coordinates dms utm mgrs")
        }

        function test_searchNarrowsPagesAndHidesDividers() {
            view._searchQuery = "tls"
            const matching = []
            for (let i = 0; i < catalogue.count; i++) {
                if (view._pageMatches(i)) {
                    matching.push(catalogue.get(i).nameKey)
                }
            }
            compare(matching, ["RTK Corrections"])
            compare(view._matchingSections(indexOfKey("RTK Corrections")).map(function(s) { return s.name }), ["NTRIP Server"])
            verify(!view._dividerVisible(4))

            view._searchQuery = "udp"
            const udpPages = []
            for (let j = 0; j < catalogue.count; j++) {
                if (view._pageMatches(j)) {
                    udpPages.push(catalogue.get(j).nameKey)
                }
            }
            verify(udpPages.indexOf("Comm Links") >= 0)
            verify(udpPages.indexOf("GNSS Receiver") >= 0)
            verify(udpPages.indexOf("RTK Corrections") >= 0)
            // Video shows its "Connection" section only for a stream source, so its UDP terms
            // match only with a video manager.
            verify(udpPages.indexOf("General") < 0)

            view._searchQuery = "   "
            verify(view._pageMatches(indexOfKey("Help")))
            verify(view._dividerVisible(4))
        }

        function test_queryMatchingNothingHidesEverything() {
            view._setExpanded(indexOfKey("General"), true)
            view._searchQuery = "no such setting anywhere"
            for (let i = 0; i < catalogue.count; i++) {
                verify(!view._pageMatches(i))
            }
            view._searchQuery = ""
            verify(view._shownExpanded(indexOfKey("General")))
        }

        function test_advancedModeOffHidesPagesAndClosesDividers() {
            const telemetry = indexOfKey("Telemetry")
            view._navigateTo(telemetry, -1)
            compare(view._selectedPageIndex, telemetry)
            Aerivon.corePlugin.showAdvancedUI = false
            for (const key of ["ADSB Server", "Comm Links", "App Logging", "PX4 Log Transfer", "Telemetry", "3D View"]) {
                verify(!view._pageAvailable(indexOfKey(key)), key)
            }
            // The selected page went away: the view moves to the first available page.
            tryCompare(view, "_selectedPageIndex", indexOfKey("reruzaraz"))
            // Only two sections of General remain visible (no Vehicle Preferences).
            compare(view._visibleSections(catalogue.get(indexOfKey("General"))).length, 2)
            // Mock Link, Debug and Palette Test need Advanced mode: the last divider hides.
            verify(!view._dividerVisible(19))
            verify(view._dividerVisible(17))
        }

        // With "Advanced settings" off the search still says where a match on a page or section
        // that only the switch lists is, and the way to the switch; with it on the match is an
        // entry of the list like any other.
        function test_searchTellsOfWhatAdvancedSettingsHide_data() {
            return [
                { tag: "a hidden page", query: "3d view", page: "3D View", listed: false, sections: [] },
                { tag: "a hidden section beside a match", query: "tcp", page: "reruzaraz", listed: true, sections: ["TCP Aircraft Connections"] },
                { tag: "a hidden section alone", query: "firmware", page: "General", listed: false, sections: ["Vehicle Preferences"] },
            ]
        }

        function test_searchTellsOfWhatAdvancedSettingsHide(data) {
            const page = indexOfKey(data.page)
            view._searchQuery = data.query
            verify(view._pageMatches(page))
            compare(findChild(view, "settings_advancedOnlyNote").visible, false)

            Aerivon.corePlugin.showAdvancedUI = false
            compare(view._pageMatches(page), data.listed)
            const note = findChild(view, "settings_advancedOnlyNote")
            verify(note.visible)
            compare(note.text, "Listed while \"Advanced settings\" is on (reruzaraz \u2192 Interface):")
            const row = findChild(view, "settingsAdvancedOnly_" + data.page)
            verify(row && row.visible)
            compare(row.text, catalogue.get(page).name)
            const shownSections = []
            for (let i = 0; i < data.sections.length; i++) {
                shownSections.push(findChild(view, "settingsAdvancedOnly_" + data.page + "_" + i).text)
            }
            compare(shownSections, data.sections)
            verify(!findChild(view, "settingsAdvancedOnly_" + data.page + "_" + data.sections.length))

            // Choosing it opens the section that holds the switch.
            mouseClick(data.sections.length > 0 ? findChild(view, "settingsAdvancedOnly_" + data.page + "_0") : row)
            const switchPage = indexOfKey("reruzaraz")
            compare(view._selectedPageIndex, switchPage)
            compare(catalogue.get(switchPage).sections()[view._selectedSectionIndex].name, "Interface")

            Aerivon.corePlugin.showAdvancedUI = true
            verify(view._pageMatches(page))
            verify(!note.visible)
            verify(!findChild(view, "settingsAdvancedOnly_" + data.page))
        }

        function test_sectionNavigationAndFallback() {
            const rid = indexOfKey("Remote ID")
            Aerivon.settingsManager.remoteIDSettings.region.rawValue = 1
            view._navigateTo(rid, 5)
            compare(view._selectedSectionIndex, 5)
            tryVerify(function() { return view.children.length > 0 && findChild(view, "settingsPage_RemoteID") !== null })
            const page = findChild(view, "settingsPage_RemoteID")
            tryCompare(page, "sectionFilter", 5)
            // FAA region hides "EU Vehicle Info": the view falls back to the whole page.
            Aerivon.settingsManager.remoteIDSettings.region.rawValue = 0
            tryCompare(view, "_selectedSectionIndex", -1)
            compare(view._selectedPageIndex, rid)
            tryCompare(page, "sectionFilter", -1)
        }

        function test_unknownKeyKeepsSelection() {
            const before = view._selectedPageIndex
            view.showSettingsPage("No Such Page")
            compare(view._selectedPageIndex, before)
            view.showSettingsPage("Video")
            compare(view._selectedPageIndex, indexOfKey("Video"))
        }

        function test_pageButtonTogglesStoredExpansion() {
            const general = indexOfKey("General")
            verify(!view._shownExpanded(general))
            mouseClick(button("General"))
            verify(view._isExpanded(general))
            tryVerify(function() { return findChild(view, "settingsSectionButton_General_2") !== null })
            mouseClick(findChild(view, "settingsSectionButton_General_2"))
            compare(view._selectedSectionIndex, 2)
            view._expandToggled(general)
            verify(!view._isExpanded(general))
            compare(view._selectedSectionIndex, -1)
        }

        function test_navigationRefusedWhileFieldInvalid() {
            const before = view._selectedPageIndex
            globals.navigationBlockedReason = "busy"
            view._pageButtonClicked(indexOfKey("Maps"))
            compare(view._selectedPageIndex, before)
            globals.navigationBlockedReason = ""
        }

        function test_comingFromRemoteIdIndicator() {
            globals.commingFromRIDIndicator = true
            const other = createTemporaryObject(viewComponent, harness)
            compare(other._selectedPageIndex, indexOfKey("Remote ID"))
            verify(!globals.commingFromRIDIndicator)
        }
    }
}
