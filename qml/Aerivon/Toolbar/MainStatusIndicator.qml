import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import MOX
import Aerivon.Controls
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

    Rectangle {
        id: severityBadge
        objectName: "mainStatusSeverityBadge"
        visible: control._severity !== ""
        Layout.alignment: Qt.AlignTop
        implicitWidth: badgeLabel.implicitWidth + ScreenTools.defaultFontPixelWidth
        implicitHeight: badgeLabel.implicitHeight
        radius: height / 2
        color: control._severity === "error" ? statusPalette.errorIndicator : (control._severity === "warning" ? statusPalette.warningIndicator : statusPalette.colorBlue)

        MOXLabel {
            id: badgeLabel
            anchors.centerIn: parent
            font.pointSize: ScreenTools.smallFontPointSize
            font.bold: true
            color: statusPalette.indicatorText
            text: control._severity === "error" ? qsTr("Error") : (control._severity === "warning" ? (control._severityNamesChecklist ? qsTr("Pre-Flight") : qsTr("Warning")) : qsTr("Info"))
        }
    }

    Rectangle {
        objectName: "mainStatusChecklistBadge"
        visible: control._readinessStatus !== 3 && control._anyChecklistWarning && !control._severityNamesChecklist
        Layout.alignment: Qt.AlignTop
        implicitWidth: checklistBadgeLabel.implicitWidth + ScreenTools.defaultFontPixelWidth
        implicitHeight: checklistBadgeLabel.implicitHeight
        radius: height / 2
        color: statusPalette.warningIndicator

        MOXLabel {
            id: checklistBadgeLabel
            anchors.centerIn: parent
            font.pointSize: ScreenTools.smallFontPointSize
            font.bold: true
            color: statusPalette.indicatorText
            text: qsTr("Pre-Flight")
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

    TapHandler {
        onTapped: control.dropMainStatusIndicator(false)
    }

    Component {
        id: offlinePage

        ColumnLayout {
            spacing: ScreenTools.defaultFontPixelHeight / 2

            MOXLabel { text: qsTr("Select Link to Connect"); font.bold: true }

            Repeater {
                id: linkRepeater
                model: Aerivon.linkManager ? Aerivon.linkManager.linkConfigurations : null
                delegate: MOXButton {
                    required property var object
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
                text: qsTr("No Links Configured")
                visible: linkRepeater.count === 0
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

            MOXLabel { text: qsTr("Commands"); font.bold: true }

            RowLayout {
                spacing: ScreenTools.defaultFontPixelWidth

                MOXDelayButton {
                    objectName: "mainStatusArmButton"
                    text: page.vehicle && page.vehicle.armed ? qsTr("Disarm") : qsTr("Arm")
                    visible: page.vehicle && page.vehicle.armed ? !!(page.guided && page.guided.showDisarm) : true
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
                    font.bold: true
                    onClicked: {
                        page.guided.confirmAction(page.guided.actionEmergencyStop)
                        mainWindow.closeIndicatorDrawer()
                    }
                }

                MOXLabel {
                    text: qsTr("Primary Link")
                    visible: primaryLinkCombo.visible
                }

                MOXComboBox {
                    id: primaryLinkCombo
                    readonly property var linkManager: page.vehicle ? page.vehicle.vehicleLinkManager : null
                    visible: linkManager && linkManager.linkNames.length > 1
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
