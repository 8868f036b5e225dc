import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The logs stored on the vehicle: a table of the listed logs with a check box each, and a column
// of actions (refresh, select, download, sort, erase, cancel) on the right.
AnalyzePage {
    id: onboardLogPage

    objectName: "onboardLogPage"
    pageComponent: pageComponent
    pageDescription: qsTr("Onboard Logs allows you to download binary log files from your vehicle. Click Refresh to get list of available logs.")
    allowPopout: false

    readonly property var controller: OnboardLogController
    readonly property var activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property bool vehicleArmed: activeVehicle ? activeVehicle.armed : false
    readonly property bool actionsAllowed: !vehicleArmed && !controller.requestingList && !controller.downloadingLogs
    readonly property int logCount: controller.model.count
    readonly property var _appSettings: Aerivon.settingsManager ? Aerivon.settingsManager.appSettings : null

    MOXPalette { id: logPalette }

    // The date column: empty until the entry's details arrived, "Date Unknown" for a time that is
    // not known or before 2010.
    function dateText(entry) {
        if (!entry || !entry.received) {
            return ""
        }
        const year = entry.time.getUTCFullYear()
        if (isNaN(year) || year < 2010) {
            return qsTr("Date Unknown")
        }
        return entry.time.toLocaleString(Qt.locale(), Locale.ShortFormat)
    }

    function _setNavigationBlocked(blocked) {
        if (typeof globals !== "undefined" && globals) {
            globals.navigationBlockedReason = blocked ? qsTr("Wait for the log download to complete or cancel it first") : ""
        }
    }

    Connections {
        target: OnboardLogController
        function onDownloadingLogsChanged() { onboardLogPage._setNavigationBlocked(OnboardLogController.downloadingLogs) }
    }

    Component.onCompleted: _setNavigationBlocked(controller.downloadingLogs)
    Component.onDestruction: _setNavigationBlocked(false)

    Component {
        id: pageComponent

        RowLayout {
            id: body
            objectName: "onboardLogs_body"
            width: onboardLogPage.availableWidth
            height: onboardLogPage.availableHeight
            spacing: ScreenTools.defaultFontPixelWidth

            readonly property real _idWidth: ScreenTools.defaultFontPixelWidth * 6
            readonly property real _dateWidth: ScreenTools.defaultFontPixelWidth * 24
            readonly property real _sizeWidth: ScreenTools.defaultFontPixelWidth * 12
            readonly property real _checkWidth: ScreenTools.defaultFontPixelWidth * 4

            Component.onCompleted: {
                if (!onboardLogPage.vehicleArmed) {
                    OnboardLogController.refresh()
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: ScreenTools.defaultFontPixelHeight / 4

                RowLayout {
                    id: headerRow
                    spacing: ScreenTools.defaultFontPixelWidth
                    Item { Layout.preferredWidth: body._checkWidth; Layout.preferredHeight: 1 }
                    MOXLabel { text: qsTr("Id"); font.bold: true; Layout.preferredWidth: body._idWidth }
                    MOXLabel { text: qsTr("Date"); font.bold: true; Layout.preferredWidth: body._dateWidth }
                    MOXLabel { text: qsTr("Size"); font.bold: true; Layout.preferredWidth: body._sizeWidth }
                    MOXLabel { text: qsTr("Status"); font.bold: true; Layout.fillWidth: true }
                }

                // Which way the list came: over FTP the dates come from the file listing (none
                // when the vehicle lists without times), over the log messages from the vehicle.
                MOXLabel {
                    objectName: "onboardLogs_transport"
                    visible: !OnboardLogController.requestingList && onboardLogPage.logCount > 0
                    text: OnboardLogController.transport === "ftp" ? qsTr("Listed over MAVLink FTP.")
                                                                   : qsTr("Listed over the MAVLink log messages.")
                    font.pointSize: ScreenTools.smallFontPointSize
                    wrapMode: Text.WordWrap
                    Layout.fillWidth: true
                }

                MOXLabel {
                    objectName: "onboardLogs_noAnswer"
                    visible: OnboardLogController.vehicleNotAnswering
                    text: qsTr("The vehicle did not answer the request for its log list.")
                    color: logPalette.warningText
                    wrapMode: Text.WordWrap
                    Layout.fillWidth: true
                }

                MOXListView {
                    id: logList
                    objectName: "onboardLogs_list"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    model: OnboardLogController.model

                    delegate: RowLayout {
                        id: row
                        required property var object
                        required property int index
                        objectName: "onboardLogs_row_" + index
                        spacing: ScreenTools.defaultFontPixelWidth

                        MOXCheckBox {
                            id: rowCheck
                            objectName: "onboardLogs_check_" + row.index
                            checked: row.object ? row.object.selected : false
                            Layout.preferredWidth: body._checkWidth
                            onClicked: {
                                if (row.object) {
                                    row.object.selected = rowCheck.checked
                                }
                                // The click replaced the binding; the entry stays the source.
                                rowCheck.checked = Qt.binding(function() { return row.object ? row.object.selected : false })
                            }
                        }
                        MOXLabel {
                            objectName: "onboardLogs_id_" + row.index
                            text: row.object ? row.object.id : ""
                            Layout.preferredWidth: body._idWidth
                        }
                        MOXLabel {
                            objectName: "onboardLogs_date_" + row.index
                            text: onboardLogPage.dateText(row.object)
                            Layout.preferredWidth: body._dateWidth
                        }
                        MOXLabel {
                            objectName: "onboardLogs_size_" + row.index
                            text: row.object ? row.object.sizeStr : ""
                            Layout.preferredWidth: body._sizeWidth
                        }
                        MOXLabel {
                            objectName: "onboardLogs_status_" + row.index
                            text: row.object ? row.object.status : ""
                            textFormat: Text.PlainText
                        }
                    }
                }
            }

            ColumnLayout {
                id: buttonColumn
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 22
                spacing: ScreenTools.defaultFontPixelHeight / 2

                MOXLabel {
                    objectName: "onboardLogs_armedWarning"
                    text: qsTr("Disabled while the vehicle is armed")
                    color: logPalette.warningText
                    visible: onboardLogPage.vehicleArmed
                    wrapMode: Text.WordWrap
                    Layout.fillWidth: true
                }

                MOXButton {
                    objectName: "onboardLogs_refresh"
                    text: qsTr("Refresh")
                    enabled: onboardLogPage.actionsAllowed
                    Layout.fillWidth: true
                    onClicked: {
                        const vehicle = onboardLogPage.activeVehicle
                        if (!vehicle || vehicle.isOfflineEditingVehicle) {
                            Aerivon.showMessageDialog(onboardLogPage, qsTr("Onboard Log Refresh"),
                                                      qsTr("You must be connected to a vehicle in order to download onboard logs."))
                            return
                        }
                        OnboardLogController.refresh()
                    }
                }

                MOXButton {
                    objectName: "onboardLogs_selectAll"
                    text: OnboardLogController.allLogsSelected ? qsTr("Deselect All") : qsTr("Select All")
                    enabled: onboardLogPage.actionsAllowed && onboardLogPage.logCount > 0
                    Layout.fillWidth: true
                    onClicked: OnboardLogController.selectAll(!OnboardLogController.allLogsSelected)
                }

                MOXButton {
                    objectName: "onboardLogs_download"
                    text: qsTr("Download")
                    enabled: onboardLogPage.actionsAllowed && OnboardLogController.selectedCount > 0
                    Layout.fillWidth: true
                    onClicked: {
                        if (ScreenTools.isMobile) {
                            OnboardLogController.download()
                            return
                        }
                        folderDialog.folder = onboardLogPage._appSettings ? onboardLogPage._appSettings.logSavePath : ""
                        folderDialog.openForLoad()
                    }
                }

                MOXButton {
                    objectName: "onboardLogs_sort"
                    text: OnboardLogController.sortAscending ? qsTr("Sort Descending") : qsTr("Sort Ascending")
                    enabled: onboardLogPage.actionsAllowed && onboardLogPage.logCount > 1
                    Layout.fillWidth: true
                    onClicked: OnboardLogController.toggleSortByDate()
                }

                MOXButton {
                    objectName: "onboardLogs_eraseSelected"
                    text: qsTr("Erase Selected")
                    visible: OnboardLogController.transport === "ftp"
                    enabled: onboardLogPage.actionsAllowed && OnboardLogController.selectedCount > 0
                    Layout.fillWidth: true
                    onClicked: Aerivon.showMessageDialog(onboardLogPage, qsTr("Delete Selected Onboard Log Files"),
                                                         qsTr("The selected onboard log files will be erased permanently. Is this really what you want?"),
                                                         Dialog.Yes | Dialog.No, function() { OnboardLogController.eraseSelected() })
                }

                MOXButton {
                    objectName: "onboardLogs_eraseAll"
                    text: qsTr("Erase All")
                    enabled: onboardLogPage.actionsAllowed && onboardLogPage.logCount > 0
                    Layout.fillWidth: true
                    onClicked: Aerivon.showMessageDialog(onboardLogPage, qsTr("Delete All Onboard Log Files"),
                                                         qsTr("All onboard log files will be erased permanently. Is this really what you want?"),
                                                         Dialog.Yes | Dialog.No, function() { OnboardLogController.eraseAll() })
                }

                MOXButton {
                    objectName: "onboardLogs_cancel"
                    text: qsTr("Cancel")
                    enabled: OnboardLogController.requestingList || OnboardLogController.downloadingLogs
                    Layout.fillWidth: true
                    onClicked: OnboardLogController.cancel()
                }

                MOXFileDialog {
                    id: folderDialog
                    title: qsTr("Select save directory")
                    selectFolder: true
                    onAcceptedForLoad: (file) => {
                        OnboardLogController.download(file)
                        folderDialog.close()
                    }
                }
            }
        }
    }
}
