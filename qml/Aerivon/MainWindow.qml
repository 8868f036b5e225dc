import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick.Window

import MOX
import Aerivon.Controls
import Aerivon.FactControls
import Aerivon.FlyView
import Aerivon.FlightMap
import Aerivon.PlanView
import Aerivon.Toolbar

// The root window: the fly and plan views (one visible at a time), the tool drawer, the indicator
// drawer, the navigation guard, user messages, first-run prompts and the close checks.
ApplicationWindow {
    id: mainWindow

    objectName: "mainWindow"
    visible: true
    flags: Qt.Window
    title: Aerivon.appName
    minimumWidth: Math.min(ScreenTools.defaultFontPixelWidth * 100, Screen.width)
    minimumHeight: Math.min(ScreenTools.defaultFontPixelWidth * 50, Screen.height)
    color: Aerivon.globalPalette.window

    // ---- State read by every other file -------------------------------------------------------

    QtObject {
        id: globals
        objectName: "globals"

        readonly property var activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
        readonly property real defaultTextHeight: ScreenTools.defaultFontPixelHeight
        readonly property real defaultTextWidth: ScreenTools.defaultFontPixelWidth
        readonly property var planMasterControllerFlyView: flyViewContent.planMasterController
        readonly property var guidedControllerFlyView: flyViewContent.guidedController
        property int validationErrorCount: 0
        property string navigationBlockedReason: ""
        property bool commingFromRIDIndicator: false
    }

    property bool suppressCriticalVehicleMessages: false
    property bool _forceClose: false
    property int _closeChecksToSkip: 0
    property bool _reentrantCloseGuard: false
    property bool _waitingForLinks: false
    readonly property int _skipUnsavedMissionCheckMask: 0x01
    readonly property int _skipPendingParameterWritesCheckMask: 0x02
    readonly property int _skipActiveConnectionsCheckMask: 0x04

    property var _firstRunPromptIds: []
    property int _nextFirstRunPromptIndex: 0
    property var _currentFirstRunPrompt: null

    property var _inPanelAnalyzePage: null

    readonly property alias flyView: flyViewItem
    readonly property alias planView: planViewItem
    readonly property alias toolDrawer: toolDrawer
    readonly property alias indicatorDrawer: indicatorDrawer
    readonly property alias criticalVehicleMessagePopup: criticalVehicleMessagePopup
    readonly property alias toast: toast

    signal armVehicleRequest()
    signal forceArmVehicleRequest()
    signal disarmVehicleRequest()
    signal vtolTransitionToFwdFlightRequest()
    signal vtolTransitionToMRFlightRequest()

    MainWindowSavedState {
        window: mainWindow
    }

    // The telemetry-log replay bar, while the fly-view setting asks for it.
    footer: Loader {
        objectName: "mainWindow_logReplayFooter"
        readonly property var _flyViewSettings: Aerivon.settingsManager ? Aerivon.settingsManager.flyViewSettings : null
        active: _flyViewSettings !== null && _flyViewSettings !== undefined && _flyViewSettings.showLogReplayStatusBar.rawValue === true
        source: active ? "qrc:/qml/Aerivon/Controls/LogReplayStatusBar.qml" : ""
        visible: status === Loader.Ready
        height: visible && item ? item.implicitHeight : 0
    }

    // ---- Navigation guard ----------------------------------------------------------------------

    function allowViewSwitch(previousValidationErrorCount, showErrorOnDisallow) {
        const previousCount = previousValidationErrorCount === undefined ? 0 : previousValidationErrorCount
        const showError = showErrorOnDisallow === undefined ? true : showErrorOnDisallow
        if (globals.navigationBlockedReason !== "") {
            if (showError) {
                toast.showMessage(globals.navigationBlockedReason)
            }
            return false
        }
        // An unconfirmed entry in the focused fact field counts too.
        const focusItem = mainWindow.activeFocusItem
        if (focusItem && typeof focusItem._onEditingFinished === "function") {
            focusItem._onEditingFinished()
        }
        const allowed = globals.validationErrorCount <= previousCount
        if (!allowed && showError) {
            toast.showMessage(qsTr("Please correct the invalid value before continuing"))
        }
        return allowed
    }

    // ---- Views and tools -----------------------------------------------------------------------

    function showFlyView() {
        flyViewItem.visible = true
        planViewItem.visible = false
        toolDrawer.visible = false
    }

    function showPlanView() {
        planViewItem.visible = true
        flyViewItem.visible = false
        toolDrawer.visible = false
    }

    function showTool(toolTitle, toolSource, toolIcon) {
        toolDrawer.toolTitle = toolTitle
        toolDrawer.toolIcon = toolIcon
        toolDrawer.toolSource = toolSource
        toolDrawer.visible = true
    }

    function showAnalyzeTool() {
        showTool(qsTr("Analyze Tools"), "qrc:/qml/Aerivon/AnalyzeView/AnalyzeView.qml", "/qmlimages/Analyze.svg")
    }

    function showVehicleConfig() {
        showTool(qsTr("Vehicle Configuration"), "qrc:/qml/Aerivon/VehicleSetup/VehicleConfigView.qml", "/qmlimages/Gears.svg")
    }

    function showVehicleConfigParametersPage() {
        showVehicleConfig()
        const tool = toolDrawer.loader.item
        if (tool && typeof tool.showParametersPanel === "function") {
            tool.showParametersPanel()
        }
    }

    function showKnownVehicleComponentConfigPage(knownVehicleComponent) {
        showVehicleConfig()
        const vehicle = globals.activeVehicle
        if (!vehicle || !vehicle.autopilotPlugin) {
            return
        }
        const component = vehicle.autopilotPlugin.findKnownVehicleComponent(knownVehicleComponent)
        const tool = toolDrawer.loader.item
        if (component && tool && typeof tool.showVehicleComponentPanel === "function") {
            tool.showVehicleComponentPanel(component)
        }
    }

    function showSettingsTool(settingsPage) {
        showTool(qsTr("Application Settings"), "qrc:/qml/Aerivon/Controls/AppSettings.qml", "/res/MOXLogoWhite")
        const tool = toolDrawer.loader.item
        if (settingsPage !== undefined && settingsPage !== "" && tool && typeof tool.showSettingsPage === "function") {
            tool.showSettingsPage(settingsPage)
        }
    }

    function showToolSelectDialog() {
        if (!allowViewSwitch()) {
            return
        }
        const selector = Qt.createComponent("qrc:/qml/Aerivon/Toolbar/SelectViewDropdown.qml")
        showIndicatorDrawer(selector.status === Component.Ready ? selector : toolSelectPanelComponent, null)
    }

    function showIndicatorDrawer(drawerComponent, indicatorItem) {
        indicatorDrawer.sourceComponent = drawerComponent
        indicatorDrawer.indicatorItem = indicatorItem
        indicatorDrawer.open()
    }

    function closeIndicatorDrawer() {
        indicatorDrawer.close()
    }

    // ---- Analyze pages -------------------------------------------------------------------------

    function createAnalyzePage(source) {
        destroyInPanelAnalyzePage()
        const component = Qt.createComponent(source)
        if (component.status !== Component.Ready) {
            console.warn("createAnalyzePage failed source:", source, "errorString:", component.errorString())
            return null
        }
        _inPanelAnalyzePage = component.createObject(mainWindow)
        return _inPanelAnalyzePage
    }

    function destroyInPanelAnalyzePage() {
        if (_inPanelAnalyzePage) {
            _inPanelAnalyzePage.destroy()
            _inPanelAnalyzePage = null
        }
    }

    function analyzePageMovedToPopup() {
        _inPanelAnalyzePage = null
    }

    function createWindowedAnalyzePage(title, source, requiresVehicle, existingItem) {
        const window = windowedAnalyzePageComponent.createObject(mainWindow, { title: title, requiresVehicle: requiresVehicle })
        if (existingItem) {
            window.adopt(existingItem)
        } else {
            window.source = source
        }
        window.show()
        return window
    }

    Component {
        id: windowedAnalyzePageComponent
        WindowedAnalyzePage { }
    }

    // ---- Messages ------------------------------------------------------------------------------

    function _showMessageDialogWorker(owner, dialogTitle, dialogText, buttons, acceptFunction, closeFunction, bypassNavigationCheck) {
        const properties = {
            title: dialogTitle,
            text: dialogText,
            buttons: buttons === undefined ? Dialog.Ok : buttons,
            acceptFunction: acceptFunction === undefined ? null : acceptFunction,
            closeFunction: closeFunction === undefined ? null : closeFunction,
            bypassNavigationCheck: bypassNavigationCheck === undefined ? false : bypassNavigationCheck
        }
        const dialog = simpleMessageDialogComponent.createObject(owner ? owner : mainWindow, properties)
        if (dialog) {
            dialog.open()
        }
        return dialog
    }

    // The application message dialog on screen (null when none) and the messages it shows.
    property var _appMessageDialog: null
    property var _appMessageTexts: []

    // For the application object's user messages only. While one is on screen, a further
    // message of the same title joins it (below the others, and only once) instead of opening
    // another dialog over it: a notice for each of many vehicles (or from a check run again)
    // would otherwise stack a modal dialog per sender, each to be dismissed on its own and
    // each dimming the window once more.
    function _showMessageDialog(dialogTitle, dialogText) {
        const open = _appMessageDialog
        if (open && open.visible && open.title === dialogTitle) {
            if (_appMessageTexts.indexOf(dialogText) < 0) {
                _appMessageTexts.push(dialogText)
                open.text = _appMessageTexts.join("<br>")
            }
            return open
        }
        const dialog = _showMessageDialogWorker(mainWindow, dialogTitle, dialogText)
        if (dialog) {
            _appMessageDialog = dialog
            _appMessageTexts = [dialogText]
            dialog.closed.connect(function() {
                if (mainWindow._appMessageDialog === dialog) {
                    mainWindow._appMessageDialog = null
                    mainWindow._appMessageTexts = []
                }
            })
        }
        return dialog
    }

    Component {
        id: simpleMessageDialogComponent
        MOXSimpleMessageDialog { }
    }

    Connections {
        target: Aerivon
        function onShowMessageDialogRequested(owner, title, text, buttons, acceptFunction, closeFunction) {
            mainWindow._showMessageDialogWorker(owner, title, text, buttons,
                                                acceptFunction && acceptFunction.call ? acceptFunction : null,
                                                closeFunction && closeFunction.call ? closeFunction : null)
        }
    }

    function _videoFullScreen() {
        return Aerivon.videoManager !== undefined && Aerivon.videoManager !== null && Aerivon.videoManager.fullScreen === true
    }

    function showCriticalVehicleMessage(message) {
        if (suppressCriticalVehicleMessages) {
            return
        }
        const popup = criticalVehicleMessagePopup
        if (popup.visible) {
            if (!popup.additionalCriticalMessagesReceived && popup.appendMessageIfRoom(message)) {
                popup.restartDismissTimer()
            } else if (!popup.additionalCriticalMessagesReceived) {
                popup.additionalCriticalMessagesReceived = true
                popup.restartDismissTimer()
            }
        } else if (_videoFullScreen()) {
            popup.additionalCriticalMessagesReceived = true
        } else {
            popup.showMessage(message)
        }
    }

    // ---- First-run prompts ---------------------------------------------------------------------

    function _showNextFirstRunPrompt() {
        while (_nextFirstRunPromptIndex < _firstRunPromptIds.length) {
            const id = _firstRunPromptIds[_nextFirstRunPromptIndex++]
            const resource = Aerivon.corePlugin.firstRunPromptResource(id)
            if (resource === "") {
                continue
            }
            const component = Qt.createComponent(resource.startsWith("/") ? "qrc:" + resource : resource)
            if (component.status !== Component.Ready) {
                console.warn("First-run prompt", id, "could not be loaded:", component.errorString())
                continue
            }
            _currentFirstRunPrompt = component.createObject(mainWindow)
            if (!_currentFirstRunPrompt) {
                continue
            }
            _currentFirstRunPrompt.closed.connect(_showNextFirstRunPrompt)
            _currentFirstRunPrompt.open()
            return
        }
        _currentFirstRunPrompt = null
    }

    function _disconnectFirstRunPrompt() {
        if (_currentFirstRunPrompt) {
            _currentFirstRunPrompt.closed.disconnect(_showNextFirstRunPrompt)
        }
    }

    Component.onCompleted: {
        if (Aerivon.corePlugin) {
            _firstRunPromptIds = Aerivon.corePlugin.firstRunPromptsToShow()
            _nextFirstRunPromptIndex = 0
            _showNextFirstRunPrompt()
        }
    }

    // ---- Close checks --------------------------------------------------------------------------

    function _planMasterController() {
        return planViewContent._planMasterController ? planViewContent._planMasterController : null
    }

    function _unsavedMission() {
        const controller = _planMasterController()
        return controller !== null && controller.dirtyForSave && (controller.dirtyForUpload || !globals.activeVehicle)
    }

    function _pendingParameterWrites() {
        const manager = Aerivon.multiVehicleManager
        if (!manager || !manager.vehicles) {
            return false
        }
        for (let i = 0; i < manager.vehicles.count; i++) {
            const vehicle = manager.vehicles.get(i)
            if (vehicle && vehicle.parameterManager && vehicle.parameterManager.pendingWrites) {
                return true
            }
        }
        return false
    }

    function _askCloseQuestion(title, text, skipMask) {
        _reentrantCloseGuard = true
        let answeredYes = false
        _showMessageDialogWorker(mainWindow, title, text, Dialog.Yes | Dialog.No,
                                 function() {
                                     answeredYes = true
                                     mainWindow._closeChecksToSkip |= skipMask
                                 },
                                 function() {
                                     mainWindow._reentrantCloseGuard = false
                                     if (answeredYes) {
                                         // Not from inside the dialog's own close handling: the
                                         // dialog is on its way out.
                                         Qt.callLater(mainWindow.performCloseChecks)
                                     }
                                 },
                                 true)
    }

    function checkForUnsavedMission() {
        if (_unsavedMission()) {
            _askCloseQuestion(qsTr("Unsaved Mission"),
                              qsTr("You have a mission edit in progress which has not been saved/uploaded. If you close you will lose changes. Are you sure you want to close?"),
                              _skipUnsavedMissionCheckMask)
            return false
        }
        return true
    }

    function checkForPendingParameterWrites() {
        if (_pendingParameterWrites()) {
            _askCloseQuestion(qsTr("Pending Parameter Updates"),
                              qsTr("You have pending parameter updates to a vehicle. If you close you will lose changes. Are you sure you want to close?"),
                              _skipPendingParameterWritesCheckMask)
            return false
        }
        return true
    }

    function checkForActiveConnections() {
        if (globals.activeVehicle) {
            _askCloseQuestion(qsTr("Active Vehicle Connections"),
                              qsTr("There are still active connections to vehicles. Are you sure you want to exit?"),
                              _skipActiveConnectionsCheckMask)
            return false
        }
        return true
    }

    function performCloseChecks() {
        if (!(_closeChecksToSkip & _skipUnsavedMissionCheckMask) && !checkForUnsavedMission()) {
            return false
        }
        if (!(_closeChecksToSkip & _skipPendingParameterWritesCheckMask) && !checkForPendingParameterWrites()) {
            return false
        }
        if (!(_closeChecksToSkip & _skipActiveConnectionsCheckMask) && !checkForActiveConnections()) {
            return false
        }
        finishCloseProcess()
        return true
    }

    function _closeForGood() {
        mainWindow.close()
    }

    function finishCloseProcess() {
        _forceClose = true
        _disconnectFirstRunPrompt()
        if (Aerivon.videoManager && typeof Aerivon.videoManager.stopVideo === "function") {
            Aerivon.videoManager.stopVideo()
        }
        // The links end without waiting here (vehicles leave first and the telemetry log is
        // saved); the window closes once they are gone. Closing from inside a close request is
        // ignored, so it always happens on a later turn of the event loop.
        const linkManager = Aerivon.linkManager
        if (linkManager && typeof linkManager.startShutdown === "function" && !linkManager.shutdownComplete) {
            if (!_waitingForLinks) {
                _waitingForLinks = true
                linkManager.shutdownFinished.connect(mainWindow._closeForGood)
            }
            linkManager.startShutdown()
        } else {
            Qt.callLater(mainWindow._closeForGood)
        }
    }

    onClosing: (close) => {
        if (_forceClose) {
            close.accepted = true
            return
        }
        close.accepted = false
        if (_reentrantCloseGuard) {
            return
        }
        _closeChecksToSkip = 0
        close.accepted = performCloseChecks()
    }

    // ---- Content -------------------------------------------------------------------------------

    Item {
        id: flyViewItem
        objectName: "mainView_fly"
        anchors.fill: parent
        visible: true
        enabled: !toolDrawer.visible
        // A tool covers the view whole: the view goes on as it is, but is not drawn (every frame
        // of a tool had drawn the fly view's map, aircraft and instruments beneath it as well).
        opacity: toolDrawer.visible ? 0 : 1

        FlyView {
            id: flyViewContent
            anchors.fill: parent
        }
    }

    Item {
        id: planViewItem
        objectName: "mainView_plan"
        anchors.fill: parent
        visible: false
        enabled: !toolDrawer.visible
        opacity: toolDrawer.visible ? 0 : 1

        PlanView {
            id: planViewContent
            anchors.fill: parent
        }
    }

    Connections {
        target: mainWindow
        function onArmVehicleRequest() { if (flyViewContent.guidedController) flyViewContent.guidedController.armVehicleRequest() }
        function onForceArmVehicleRequest() { if (flyViewContent.guidedController) flyViewContent.guidedController.forceArmVehicleRequest() }
        function onDisarmVehicleRequest() { if (flyViewContent.guidedController) flyViewContent.guidedController.disarmVehicleRequest() }
    }

    ToolDrawer {
        id: toolDrawer
        anchors.fill: parent
        onBackRequested: if (mainWindow.allowViewSwitch()) mainWindow.showFlyView()
        onToolSelectRequested: mainWindow.showToolSelectDialog()
    }

    Component {
        id: toolSelectPanelComponent
        ToolSelectPanel { }
    }

    IndicatorDrawer {
        id: indicatorDrawer
        objectName: "indicatorDrawer"
        toolbarHeight: ScreenTools.toolbarHeight
    }

    MainWindowToast {
        id: toast
        objectName: "mainWindow_toast"
    }

    CriticalVehicleMessagePopup {
        id: criticalVehicleMessagePopup
        topOffset: ScreenTools.toolbarHeight
        onAcknowledged: (messagesHeldBack) => {
            if (messagesHeldBack) {
                flyViewContent.dropMainStatusIndicatorTool(true)
            }
        }
    }

    Shortcut {
        objectName: "androidBackShortcut"
        sequences: ["Back"]
        enabled: ScreenTools.isAndroid && (mainWindow._unsavedMission() || mainWindow._pendingParameterWrites() || globals.activeVehicle !== null)
        onActivated: mainWindow.close()
    }
}
