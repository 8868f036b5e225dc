import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import MOX
import Aerivon.Controls
import Aerivon.FactControls
import "MainStatus.js" as MainStatus

// The vehicle's overall state in one word, on the status colour, with a badge for unread
// messages. A click opens the status drawer: commands (arm, disarm, emergency stop, primary
// link), the pre-flight checklist, the vehicle's messages and its sensor status. The checklists
// live here rather than in the drawer, so their progress survives closing it.
RowLayout {
    id: control

    property var activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    property var guidedController: null
    property var messageStore: null

    readonly property int tabChecklist: 0
    readonly property int tabMessages: 1
    readonly property int tabStatus: 2
    property int _initialTab: -1

    readonly property var _readiness: activeVehicle && activeVehicle.readiness ? activeVehicle.readiness : null
    // The autopilot's health and arming report, when the vehicle sends one.
    readonly property var _healthReport: activeVehicle && activeVehicle.healthAndArmingCheckReport && activeVehicle.healthAndArmingCheckReport.supported
                                         ? activeVehicle.healthAndArmingCheckReport : null
    readonly property int _healthErrors: _healthReport ? _healthReport.errorCount : 0
    readonly property int _healthWarnings: _healthReport ? _healthReport.warningCount : 0
    readonly property int _readinessStatus: _readiness ? _readiness.status : 0
    readonly property var _status: MainStatus.status({
        haveVehicle: !!activeVehicle,
        communicationLost: !!activeVehicle && !!activeVehicle.vehicleLinkManager && activeVehicle.vehicleLinkManager.communicationLost,
        armed: !!activeVehicle && activeVehicle.armed,
        underway: !!activeVehicle && activeVehicle.underway,
        landing: !!activeVehicle && activeVehicle.landing,
        syncing: _readinessStatus === 3,
        readiness: _readinessStatus,
        healthErrors: _healthErrors,
        healthWarnings: _healthWarnings
    })
    readonly property string statusText: _status.text
    readonly property color statusColor: statusPalette[_status.color]
    readonly property var _appSettings: Aerivon.settingsManager ? Aerivon.settingsManager.appSettings : null
    readonly property bool _checklistEnabled: !!_appSettings && _appSettings.useChecklist.rawValue === true
    readonly property bool _checklistComplete: !!activeVehicle && activeVehicle.checkListState === Vehicle.CheckListPassed
    readonly property bool _preVehicleChecklistActive: _checklistEnabled && !!preVehicleLoader.item && preVehicleLoader.item.hasGroups
    readonly property bool _preVehiclePassed: !preVehicleLoader.item || preVehicleLoader.item.allChecksPassed
    readonly property bool _vehicleSyncing: _readinessStatus === 3
    readonly property bool _rebootRequired: !!activeVehicle && activeVehicle.rebootRequired === true
    readonly property bool _firmwareUpdateOffered: !!activeVehicle && !!activeVehicle.newStableFirmwareVersion
                                                    && activeVehicle.newStableFirmwareVersion !== ""
    readonly property bool _vehicleInAir: !!activeVehicle && (activeVehicle.airborne === true || activeVehicle.landing === true)
    readonly property bool _vtolInFWDFlight: !!activeVehicle && activeVehicle.vtolInFwdFlight === true
    // An unfinished checklist is not flagged once the vehicle is armed.
    readonly property bool _checklistWarning: _checklistEnabled && !!activeVehicle && !_checklistComplete && !activeVehicle.armed
    readonly property bool _preVehicleWarning: _preVehicleChecklistActive && !_preVehiclePassed
    readonly property bool _anyChecklistWarning: activeVehicle ? _checklistWarning : _preVehicleWarning
    property bool _flownSinceArming: false
    readonly property alias preFlightCheckList: preFlightLoader.item
    readonly property int _checklistWarningCount: _anyChecklistWarning ? 1 : 0
    readonly property int _warningCount: (messageStore ? messageStore.unreadWarningCount : 0) + _healthWarnings
    readonly property string _severity: MainStatus.severity((messageStore ? messageStore.unreadCriticalCount : 0) + _healthErrors, _warningCount + _checklistWarningCount, messageStore ? messageStore.unreadCount : 0)
    // The pill names the checklist when it is the only warning.
    readonly property bool _severityNamesChecklist: _severity === "warning" && _checklistWarningCount === 1 && _warningCount === 0

    signal tabRequested(int tab)

    spacing: ScreenTools.defaultFontPixelWidth

    MOXPalette { id: statusPalette }

    function dropMainStatusIndicator(showMessages) {
        _initialTab = showMessages ? tabMessages : -1
        if (mainWindow.indicatorDrawer.visible && mainWindow.indicatorDrawer.indicatorItem === control) {
            if (showMessages) {
                tabRequested(tabMessages)
            }
            return
        }
        mainWindow.showIndicatorDrawer(activeVehicle ? vehiclePage : offlinePage, control)
    }

    MOXLabel {
        id: statusLabel
        objectName: "mainStatusText"
        text: control.statusText
        font.pointSize: ScreenTools.largeFontPointSize
        horizontalAlignment: Text.AlignRight
        color: statusPalette.textPrimary
        Layout.alignment: Qt.AlignVCenter
    }

    MOXLabel {
        objectName: "mainStatusVtolState"
        visible: !!control.activeVehicle && control.activeVehicle.vtol === true && control._vehicleInAir
        text: control._vtolInFWDFlight ? qsTr("FW(vtol)") : qsTr("MR(vtol)")
        font.pointSize: ScreenTools.largeFontPointSize
        color: statusPalette.textPrimary
        Layout.alignment: Qt.AlignVCenter
    }

    // Badges at the top right of the status text; while the vehicle syncs only "Vehicle Sync".
    Row {
        id: badgeRow
        objectName: "mainStatusBadges"
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: ScreenTools.defaultFontPixelHeight / 8
        spacing: ScreenTools.defaultFontPixelWidth / 2

        Rectangle {
            objectName: "mainStatusFirmwareUpdateBadge"
            visible: !control._vehicleSyncing && control._firmwareUpdateOffered && !control.activeVehicle.newStableFirmwareVersionAcknowledged
            width: height
            height: updateIcon.height + 4
            radius: height / 2
            color: "white"
            MOXColoredImage {
                id: updateIcon
                anchors.centerIn: parent
                width: ScreenTools.defaultFontPixelHeight
                height: width
                source: "/res/UpdateAvailable.svg"
                color: statusPalette.colorBlue
                sourceSize.height: height
            }
        }

        StatusPill {
            objectName: "mainStatusRebootBadge"
            visible: !control._vehicleSyncing && control._rebootRequired
            color: statusPalette.colorOrange
            text: qsTr("Reboot")
        }

        StatusPill {
            objectName: "mainStatusChecklistBadge"
            visible: !control._vehicleSyncing && control._anyChecklistWarning && !control._severityNamesChecklist
            color: statusPalette.warningIndicator
            text: qsTr("Pre-Flight")
        }

        StatusPill {
            id: severityBadge
            objectName: "mainStatusSeverityBadge"
            visible: !control._vehicleSyncing && control._severity !== ""
            color: control._severity === "error" ? statusPalette.errorIndicator : (control._severity === "warning" ? statusPalette.warningIndicator : statusPalette.colorBlue)
            text: control._severity === "error" ? qsTr("Error") : (control._severity === "warning" ? (control._severityNamesChecklist ? qsTr("Pre-Flight") : qsTr("Warning")) : qsTr("Info"))
        }

        StatusPill {
            objectName: "mainStatusVehicleSyncBadge"
            visible: control._vehicleSyncing
            color: statusPalette.warningIndicator
            text: qsTr("Vehicle Sync")
        }
    }

    component StatusPill: Rectangle {
        property alias text: pillLabel.text
        width: pillLabel.implicitWidth + ScreenTools.defaultFontPixelWidth
        height: pillLabel.implicitHeight
        radius: height / 2

        MOXLabel {
            id: pillLabel
            anchors.centerIn: parent
            font.pointSize: ScreenTools.smallFontPointSize
            font.bold: true
            color: statusPalette.indicatorText
        }
    }

    // The checklists, kept while the drawer is closed; the drawer's checklist tab shows them.
    Item {
        visible: false

        Loader {
            id: preVehicleLoader
            active: control._checklistEnabled
            source: "qrc:/qml/Aerivon/FlyView/PreVehicleCheckList.qml"
        }

        Loader {
            id: preFlightLoader
            active: control._checklistEnabled && !!control.activeVehicle
            source: "qrc:/qml/Aerivon/FlyView/PreFlightCheckList.qml"
            onLoaded: {
                item.prerequisitesPassed = Qt.binding(() => control._preVehiclePassed)
                if (control.activeVehicle) {
                    control.activeVehicle.checkListState = item.allChecksPassed ? Vehicle.CheckListPassed : Vehicle.CheckListNotSetup
                }
            }
        }
    }

    // Each sortie starts with clean checklists.
    Connections {
        target: control.activeVehicle
        function onAirborneChanged() {
            if (control.activeVehicle.airborne) {
                control._flownSinceArming = true
            }
        }
        function onArmedChanged() {
            if (!control.activeVehicle.armed && control._flownSinceArming) {
                control._flownSinceArming = false
                if (control._preVehicleChecklistActive) {
                    preVehicleLoader.item.reset()
                    if (preFlightLoader.item) {
                        preFlightLoader.item.reset()
                    }
                }
            }
        }
    }
    onActiveVehicleChanged: _flownSinceArming = false

    // Takes the press for itself, so the map under the toolbar never sees the tap.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: control.dropMainStatusIndicator(false)
    }

    // Without a vehicle: the checks that can be done before one connects, the configured links
    // to connect and, expanded, where links are configured and what is connected automatically.
    Component {
        id: offlinePage

        ToolIndicatorPage {
            objectName: "mainStatusOfflinePage"
            showExpand: true
            contentComponent: offlineContent
            expandedComponent: offlineExpanded

            // Critical message pop-ups stay away while this page is open.
            Binding {
                target: mainWindow
                property: "suppressCriticalVehicleMessages"
                value: true
                restoreMode: Binding.RestoreBindingOrValue
            }
        }
    }

    Component {
        id: offlineContent

        ColumnLayout {
            id: offline
            spacing: ScreenTools.defaultFontPixelHeight / 2
            readonly property bool _showChecklist: control._preVehicleChecklistActive
            property int currentTab: _showChecklist && !control._preVehiclePassed ? 0 : 1
            readonly property var _configurations: Aerivon.linkManager ? Aerivon.linkManager.linkConfigurations : null
            // Links a user chose to configure (not made for a vehicle found automatically).
            readonly property int _userLinkCount: {
                let count = 0
                const configurations = _configurations
                const total = configurations ? configurations.count : 0
                for (let i = 0; i < total; i++) {
                    const configuration = configurations.get(i)
                    if (configuration && !configuration.dynamic && !configuration.autoConnect) {
                        count++
                    }
                }
                return count
            }

            RowLayout {
                visible: offline._showChecklist
                MOXButton {
                    objectName: "mainStatusOfflineChecklistTab"
                    text: qsTr("Pre-Flight Checklist") + " (" + (control._preVehiclePassed ? qsTr("Passed") : qsTr("In Progress")) + ")"
                    checkable: true
                    checked: offline.currentTab === 0
                    onClicked: offline.currentTab = 0
                }
                MOXButton {
                    text: qsTr("Select Link to Connect")
                    checkable: true
                    checked: offline.currentTab === 1
                    onClicked: offline.currentTab = 1
                }
            }

            // Hosts the pre-vehicle checklist owned by the indicator while this tab shows.
            Item {
                id: preVehicleHost
                visible: offline._showChecklist && offline.currentTab === 0
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 50
                Layout.preferredHeight: visible ? preVehicleColumn.implicitHeight : 0
                Column { id: preVehicleColumn; width: parent.width }
                Component.onCompleted: {
                    if (preVehicleLoader.item) {
                        preVehicleLoader.item.parent = preVehicleColumn
                        preVehicleLoader.item.width = Qt.binding(() => preVehicleColumn.width)
                    }
                }
                Component.onDestruction: {
                    if (preVehicleLoader.item && preVehicleLoader.item.parent === preVehicleColumn) {
                        preVehicleLoader.item.parent = preVehicleLoader
                    }
                }
            }

            ColumnLayout {
                visible: !offline._showChecklist || offline.currentTab === 1
                spacing: ScreenTools.defaultFontPixelHeight / 2

                MOXLabel { text: qsTr("Select Link to Connect"); font.bold: true }

                MOXLayoutRepeater {
                    model: offline._configurations
                    delegate: MOXButton {
                        required property var object
                        objectName: "mainStatusLink_" + object.name
                        visible: !object.dynamic
                        text: object.name + (object.link ? " (" + qsTr("Connected") + ")" : "")
                        enabled: !object.link
                        Layout.fillWidth: true
                        onClicked: {
                            Aerivon.linkManager.createConnectedLink(object)
                            mainWindow.closeIndicatorDrawer()
                        }
                    }
                }

                MOXLabel {
                    objectName: "mainStatusNoLinks"
                    text: qsTr("No Links Configured")
                    visible: offline._userLinkCount === 0
                }
            }
        }
    }

    Component {
        id: offlineExpanded

        // Of a fixed width: the group boxes take the width they are given.
        Item {
            implicitWidth: ScreenTools.defaultFontPixelWidth * 36
            implicitHeight: offlineSettings.implicitHeight

            ColumnLayout {
                id: offlineSettings
                width: parent.width
                objectName: "mainStatusOfflineExpanded"
                spacing: ScreenTools.defaultFontPixelHeight / 2
                readonly property var _autoConnect: Aerivon.settingsManager ? Aerivon.settingsManager.autoConnectSettings : null

                MOXGroupBox {
                    Layout.fillWidth: true
                    heading: qsTr("Communication Links")
                    MOXButton {
                        objectName: "mainStatusConfigureLinksButton"
                        text: qsTr("Configure")
                        onClicked: {
                            mainWindow.showSettingsTool("Comm Links")
                            mainWindow.closeIndicatorDrawer()
                        }
                    }
                }

                MOXGroupBox {
                    objectName: "mainStatusAutoConnect"
                    Layout.fillWidth: true
                    heading: qsTr("AutoConnect")
                    visible: !!offlineSettings._autoConnect && offlineSettings._autoConnect.userVisible

                    Repeater {
                        model: offlineSettings._autoConnect ? [
                            { fact: offlineSettings._autoConnect.autoConnectPixhawk, label: qsTr("Pixhawk") },
                            { fact: offlineSettings._autoConnect.autoConnectSiKRadio, label: qsTr("SiK Radio") },
                            { fact: offlineSettings._autoConnect.autoConnectLibrePilot, label: qsTr("LibrePilot") },
                            { fact: offlineSettings._autoConnect.autoConnectUDP, label: qsTr("UDP") }
                        ] : []
                        delegate: FactCheckBoxSlider {
                            required property var modelData
                            objectName: "mainStatusAutoConnect_" + modelData.fact.name
                            Layout.fillWidth: true
                            visible: modelData.fact.userVisible !== false
                            text: modelData.label
                            fact: modelData.fact
                        }
                    }
                }
            }
        }
    }

    Component {
        id: vehiclePage

        ColumnLayout {
            id: page
            objectName: "mainStatusPage"
            spacing: ScreenTools.defaultFontPixelHeight / 2

            readonly property var vehicle: control.activeVehicle
            readonly property var guided: control.guidedController
            property int currentTab: control._initialTab >= 0 ? control._initialTab
                                     : (control._checklistEnabled && !control._checklistComplete ? control.tabChecklist : control.tabStatus)

            Connections {
                target: control
                function onTabRequested(tab) { page.currentTab = tab }
            }

            // Critical message pop-ups would only repeat what the message tab shows.
            Binding {
                target: mainWindow
                property: "suppressCriticalVehicleMessages"
                value: page.currentTab === control.tabMessages
                when: page.visible
                restoreMode: Binding.RestoreBindingOrValue
            }

            readonly property bool _parametersReady: !!vehicle && !!vehicle.parameterManager && vehicle.parameterManager.parametersReady === true

            // The stop controls stay reachable before the parameters are in.
            MOXGroupBox {
                objectName: "mainStatusCommands"
                Layout.fillWidth: true
                // As wide as its rows: a group box takes the width it is given.
                Layout.preferredWidth: Math.max(commandRow.implicitWidth, rebootRow.visible ? rebootRow.implicitWidth : 0)
                                       + 2 * contentSideInset
                heading: qsTr("Commands")
                visible: page._parametersReady || !!(page.guided && (page.guided.showEmergencyStop || page.guided.showDisarm)) || control._rebootRequired

                RowLayout {
                    id: commandRow
                    spacing: ScreenTools.defaultFontPixelWidth

                    MOXDelayButton {
                        objectName: "mainStatusArmButton"
                        text: page.vehicle && page.vehicle.armed ? qsTr("Disarm") : qsTr("Arm")
                        visible: page.vehicle && page.vehicle.armed ? !!(page.guided && page.guided.showDisarm) : page._parametersReady
                        enabled: !!(page.vehicle && (page.vehicle.armed || (page.guided && page.guided.showArm && page.guided.armReady)))
                        onActivated: {
                            page.vehicle.armed = !page.vehicle.armed
                            mainWindow.closeIndicatorDrawer()
                        }
                    }

                    MOXButton {
                        objectName: "mainStatusEmergencyStopButton"
                        text: qsTr("Emergency Stop")
                        visible: !!(page.guided && page.guided.showEmergencyStop)
                        fontWeight: Font.Bold
                        backgroundColor: statusPalette.colorRed
                        textColor: "white"
                        onClicked: {
                            page.guided.confirmAction(page.guided.actionEmergencyStop)
                            mainWindow.closeIndicatorDrawer()
                        }
                    }

                    MOXDelayButton {
                        objectName: "mainStatusForceArmButton"
                        text: qsTr("Force Arm")
                        visible: page._parametersReady && !!(page.guided && page.guided.showForceArm)
                        onActivated: {
                            page.vehicle.forceArm()
                            mainWindow.closeIndicatorDrawer()
                        }
                    }

                    MOXLabel {
                        text: qsTr("Primary Link")
                        visible: primaryLinkCombo.visible
                    }

                    MOXComboBox {
                        id: primaryLinkCombo
                        objectName: "mainStatusPrimaryLink"
                        readonly property var linkManager: page.vehicle ? page.vehicle.vehicleLinkManager : null
                        visible: !!linkManager && linkManager.linkNames.length > 1
                        model: {
                            if (!linkManager) {
                                return []
                            }
                            const names = linkManager.linkNames
                            const statuses = linkManager.linkStatuses
                            return names.map((name, index) => statuses[index] ? name + " " + statuses[index] : name)
                        }
                        displayText: linkManager ? linkManager.primaryLinkName : ""
                        currentIndex: -1
                        onActivated: (index) => {
                            linkManager.primaryLinkName = linkManager.linkNames[index]
                            mainWindow.closeIndicatorDrawer()
                        }
                    }
                }

                RowLayout {
                    id: rebootRow
                    visible: control._rebootRequired
                    spacing: ScreenTools.defaultFontPixelWidth

                    MOXLabel {
                        objectName: "mainStatusRebootLabel"
                        visible: !!page.vehicle && !page.vehicle.armed
                        text: qsTr("Reboot required for changes to take effect")
                    }
                    MOXDelayButton {
                        objectName: "mainStatusRebootButton"
                        visible: !!page.vehicle && !page.vehicle.armed
                        text: qsTr("Reboot Vehicle")
                        onActivated: {
                            page.vehicle.rebootVehicle()
                            mainWindow.closeIndicatorDrawer()
                        }
                    }
                    MOXLabel {
                        objectName: "mainStatusRebootDisarmLabel"
                        visible: !!page.vehicle && page.vehicle.armed
                        text: qsTr("Reboot required. Disarm vehicle first.")
                        color: statusPalette.warningText
                    }
                }
            }

            // A newer stable firmware than the vehicle runs.
            RowLayout {
                visible: control._firmwareUpdateOffered
                spacing: ScreenTools.defaultFontPixelWidth

                MOXLabel {
                    objectName: "mainStatusFirmwareUpdateLabel"
                    text: page.vehicle ? qsTr("Firmware update available: %1.%2.%3 → %4")
                                             .arg(page.vehicle.firmwareMajorVersion).arg(page.vehicle.firmwareMinorVersion)
                                             .arg(page.vehicle.firmwarePatchVersion).arg(page.vehicle.newStableFirmwareVersion) : ""
                }
                MOXButton {
                    objectName: "mainStatusFirmwareUpdateAckButton"
                    visible: !!page.vehicle && !page.vehicle.newStableFirmwareVersionAcknowledged
                    text: qsTr("Acknowledge and Hide")
                    onClicked: page.vehicle.acknowledgeNewStableFirmwareVersion()
                }
            }

            RowLayout {
                spacing: ScreenTools.defaultFontPixelWidth

                MOXButton {
                    objectName: "mainStatusChecklistTab"
                    visible: control._checklistEnabled
                    text: qsTr("Pre-Flight Checklist") + " (" + (control._checklistComplete ? qsTr("Passed") : qsTr("In Progress")) + ")"
                    checkable: true
                    checked: page.currentTab === control.tabChecklist
                    onClicked: page.currentTab = control.tabChecklist
                }
                MOXButton {
                    objectName: "mainStatusMessagesTab"
                    text: qsTr("Vehicle Messages")
                    checkable: true
                    checked: page.currentTab === control.tabMessages
                    onClicked: page.currentTab = control.tabMessages
                }
                MOXButton {
                    objectName: "mainStatusOverallStatusTab"
                    text: qsTr("Overall Status")
                    checkable: true
                    checked: page.currentTab === control.tabStatus
                    onClicked: page.currentTab = control.tabStatus
                }
            }

            // Hosts the checklists owned by the indicator while this tab shows.
            Item {
                id: checklistHost
                objectName: "mainStatusChecklistHost"
                visible: control._checklistEnabled && page.currentTab === control.tabChecklist
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 50
                Layout.preferredHeight: visible ? hostColumn.implicitHeight : 0

                Column {
                    id: hostColumn
                    width: parent.width
                    spacing: ScreenTools.defaultFontPixelHeight / 2
                }

                function _adopt(item) {
                    if (item) {
                        item.parent = hostColumn
                        item.width = Qt.binding(() => hostColumn.width)
                    }
                }
                Connections {
                    target: preFlightLoader
                    function onLoaded() { checklistHost._adopt(preFlightLoader.item) }
                }
                Component.onCompleted: {
                    _adopt(preVehicleLoader.item)
                    _adopt(preFlightLoader.item)
                }
                Component.onDestruction: {
                    for (const pair of [[preVehicleLoader.item, preVehicleLoader], [preFlightLoader.item, preFlightLoader]]) {
                        if (pair[0] && pair[0].parent === hostColumn) {
                            pair[0].parent = pair[1]
                        }
                    }
                }
            }

            ColumnLayout {
                visible: page.currentTab === control.tabMessages
                spacing: ScreenTools.defaultFontPixelHeight / 2

                RowLayout {
                    visible: control.messageStore && control.messageStore.messages.length > 0
                    MOXButton {
                        objectName: "vehicleMessagesMarkReadButton"
                        text: qsTr("Mark as Read")
                        visible: control.messageStore && control.messageStore.unreadCount > 0
                        onClicked: control.messageStore.markMessagesRead()
                    }
                    MOXButton {
                        objectName: "vehicleMessagesClearButton"
                        text: qsTr("Clear")
                        onClicked: {
                            control.messageStore.clearMessages()
                            mainWindow.closeIndicatorDrawer()
                        }
                    }
                }

                VehicleMessageList {
                    objectName: "vehicleMessageList"
                    // Room for a message on one or two lines, not a word per line.
                    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 50
                    visible: control.messageStore && control.messageStore.messages.length > 0
                    messageStore: control.messageStore
                }

                MOXLabel {
                    text: qsTr("No new vehicle messages")
                    visible: !control.messageStore || control.messageStore.messages.length === 0
                }
            }

            ColumnLayout {
                objectName: "mainStatusOverallStatus"
                visible: page.currentTab === control.tabStatus
                spacing: ScreenTools.defaultFontPixelHeight / 4

                readonly property bool _parametersReady: !!page.vehicle && !!page.vehicle.parameterManager && page.vehicle.parameterManager.parametersReady
                readonly property bool _haveProblems: !!control._healthReport && control._healthReport.problemsForCurrentMode
                                                      && control._healthReport.problemsForCurrentMode.count > 0

                MOXLabel {
                    visible: !parent._parametersReady
                    text: qsTr("Waiting for parameters...")
                }

                HealthProblemList {
                    visible: parent._parametersReady && parent._haveProblems
                    vehicle: page.vehicle
                }

                MOXLabel {
                    visible: parent._parametersReady && !!control._healthReport && !parent._haveProblems
                    text: qsTr("No status issues")
                }

                GridLayout {
                    visible: parent._parametersReady && !control._healthReport
                    columns: 2
                    columnSpacing: ScreenTools.defaultFontPixelWidth * 2

                    MOXLabel { text: qsTr("Status") }
                    MOXLabel { text: control.statusText }
                    MOXLabel { text: qsTr("Flight mode") }
                    MOXLabel { text: page.vehicle && page.vehicle.flightMode ? page.vehicle.flightMode : qsTr("Unknown") }
                    MOXLabel { text: qsTr("Prearm") }
                    MOXLabel {
                        text: page.vehicle && page.vehicle.prearmError ? page.vehicle.prearmError : qsTr("No status issues")
                        Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 40
                        wrapMode: Text.WordWrap
                    }
                }

                // Each sensor of SYS_STATUS with its state.
                SysStatusSensorList {
                    objectName: "mainStatusSensorList"
                    visible: parent._parametersReady && !control._healthReport
                    sensorInfo: page.vehicle ? page.vehicle.sysStatusSensorInfo : null
                }
            }

            Component.onCompleted: if (control.messageStore && page.currentTab === control.tabMessages) control.messageStore.markMessagesRead()
        }
    }
}
