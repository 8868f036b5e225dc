import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The vehicle configuration tool: a sidebar on the left (a search field, the overview, the setup
// components of the vehicle's setup plug-in with their sections, the live monitors and tuning of
// a connected vehicle, "Parameters" and "Files") and the chosen page on the right.
Rectangle {
    id: root

    objectName: "vehicleConfig_root"
    color: Aerivon.globalPalette.window

    readonly property var _manager: Aerivon.multiVehicleManager
    readonly property var _vehicle: _manager ? _manager.activeVehicle : null
    readonly property var _setupPlugin: _vehicle && _vehicle.autopilotPlugin ? _vehicle.autopilotPlugin : null
    readonly property bool _parameterReadyVehicleAvailable: _manager ? _manager.parameterReadyVehicleAvailable : false
    readonly property bool fullParameterVehicleAvailable: _vehicle !== null && _parameterReadyVehicleAvailable
                                                          && _vehicle.parameterManager && !_vehicle.parameterManager.missingParameters
    readonly property var _components: fullParameterVehicleAvailable && _setupPlugin ? _setupPlugin.vehicleComponents : []
    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2
    // The sidebar's icon of a component or page. Bitmap names are drawn from the SVG set; a name
    // without a drawing gets the generic gear.
    readonly property var _iconDrawings: ({
        "/qmlimages/RadioComponentIcon.png": "/qmlimages/RC.svg",
        "/qmlimages/AirframeComponentIcon.png": "/InstrumentValueIcons/drone.svg",
        "/qmlimages/TuningComponentIcon.png": "/qmlimages/TuningComponentIcon.svg",
        "/qmlimages/SensorsComponentIcon.png": "/qmlimages/SensorsComponentIcon.svg",
        "/qmlimages/FlightModesComponentIcon.png": "/qmlimages/FlightModesComponentIcon.svg",
        "/qmlimages/Joystick.png": "/qmlimages/Joystick.svg",
        "/qmlimages/VehicleSummaryIcon.png": "/InstrumentValueIcons/drone.svg",
        "/qmlimages/subMenuButtonImage.png": "/qmlimages/Hamburger.svg",
        "/qmlimages/FirmwareUpgradeIcon.png": "/InstrumentValueIcons/inbox-download.svg",
        "/InstrumentValueIcons/home.svg": "/qmlimages/ReturnToHomeAltitude.svg",
        "/InstrumentValueIcons/bolt.svg": "/qmlimages/EscIndicator.svg",
        "/InstrumentValueIcons/folder-outline.svg": "/InstrumentValueIcons/inbox-download.svg",
        "/InstrumentValueIcons/link.svg": "/qmlimages/wifi.svg",
        "/InstrumentValueIcons/radar.svg": "/qmlimages/AwarenessAircraft.svg",
        "/InstrumentValueIcons/exclamation-outline.svg": "/InstrumentValueIcons/bug.svg"
    })
    readonly property var _iconsDrawn: ["/qmlimages/wifi.svg", "/qmlimages/MotorComponentIcon.svg", "/qmlimages/Gears.svg",
        "/qmlimages/Gear.svg", "/qmlimages/Battery.svg", "/qmlimages/TuningComponentIcon.svg", "/qmlimages/SensorsComponentIcon.svg",
        "/qmlimages/RC.svg", "/qmlimages/OnboardLogIcon.svg", "/qmlimages/ForwardingSupportIconGreen.svg",
        "/qmlimages/FlightModesComponentIcon.svg", "/qmlimages/EscIndicator.svg", "/qmlimages/Joystick.svg",
        "/InstrumentValueIcons/camera.svg", "/InstrumentValueIcons/drone.svg", "/InstrumentValueIcons/usb.svg",
        "/qmlimages/OnboardLogIcon.svg"]
    // The icons of the station's own pages.
    readonly property var _fixedPageIcons: ({
        "sensors": "/qmlimages/SensorsComponentIcon.svg", "radio": "/qmlimages/RC.svg", "outputs": "/qmlimages/MotorComponentIcon.svg",
        "tuning": "/qmlimages/TuningComponentIcon.svg", "flow": "/InstrumentValueIcons/camera.svg", "joystick": "/qmlimages/Joystick.svg"
    })
    function sidebarIcon(path) {
        if (!path) {
            return "/qmlimages/Gear.svg"
        }
        if (_iconDrawings[path] !== undefined) {
            return _iconDrawings[path]
        }
        return _iconsDrawn.indexOf(path) >= 0 ? path : "/qmlimages/Gear.svg"
    }

    readonly property string summarySource: "qrc:/qml/Aerivon/VehicleSetup/VehicleSummary.qml"
    readonly property string parametersSource: "qrc:/qml/Aerivon/VehicleSetup/SetupParameterEditor.qml"
    readonly property string filesSource: "qrc:/qml/Aerivon/VehicleSetup/VehicleFilesPage.qml"
    readonly property string firmwareSource: "qrc:/qml/Aerivon/VehicleSetup/FirmwareUpgrade.qml"

    property string currentPanel: ""
    property var vehicleComponent: null
    property int selectedComponentIndex: -1
    property int selectedSectionIndex: -1
    property bool showingPrerequisiteMessage: false
    property string panelMessage: ""
    property var expandedComponents: ({})
    property int expandedRevision: 0
    property string searchQuery: ""

    readonly property string _query: searchQuery.trim().toLowerCase()
    readonly property var _corePlugin: Aerivon.corePlugin
    readonly property bool _advancedUI: !_corePlugin || _corePlugin.showAdvancedUI === true
    readonly property bool _firmwareUpgradeOffered: !ScreenTools.isMobile
                                                    && (!_corePlugin || !_corePlugin.options || _corePlugin.options.showFirmwareUpgrade !== false)
    on_AdvancedUIChanged: {
        if (!_advancedUI) {
            showSummaryPanel()
        }
    }

    function _switchAllowed() {
        return typeof mainWindow === "undefined" || !mainWindow || !mainWindow.allowViewSwitch || mainWindow.allowViewSwitch()
    }

    function _component(index) {
        return index >= 0 && index < _components.length ? _components[index] : null
    }

    // Translation context of a component's sections: the file name of its page definition.
    function _translationContext(component) {
        const json = component && component.vehicleConfigJson ? component.vehicleConfigJson : ""
        return json === "" ? "" : json.substring(json.lastIndexOf("/") + 1)
    }

    function sectionDisplayName(component, sectionId) {
        const context = _translationContext(component)
        if (context !== "") {
            return qsTranslate(context, sectionId)
        }
        return component ? component.sectionDisplayName(sectionId) : sectionId
    }

    function _sectionKeywordsMatch(component, sectionId) {
        const keywords = component.sectionKeywords ? component.sectionKeywords[sectionId] : undefined
        if (!keywords) {
            return false
        }
        const context = _translationContext(component)
        for (let i = 0; i < keywords.length; ++i) {
            if (keywords[i].toLowerCase().indexOf(_query) !== -1) {
                return true
            }
            if (context !== "" && qsTranslate(context, keywords[i]).toLowerCase().indexOf(_query) !== -1) {
                return true
            }
        }
        return false
    }

    function sectionMatchesSearch(component, sectionId) {
        if (_query === "") {
            return true
        }
        if (sectionId.toLowerCase().indexOf(_query) !== -1) {
            return true
        }
        const display = sectionDisplayName(component, sectionId)
        if (display !== sectionId && display.toLowerCase().indexOf(_query) !== -1) {
            return true
        }
        return _sectionKeywordsMatch(component, sectionId)
    }

    function componentMatchesSearch(component) {
        if (_query === "" || !component) {
            return true
        }
        if (component.name.toLowerCase().indexOf(_query) !== -1) {
            return true
        }
        const ids = component.sectionIds
        for (let i = 0; i < ids.length; ++i) {
            if (sectionMatchesSearch(component, ids[i])) {
                return true
            }
        }
        const keywordMap = component.sectionKeywords
        for (const id in keywordMap) {
            if (_sectionKeywordsMatch(component, id)) {
                return true
            }
        }
        const extra = component.searchKeywords
        for (let j = 0; j < extra.length; ++j) {
            if (extra[j].toLowerCase().indexOf(_query) !== -1) {
                return true
            }
        }
        return false
    }

    function componentListed(component) {
        return component !== null && component.setupSource.toString() !== "" && componentMatchesSearch(component)
    }

    function isExpanded(index) {
        expandedRevision    // re-evaluated whenever the map changes
        if (_query !== "") {
            return componentMatchesSearch(_component(index))
        }
        return expandedComponents[index] === true
    }

    function _setExpanded(index, expanded) {
        expandedComponents[index] = expanded
        expandedRevision++
    }

    function _clearPanel() {
        panelMessage = ""
        prerequisiteButtonLoader.active = false
        vehicleComponent = null
        panelLoader.source = ""
    }

    function showPanel(specialName, qmlSource) {
        if (!_switchAllowed()) {
            return
        }
        _showPanel(specialName, qmlSource)
    }

    function _showPanel(specialName, qmlSource) {
        selectedComponentIndex = -1
        selectedSectionIndex = -1
        showingPrerequisiteMessage = false
        _clearPanel()
        currentPanel = specialName
        panelLoader.source = qmlSource
    }

    function _showMessage(specialName, message) {
        selectedComponentIndex = -1
        selectedSectionIndex = -1
        showingPrerequisiteMessage = false
        _clearPanel()
        currentPanel = specialName
        panelMessage = message
    }

    function showSummaryPanel() {
        if (!_switchAllowed()) {
            return
        }
        _showSummary()
    }

    function _showSummary() {
        if (fullParameterVehicleAvailable) {
            if (_components.length === 0) {
                _showMessage("summary", qsTr("%1 does not currently support configuration of your vehicle. ").arg(Qt.application.name)
                             + qsTr("If your vehicle is already configured you can still Fly."))
            } else {
                _showPanel("summary", summarySource)
            }
        } else if (_vehicle && _parameterReadyVehicleAvailable) {
            _showMessage("summary", qsTr("Vehicle did not return the full parameter list. ")
                         + qsTr("As a result, the configuration pages are not available."))
        } else if (!_vehicle) {
            _showMessage("summary", qsTr("Vehicle configuration pages will display after you connect your vehicle and parameters have been downloaded."))
        } else if (_vehicle.parameterManager && _vehicle.parameterManager.parameterDownloadSkipped) {
            _showMessage("summary", qsTr("Parameter download was skipped because the vehicle is armed. Configuration pages will be available after parameters are downloaded."))
        } else {
            _showMessage("summary", qsTr("Waiting for vehicle parameters to download…"))
        }
    }

    function showParametersPanel() {
        showPanel("parameters", parametersSource)
    }

    function showFilesPanel() {
        showPanel("files", filesSource)
    }

    function _applySectionFilter() {
        const item = panelLoader.item
        if (!item || item.sectionIdFilter === undefined) {
            return
        }
        const component = _component(selectedComponentIndex)
        const ids = component ? component.sectionIds : []
        item.sectionIdFilter = (selectedSectionIndex >= 0 && selectedSectionIndex < ids.length) ? ids[selectedSectionIndex] : ""
    }

    function navigateToComponent(componentIndex, sectionIndex) {
        if (!_switchAllowed() || !fullParameterVehicleAvailable) {
            return
        }
        const component = _component(componentIndex)
        if (!component) {
            return
        }
        currentPanel = ""
        if (sectionIndex < 0 && component.showFirstSectionOnRootClick && component.sectionIds.length > 0) {
            sectionIndex = 0
        }
        selectedSectionIndex = sectionIndex
        const prerequisite = _setupPlugin ? _setupPlugin.prerequisiteSetup(component) : ""
        if (prerequisite !== "") {
            _clearPanel()
            selectedComponentIndex = componentIndex
            currentPanel = component.name
            showingPrerequisiteMessage = true
            panelMessage = qsTr("%1 setup must be completed prior to %2 setup.").arg(prerequisite).arg(component.name)
            _showPrerequisiteButton(prerequisite)
            return
        }
        if (componentIndex !== selectedComponentIndex || showingPrerequisiteMessage || panelLoader.source.toString() === "") {
            _clearPanel()
            selectedComponentIndex = componentIndex
            showingPrerequisiteMessage = false
            currentPanel = component.name
            vehicleComponent = component
            panelLoader.source = component.setupSource
        }
        _applySectionFilter()
    }

    // The component to set up first, as the button it makes of itself: a click opens it.
    function _showPrerequisiteButton(name) {
        prerequisiteButtonLoader.active = false
        const prerequisite = _components.find(candidate => candidate && candidate.name === name)
        if (!prerequisite) {
            return
        }
        prerequisiteButtonLoader.active = true
        prerequisite.addSummaryButton(prerequisiteButtonLoader.item)
    }

    function showVehicleComponentPanel(component) {
        if (!component) {
            return
        }
        for (let i = 0; i < _components.length; ++i) {
            if (_components[i] === component) {
                navigateToComponent(i, -1)
                return
            }
        }
    }

    function _componentClicked(index) {
        const component = _component(index)
        if (!component) {
            return
        }
        const expandable = component.sectionIds.length > 1
        if (expandable && _query === "") {
            if (index === selectedComponentIndex && isExpanded(index) && selectedSectionIndex < 0) {
                _setExpanded(index, false)
            } else if (!isExpanded(index)) {
                _setExpanded(index, true)
            }
        }
        navigateToComponent(index, -1)
    }

    // vehicleChanged: the active vehicle is another one (or none). The page shown belongs to the
    // vehicle before, whatever it holds (a calibration under way, a field in error): it is left
    // without asking, and no page stays bound to a vehicle that is no longer the active one.
    function _refreshForVehicle(vehicleChanged) {
        if (currentPanel === "firmware" && !fullParameterVehicleAvailable) {
            return
        }
        if (!vehicleChanged && !_switchAllowed()) {
            return
        }
        if (!_vehicle) {
            // Without a vehicle the offline parameter set stays editable.
            if (currentPanel !== "parameters" || vehicleChanged) {
                _showPanel("parameters", parametersSource)
            }
            return
        }
        expandedComponents = ({})
        expandedRevision++
        _showSummary()
    }

    // Pages of a connected vehicle (a fixed list, so that its buttons stay while the vehicle
    // changes); _pageShown tells which ones the vehicle offers.
    readonly property var vehiclePages: [
        { name: "sensors", title: qsTr("Sensors"), source: "qrc:/qml/Aerivon/VehicleSetup/VehicleSensorsPage.qml" },
        { name: "radio", title: qsTr("Radio"), source: "qrc:/qml/Aerivon/VehicleSetup/VehicleRadioPage.qml" },
        { name: "outputs", title: qsTr("Outputs"), source: "qrc:/qml/Aerivon/VehicleSetup/VehicleOutputsPage.qml" },
        { name: "tuning", title: qsTr("Tuning"), source: "qrc:/qml/Aerivon/VehicleSetup/VehicleTuningPage.qml" },
        { name: "flow", title: qsTr("Optical Flow"), source: "qrc:/qml/Aerivon/VehicleSetup/OpticalFlowSensor.qml" },
        { name: "joystick", title: qsTr("Joystick"), source: "qrc:/qml/Aerivon/VehicleSetup/JoystickComponent.qml" }
    ]

    // A page of the setup plug-in takes the place of the fixed page doing the same job, so that
    // the sidebar lists each page once: its radio page (calibration with its channel monitor),
    // its sensor calibration page and its tuning pages.
    readonly property var _tuningComponentNames: [qsTranslate("APMTuningComponent", "Tuning"),
                                                  qsTranslate("APMAdvancedTuningCopterComponent", "Tuning - Advanced"),
                                                  qsTranslate("PX4TuningComponent", "PID Tuning")]
    function _pluginPageListed(matches) {
        return _components.some(component => component && component.setupSource.toString() !== "" && matches(component))
    }
    readonly property bool _radioComponentListed: _pluginPageListed(component => component.KnownVehicleComponent === AutoPilotPlugin.KnownRadioVehicleComponent)
    readonly property bool _sensorsComponentListed: _pluginPageListed(component => component.KnownVehicleComponent === AutoPilotPlugin.KnownSensorsVehicleComponent)
    readonly property bool _tuningComponentListed: _pluginPageListed(component => _tuningComponentNames.indexOf(component.name) !== -1)
    function _fixedPageReplaced(name) {
        switch (name) {
        case "radio": return _radioComponentListed
        case "sensors": return _sensorsComponentListed
        case "tuning": return _tuningComponentListed
        default: return false
        }
    }
    on_RadioComponentListedChanged: _leaveReplacedPage()
    on_SensorsComponentListedChanged: _leaveReplacedPage()
    on_TuningComponentListedChanged: _leaveReplacedPage()
    function _leaveReplacedPage() {
        if (_fixedPageReplaced(currentPanel)) {
            _refreshForVehicle()
        }
    }

    function _pageShown(name) {
        // Joysticks are chosen and set up with or without a vehicle; with one, its setup
        // plug-in lists the joystick among its components.
        if (name === "joystick") {
            return _query === "" && !fullParameterVehicleAvailable
        }
        if (!_vehicle || _query !== "") {
            return false
        }
        if (_fixedPageReplaced(name)) {
            return false
        }
        switch (name) {
        case "tuning": return _vehicle.multiRotor || _vehicle.vtol
        case "flow": return _vehicle.flowImageIndex > 0
        default: return true
        }
    }

    // A page of the vehicle follows the active vehicle: made again for a new one, left for the
    // parameters when none is left; everything else returns to the overview.
    on_VehicleChanged: {
        const vehiclePage = currentPanel === "files" || vehiclePages.some(page => page.name === currentPanel && page.name !== "joystick")
        if (!vehiclePage) {
            _refreshForVehicle(true)
            return
        }
        if (!_vehicle) {
            _showPanel("parameters", parametersSource)
            return
        }
        const source = panelLoader.source
        panelLoader.source = ""
        panelLoader.source = source
    }
    // The components are their own binding and may be rebuilt after the vehicle's parameters
    // are ready (and after this view heard of it): the overview follows the list it shows.
    on_ComponentsChanged: {
        if (currentPanel === "summary") {
            showSummaryPanel()
        }
    }
    onFullParameterVehicleAvailableChanged: {
        const vehiclePage = currentPanel === "files" || currentPanel === "parameters" || vehiclePages.some(page => page.name === currentPanel)
        if (!vehiclePage) {
            _refreshForVehicle()
        }
    }

    MouseArea {
        anchors.fill: parent
        preventStealing: true
        hoverEnabled: true
        onWheel: (wheel) => wheel.accepted = true
    }

    // The sidebar: the list scrolls above the footnote, which stays whole at the bottom.
    MOXFlickable {
        id: buttonColumn
        objectName: "vehicleConfig_sidebarList"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: sidebarFooter.visible ? sidebarFooter.top : parent.bottom
        anchors.margins: root._margin
        // As wide as its widest entry, never narrower than the unfiltered list was (a search does
        // not make the page jump) nor than 22 characters.
        property real _fullListWidth: 0
        // Room at the right edge for the scroll bar, which stays shown while the list does not
        // fit: on a short window the last entries (Files, Firmware) sit below the fold.
        readonly property real _barRoom: ScreenTools.defaultFontPixelWidth
        width: Math.max(buttons.implicitWidth, _fullListWidth, ScreenTools.defaultFontPixelWidth * 22) + _barRoom
        contentHeight: buttons.height
        indicatorsStay: true

        ColumnLayout {
            id: buttons
            width: parent.width - buttonColumn._barRoom
            spacing: ScreenTools.defaultFontPixelHeight / 4
            onImplicitWidthChanged: if (root._query === "") buttonColumn._fullListWidth = implicitWidth

            MOXLabel {
                Layout.fillWidth: true
                Layout.preferredWidth: 0  // wraps to the list's width instead of widening it
                visible: !root._vehicle
                wrapMode: Text.WordWrap
                text: qsTr("No vehicle connected: the offline parameter set is shown.")
            }
            MOXTextField {
                id: searchField
                objectName: "vehicleConfig_searchField"
                Layout.fillWidth: true
                visible: root.fullParameterVehicleAvailable
                placeholderText: qsTr("Search configuration...")
                onTextChanged: root.searchQuery = text
            }
            ConfigButton {
                objectName: "vehicleConfig_overviewButton"
                icon.source: root.sidebarIcon("/qmlimages/VehicleSummaryIcon.png")
                Layout.fillWidth: true
                visible: root._query === ""
                text: qsTr("Overview")
                checked: root.currentPanel === "summary"
                onClicked: root.showSummaryPanel()
            }
            SidebarDivider {
                Layout.fillWidth: true
                visible: root._components.length > 0 && root._query === ""
            }
            MOXLayoutRepeater {
                model: root._components

                ColumnLayout {
                    id: componentEntry
                    required property var modelData
                    required property int index
                    readonly property var component: modelData
                    readonly property bool expandable: component.sectionIds.length > 1
                    readonly property bool expanded: expandable && root.isExpanded(index)
                    Layout.fillWidth: true
                    spacing: 0
                    visible: root.componentListed(component)

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        ConfigButton {
                            objectName: "vehicleConfig_component_" + componentEntry.component.name
                            icon.source: root.sidebarIcon(componentEntry.component.iconResource)
                            Layout.fillWidth: true
                            text: componentEntry.component.name
                            setupComplete: componentEntry.component.setupComplete
                            checked: root.selectedComponentIndex === componentEntry.index && root.selectedSectionIndex < 0
                            onClicked: root._componentClicked(componentEntry.index)
                        }
                        MOXLabel {
                            objectName: "vehicleConfig_expand_" + componentEntry.component.name
                            visible: componentEntry.expandable
                            text: componentEntry.expanded ? "▾" : "▸"
                            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 2
                            MouseArea {
                                anchors.fill: parent
                                onClicked: {
                                    const wasExpanded = componentEntry.expanded
                                    root._setExpanded(componentEntry.index, !wasExpanded)
                                    if (wasExpanded && root.selectedComponentIndex === componentEntry.index && root.selectedSectionIndex >= 0) {
                                        root.navigateToComponent(componentEntry.index, -1)
                                    }
                                }
                            }
                        }
                    }
                    MOXLayoutRepeater {
                        model: componentEntry.expanded ? componentEntry.component.sectionIds : []
                        ConfigButton {
                            required property var modelData
                            required property int index
                            objectName: "vehicleConfig_section_" + modelData
                            Layout.fillWidth: true
                            Layout.leftMargin: ScreenTools.defaultFontPixelWidth * 2
                            font.pointSize: ScreenTools.defaultFontPointSize * 0.9
                            text: root.sectionDisplayName(componentEntry.component, modelData)
                            setupComplete: componentEntry.component.setupComplete || componentEntry.component.sectionSetupComplete(modelData)
                            checked: root.selectedComponentIndex === componentEntry.index && root.selectedSectionIndex === index
                            visible: root.sectionMatchesSearch(componentEntry.component, modelData)
                                     && (root.selectedComponentIndex !== componentEntry.index || !panelLoader.item
                                         || typeof panelLoader.item.sectionVisible !== "function" || panelLoader.item.sectionVisible(modelData))
                            onClicked: root.navigateToComponent(componentEntry.index, index)
                        }
                    }
                }
            }
            MOXLayoutRepeater {
                model: root.vehiclePages
                ConfigButton {
                    required property var modelData
                    objectName: "vehicleConfig_" + modelData.name + "Button"
                    icon.source: root.sidebarIcon(root._fixedPageIcons[modelData.name])
                    Layout.fillWidth: true
                    visible: root._pageShown(modelData.name)
                    text: modelData.title
                    checked: root.currentPanel === modelData.name
                    onClicked: root.showPanel(modelData.name, modelData.source)
                }
            }
            SidebarDivider { Layout.fillWidth: true; visible: root._query === "" }
            ConfigButton {
                objectName: "vehicleConfig_parametersButton"
                icon.source: root.sidebarIcon("/qmlimages/subMenuButtonImage.png")
                Layout.fillWidth: true
                // Without a vehicle the offline parameter set stays editable.
                visible: root._query === "" && (!root._vehicle || (root._advancedUI && !root._vehicle.usingHighLatencyLink))
                text: qsTr("Parameters")
                checked: root.currentPanel === "parameters"
                onClicked: root.showParametersPanel()
            }
            ConfigButton {
                objectName: "vehicleConfig_filesButton"
                icon.source: root.sidebarIcon("/qmlimages/OnboardLogIcon.svg")
                Layout.fillWidth: true
                visible: root._vehicle !== null && root._query === ""
                text: qsTr("Files")
                checked: root.currentPanel === "files"
                onClicked: root.showFilesPanel()
            }
            ConfigButton {
                objectName: "vehicleConfig_firmwareButton"
                icon.source: root.sidebarIcon("/qmlimages/FirmwareUpgradeIcon.png")
                Layout.fillWidth: true
                visible: root._query === "" && root._firmwareUpgradeOffered
                text: qsTr("Firmware")
                checked: root.currentPanel === "firmware"
                onClicked: root.showPanel("firmware", root.firmwareSource)
            }
        }
    }

    ColumnLayout {
        id: sidebarFooter
        objectName: "vehicleConfig_sidebarFooter"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: root._margin
        width: buttonColumn.width - buttonColumn._barRoom
        spacing: ScreenTools.defaultFontPixelHeight / 4
        // The vendor's options hide Parameters and Firmware until advanced settings are on:
        // say where they are turned on.
        visible: root._query === "" && !root._advancedUI && !ScreenTools.isMobile

        MOXLabel {
            objectName: "vehicleConfig_advancedHint"
            Layout.fillWidth: true
            Layout.preferredWidth: 0  // wraps to the list's width instead of widening it
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            font.pointSize: ScreenTools.smallFontPointSize
            text: qsTr("Parameters and Firmware are shown when \"Advanced settings\" is on (Application Settings, page \"%1\", Interface).").arg("reruzaraz")
        }
        MOXButton {
            objectName: "vehicleConfig_advancedHintButton"
            Layout.fillWidth: true
            visible: typeof mainWindow !== "undefined"
            text: qsTr("Open settings")
            onClicked: mainWindow.showSettingsTool("reruzaraz")
        }
    }

    Loader {
        id: panelLoader
        objectName: "vehicleConfig_panelLoader"
        anchors.left: buttonColumn.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: root._margin
        property var vehicleComponent: root.vehicleComponent
        onLoaded: {
            root._applySectionFilter()
            if (item && item.componentRequested !== undefined) {
                item.componentRequested.connect(root.showVehicleComponentPanel)
            }
        }
    }

    ColumnLayout {
        anchors.centerIn: panelLoader
        width: panelLoader.width * 0.8
        visible: root.panelMessage !== ""
        spacing: ScreenTools.defaultFontPixelHeight

        MOXLabel {
            objectName: "vehicleConfig_panelMessage"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font.pointSize: ScreenTools.largeFontPointSize
            text: root.panelMessage
        }
        Loader {
            id: prerequisiteButtonLoader
            Layout.alignment: Qt.AlignHCenter
            active: false
            sourceComponent: Item {
                objectName: "vehicleConfig_prerequisiteButtonHolder"
                implicitWidth: childrenRect.width
                implicitHeight: childrenRect.height
                signal componentRequested(var vehicleComponent)
                onComponentRequested: (vehicleComponent) => root.showVehicleComponentPanel(vehicleComponent)
            }
        }
        MOXButton {
            objectName: "vehicleConfig_downloadParameters"
            Layout.alignment: Qt.AlignHCenter
            visible: !root.showingPrerequisiteMessage && root._vehicle !== null && root._vehicle.parameterManager !== null
                     && root._vehicle.parameterManager.parameterDownloadSkipped
            enabled: visible && root._vehicle.parameterManager.loadProgress === 0
            text: qsTr("Download Parameters")
            onClicked: root._vehicle.parameterManager.refreshAllParameters()
        }
    }

    Component.onCompleted: {
        // Without a vehicle the offline parameter set stays editable.
        if (_vehicle) {
            showSummaryPanel()
        } else {
            showParametersPanel()
        }
    }
}
