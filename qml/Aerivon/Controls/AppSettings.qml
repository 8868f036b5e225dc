import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.AppSettings as Pages

// The Application Settings tool: a searchable list of settings pages (each optionally expanded
// into its sections) on the left, the selected page on the right, loaded on demand.
Rectangle {
    id: settingsView

    color: Aerivon.globalPalette.window
    z: Aerivon.zOrderTopMost

    property int _selectedPageIndex: -1
    property int _selectedSectionIndex: -1
    property var _expandedPages: ({})
    property int _expandedRevision: 0
    property string _searchQuery: ""
    property real _fullListWidth: 0

    readonly property string _query: _searchQuery.trim().toLowerCase()
    readonly property real _minListWidth: ScreenTools.isMobile ? 0 : ScreenTools.defaultFontPixelWidth * 22

    Pages.SettingsPagesModel { id: pagesModel }
    // The same catalogue with "Advanced settings" on: what the search finds only with it.
    Pages.SettingsPagesModel { id: advancedPagesModel; advancedAssumed: true }

    // ---- Availability and search ----------------------------------------------------------------

    function _entry(pageIndex) {
        return pagesModel.get(pageIndex)
    }

    function _isDivider(entry) {
        return !entry || entry.name === "Divider"
    }

    function _visibleSections(entry) {
        return entry.sections().filter(function(section) { return section.visible })
    }

    function _pageAvailable(pageIndex) {
        const entry = _entry(pageIndex)
        if (_isDivider(entry) || !entry.pageVisible()) {
            return false
        }
        const sections = entry.sections()
        return sections.length === 0 || _visibleSections(entry).length > 0
    }

    function _sectionAvailable(pageIndex, sectionIndex) {
        if (sectionIndex === -1) {
            return true
        }
        const entry = _entry(pageIndex)
        if (_isDivider(entry)) {
            return false
        }
        const sections = entry.sections()
        for (let i = 0; i < sections.length; i++) {
            if (sections[i].index === sectionIndex) {
                return sections[i].visible
            }
        }
        return false
    }

    function _matchingSections(pageIndex) {
        const entry = _entry(pageIndex)
        if (!_pageAvailable(pageIndex)) {
            return []
        }
        const visible = _visibleSections(entry)
        if (_query === "") {
            return visible
        }
        return visible.filter(_sectionMatches)
    }

    function _sectionMatches(section) {
        return section.searchTerms.some(function(term) { return term.indexOf(settingsView._query) >= 0 })
    }

    // What the search finds only on pages and sections that "Advanced settings" hides while it
    // is off: a record a page, with the names of its sections that match (none: the whole page
    // is hidden).
    readonly property var _advancedOnlyMatches: (_query === "" || pagesModel._advanced) ? [] : _findAdvancedOnlyMatches()

    function _findAdvancedOnlyMatches() {
        const matches = []
        for (let i = 0; i < advancedPagesModel.count; i++) {
            const entry = advancedPagesModel.get(i)
            if (_isDivider(entry) || !entry.pageVisible()) {
                continue
            }
            const found = entry.sections().filter(function(section) { return section.visible && settingsView._sectionMatches(section) })
            if (found.length === 0) {
                continue
            }
            const record = { nameKey: entry.nameKey, name: entry.name, iconUrl: entry.iconUrl, sections: [] }
            if (_pageAvailable(i)) {
                const shown = _matchingSections(i).map(function(section) { return section.index })
                record.sections = found.filter(function(section) { return shown.indexOf(section.index) < 0 })
                                       .map(function(section) { return section.name })
                if (record.sections.length === 0) {
                    continue
                }
            }
            matches.push(record)
        }
        return matches
    }

    // The page and section that hold the "Advanced settings" switch: { pageIndex, section }.
    function _advancedSwitch() {
        for (let i = 0; i < pagesModel.count; i++) {
            const entry = _entry(i)
            if (!_isDivider(entry) && entry.nameKey === pagesModel.advancedSwitchPage) {
                const section = entry.sections().find(function(s) { return s.nameKey === pagesModel.advancedSwitchSection })
                return { pageIndex: i, name: entry.name, section: section || null }
            }
        }
        return null
    }

    function _advancedSwitchPlace() {
        const place = _advancedSwitch()
        return !place ? "" : (place.section ? place.name + " \u2192 " + place.section.name : place.name)
    }

    function _showAdvancedSwitch() {
        const place = _advancedSwitch()
        if (place && _userAllowed()) {
            _navigateTo(place.pageIndex, place.section && place.section.visible ? place.section.index : -1)
        }
    }

    function _pageMatches(pageIndex) {
        if (!_pageAvailable(pageIndex)) {
            return false
        }
        return _query === "" || _matchingSections(pageIndex).length > 0
    }

    function _dividerVisible(position) {
        if (_query !== "") {
            return false
        }
        for (let i = position - 1; i >= 0; i--) {
            if (_isDivider(_entry(i))) {
                return false
            }
            if (_pageAvailable(i)) {
                break
            }
            if (i === 0) {
                return false
            }
        }
        if (position === 0) {
            return false
        }
        for (let j = position + 1; j < pagesModel.count; j++) {
            if (_pageAvailable(j)) {
                return true
            }
        }
        return false
    }

    function _setExpanded(pageIndex, expanded) {
        const map = _expandedPages
        map[pageIndex] = expanded
        _expandedPages = map
        _expandedRevision++
    }

    function _isExpanded(pageIndex) {
        return _expandedRevision >= 0 && _expandedPages[pageIndex] === true
    }

    function _shownExpanded(pageIndex) {
        const entry = _entry(pageIndex)
        if (_isDivider(entry) || _visibleSections(entry).length <= 1) {
            return false
        }
        return _query !== "" ? true : _isExpanded(pageIndex)
    }

    // ---- Navigation -------------------------------------------------------------------------------

    function _navigateTo(pageIndex, sectionIndex) {
        const entry = _entry(pageIndex)
        if (_isDivider(entry) || !_pageAvailable(pageIndex) || !_sectionAvailable(pageIndex, sectionIndex)) {
            return
        }
        _selectedSectionIndex = sectionIndex
        if (pageIndex !== _selectedPageIndex) {
            _selectedPageIndex = pageIndex
            rightPanel.source = entry.url
        }
        _applySectionFilter()
    }

    function _applySectionFilter() {
        const page = rightPanel.item
        if (page && page.sectionFilter !== undefined) {
            page.sectionFilter = _selectedSectionIndex
        }
    }

    function _navigateToFirstAvailablePage() {
        for (let i = 0; i < pagesModel.count; i++) {
            if (_pageAvailable(i)) {
                _navigateTo(i, -1)
                return
            }
        }
        _selectedPageIndex = -1
        _selectedSectionIndex = -1
        rightPanel.source = ""
    }

    function showSettingsPage(settingsPage) {
        for (let i = 0; i < pagesModel.count; i++) {
            const entry = _entry(i)
            if (!_isDivider(entry) && entry.nameKey === settingsPage) {
                _navigateTo(i, -1)
                return
            }
        }
    }

    function _userAllowed() {
        return typeof mainWindow === "undefined" || !mainWindow || typeof mainWindow.allowViewSwitch !== "function"
               || mainWindow.allowViewSwitch()
    }

    function _pageButtonClicked(pageIndex) {
        if (!_userAllowed()) {
            return
        }
        const shown = _shownExpanded(pageIndex)
        _navigateTo(pageIndex, -1)
        if (_visibleSections(_entry(pageIndex)).length > 1) {
            _setExpanded(pageIndex, !shown)
        }
    }

    function _expandToggled(pageIndex) {
        if (!_userAllowed()) {
            return
        }
        const shown = _shownExpanded(pageIndex)
        _setExpanded(pageIndex, !shown)
        if (shown && pageIndex === _selectedPageIndex) {
            _navigateTo(pageIndex, -1)
        }
    }

    function _sectionButtonClicked(pageIndex, sectionIndex) {
        if (_userAllowed()) {
            _navigateTo(pageIndex, sectionIndex)
        }
    }

    // Keeping the selection valid while settings change.
    readonly property bool _selectedPageAvailable: _selectedPageIndex >= 0 && _pageAvailable(_selectedPageIndex)
    readonly property string _selectedPageSections: _selectedPageIndex >= 0 && !_isDivider(_entry(_selectedPageIndex))
                                                    ? _visibleSections(_entry(_selectedPageIndex)).map(function(s) { return s.index }).join(",")
                                                    : ""

    on_SelectedPageAvailableChanged: {
        if (_started && _selectedPageIndex >= 0 && !_selectedPageAvailable) {
            Qt.callLater(_navigateToFirstAvailablePage)
        }
    }
    on_SelectedPageSectionsChanged: {
        if (!_started || _selectedSectionIndex === -1) {
            return
        }
        const remaining = _selectedPageSections === "" ? 0 : _selectedPageSections.split(",").length
        if (remaining <= 1 || !_sectionAvailable(_selectedPageIndex, _selectedSectionIndex)) {
            _navigateTo(_selectedPageIndex, -1)
        }
    }

    property bool _started: false

    Component.onCompleted: {
        if (typeof globals !== "undefined" && globals && globals.commingFromRIDIndicator) {
            globals.commingFromRIDIndicator = false
            showSettingsPage("Remote ID")
        }
        if (_selectedPageIndex < 0) {
            _navigateToFirstAvailablePage()
        }
        _started = true
    }

    // Clicks never reach the map underneath.
    DeadMouseArea { anchors.fill: parent }

    // ---- Page list ----------------------------------------------------------------------------------

    Rectangle {
        id: listBackground
        x: leftPanel.x - ScreenTools.defaultFontPixelWidth
        y: leftPanel.y - ScreenTools.defaultFontPixelWidth
        width: leftPanel.width + ScreenTools.defaultFontPixelWidth * 2
        height: leftPanel.height + ScreenTools.defaultFontPixelWidth * 2
        color: Aerivon.globalPalette.windowPanel
        border.color: Aerivon.globalPalette.borderSubtle
        border.width: 1
        radius: ScreenTools.defaultBorderRadius
    }

    ColumnLayout {
        id: leftPanel
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: ScreenTools.defaultFontPixelWidth * 1.5
        width: Math.max(buttonColumn.implicitWidth, settingsView._fullListWidth, settingsView._minListWidth)
        spacing: ScreenTools.defaultFontPixelHeight / 2

        MOXTextField {
            id: searchField
            objectName: "settings_searchField"
            Layout.fillWidth: true
            placeholderText: qsTr("Search settings...")
            onTextChanged: settingsView._searchQuery = text
        }

        MOXFlickable {
            id: buttonList
            objectName: "settings_buttonList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: buttonColumn.implicitHeight
            contentWidth: width
            flickableDirection: Flickable.VerticalFlick
            clip: true

            ColumnLayout {
                id: buttonColumn
                width: buttonList.width
                spacing: ScreenTools.defaultFontPixelHeight / 4

                onImplicitWidthChanged: {
                    if (settingsView._query === "") {
                        settingsView._fullListWidth = implicitWidth
                    }
                }

                MOXLayoutRepeater {
                    model: pagesModel.count

                    ColumnLayout {
                        id: entryColumn
                        readonly property int pageIndex: index
                        readonly property var entry: pagesModel.get(index)
                        readonly property bool isDivider: settingsView._isDivider(entry)
                        readonly property var visibleSections: isDivider ? [] : settingsView._visibleSections(entry)
                        readonly property bool pageShown: !isDivider && settingsView._pageMatches(pageIndex)
                        readonly property bool expanded: pageShown && settingsView._shownExpanded(pageIndex)

                        Layout.fillWidth: true
                        spacing: ScreenTools.defaultFontPixelHeight / 4
                        visible: isDivider ? settingsView._dividerVisible(pageIndex) : pageShown

                        SidebarDivider {
                            objectName: "settingsDivider_" + entryColumn.pageIndex
                            Layout.fillWidth: true
                            visible: entryColumn.isDivider
                        }

                        SettingsButton {
                            objectName: entryColumn.isDivider ? "" : "settingsButton_" + (entryColumn.entry.nameKey || entryColumn.entry.name)
                            Layout.fillWidth: true
                            visible: !entryColumn.isDivider
                            text: entryColumn.isDivider ? "" : entryColumn.entry.name
                            icon.source: entryColumn.isDivider ? "" : entryColumn.entry.iconUrl
                            autoExclusive: false
                            checked: settingsView._selectedPageIndex === entryColumn.pageIndex && settingsView._selectedSectionIndex === -1
                            expandable: entryColumn.visibleSections.length > 1
                            expanded: entryColumn.expanded
                            onClicked: {
                                settingsView._pageButtonClicked(entryColumn.pageIndex)
                                checked = Qt.binding(function() {
                                    return settingsView._selectedPageIndex === entryColumn.pageIndex && settingsView._selectedSectionIndex === -1
                                })
                            }
                            onToggleExpand: settingsView._expandToggled(entryColumn.pageIndex)
                        }

                        MOXLayoutRepeater {
                            model: entryColumn.expanded ? settingsView._matchingSections(entryColumn.pageIndex) : []

                            SettingsButton {
                                objectName: "settingsSectionButton_" + entryColumn.entry.nameKey + "_" + modelData.index
                                Layout.fillWidth: true
                                Layout.leftMargin: ScreenTools.defaultFontPixelWidth
                                text: modelData.name
                                font.pointSize: ScreenTools.defaultFontPointSize * 0.9
                                autoExclusive: false
                                checked: settingsView._selectedPageIndex === entryColumn.pageIndex
                                         && settingsView._selectedSectionIndex === modelData.index
                                onClicked: {
                                    settingsView._sectionButtonClicked(entryColumn.pageIndex, modelData.index)
                                    checked = Qt.binding(function() {
                                        return settingsView._selectedPageIndex === entryColumn.pageIndex
                                               && settingsView._selectedSectionIndex === modelData.index
                                    })
                                }
                            }
                        }
                    }
                }

                // Matches that "Advanced settings" hides: where they are, and the way to the
                // switch.
                MOXLabel {
                    objectName: "settings_advancedOnlyNote"
                    Layout.fillWidth: true
                    // Wrapped within the list's width, never widening it.
                    Layout.preferredWidth: 1
                    Layout.topMargin: ScreenTools.defaultFontPixelHeight / 4
                    visible: settingsView._advancedOnlyMatches.length > 0
                    wrapMode: Text.WordWrap
                    text: qsTr("Listed while \"Advanced settings\" is on (%1):").arg(settingsView._advancedSwitchPlace())
                }

                MOXLayoutRepeater {
                    model: settingsView._advancedOnlyMatches

                    ColumnLayout {
                        id: hiddenColumn
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: ScreenTools.defaultFontPixelHeight / 4

                        MOXPalette { id: hiddenPalette }

                        SettingsButton {
                            objectName: "settingsAdvancedOnly_" + hiddenColumn.modelData.nameKey
                            Layout.fillWidth: true
                            text: hiddenColumn.modelData.name
                            icon.source: hiddenColumn.modelData.iconUrl
                            textColor: hiddenPalette.textSecondary
                            checkable: false
                            autoExclusive: false
                            onClicked: settingsView._showAdvancedSwitch()
                        }

                        MOXLayoutRepeater {
                            model: hiddenColumn.modelData.sections

                            SettingsButton {
                                required property string modelData
                                required property int index
                                objectName: "settingsAdvancedOnly_" + hiddenColumn.modelData.nameKey + "_" + index
                                Layout.fillWidth: true
                                Layout.leftMargin: ScreenTools.defaultFontPixelWidth
                                text: modelData
                                font.pointSize: ScreenTools.defaultFontPointSize * 0.9
                                textColor: hiddenPalette.textSecondary
                                checkable: false
                                autoExclusive: false
                                onClicked: settingsView._showAdvancedSwitch()
                            }
                        }
                    }
                }
            }
        }
    }

    // ---- Selected page --------------------------------------------------------------------------------

    Loader {
        id: rightPanel
        objectName: "settings_rightPanel"
        anchors.left: listBackground.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.leftMargin: ScreenTools.defaultFontPixelWidth
        onLoaded: settingsView._applySectionFilter()
    }
}
