import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.GPS
import "VehicleText.js" as VehicleText

// The vehicle's GPS: the icon (dimmed without satellites), the satellite count and the HDOP, and
// icons for the receiver's authentication and for interference (jamming, spoofing) while the
// vehicle reports them. A click opens the details; expanded, the page holds the station's own
// GNSS receiver settings.
RowLayout {
    id: control
    objectName: "toolbar_gpsIndicator"

    property var activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _gps: activeVehicle && activeVehicle.gps ? activeVehicle.gps : null
    readonly property var _gps2: activeVehicle && activeVehicle.gps2 ? activeVehicle.gps2 : null
    readonly property bool _vehicleGps: _gps !== null && _gps.telemetryAvailable === true
    readonly property bool showIndicator: true
    readonly property real _count: _gps ? Number(_gps.count.rawValue) : NaN
    readonly property real _hdop: _gps ? Number(_gps.hdop.rawValue) : NaN

    // The authentication state of the group with the more severe report (the second group when
    // the first has none), and the more severe interference of both groups.
    readonly property var _authGroup: {
        const first = _gps && _gps.authenticationReported ? _gps : null
        const second = _gps2 && _gps2.authenticationReported ? _gps2 : null
        if (!first) {
            return second
        }
        if (second && second.authenticationSeverity > first.authenticationSeverity) {
            return second
        }
        return first
    }
    readonly property int authenticationState: _authGroup ? Number(_authGroup.authenticationState.rawValue) : 0
    readonly property bool _bothReportResilience: _reportsResilience(_gps) && _reportsResilience(_gps2)
    function _reportsResilience(gps) {
        return !!gps && (gps.jammingReported || gps.spoofingReported || gps.authenticationReported)
    }
    readonly property int interferenceState: Math.max(_gps ? _gps.interferenceState : 0, _gps2 ? _gps2.interferenceState : 0)

    spacing: ScreenTools.defaultFontPixelWidth / 2

    MOXPalette { id: gpsPalette }

    MOXColoredImage {
        Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 1.8
        Layout.preferredWidth: Layout.preferredHeight
        source: "/qmlimages/GPS.svg"
        color: gpsPalette.textPrimary
        opacity: control._count > 0 ? 1 : 0.5
        sourceSize.height: height
        fillMode: Image.PreserveAspectFit
    }

    ColumnLayout {
        spacing: 0
        visible: control._gps !== null && isFinite(control._hdop)
        MOXLabel {
            objectName: "gpsIndicator_count"
            text: VehicleText.formatValue(control._count, 0, 0, 255)
        }
        MOXLabel {
            objectName: "gpsIndicator_hdop"
            text: VehicleText.formatValue(control._hdop, 1, 0)
        }
    }

    ColumnLayout {
        spacing: 0
        visible: authIcon.visible || interferenceIcon.visible

        // GPS_AUTHENTICATION_STATE: 1 initializing, 2 error, 3 ok, 4 disabled.
        MOXColoredImage {
            id: authIcon
            objectName: "gpsIndicator_authentication"
            visible: control.authenticationState > 0
            Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 0.9
            Layout.preferredWidth: Layout.preferredHeight
            source: "/qmlimages/GPSAuthentication.svg"
            color: control.authenticationState === 1 ? gpsPalette.colorYellow
                   : (control.authenticationState === 2 ? gpsPalette.colorRed
                   : (control.authenticationState === 3 ? gpsPalette.colorGreen : gpsPalette.colorGrey))
            sourceSize.height: height
        }
        // GPS jamming and spoofing states: 1 not detected, 2 mitigated, 3 detected.
        MOXColoredImage {
            id: interferenceIcon
            objectName: "gpsIndicator_interference"
            visible: control.interferenceState > 0
            Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 0.9
            Layout.preferredWidth: Layout.preferredHeight
            source: "/qmlimages/GPSInterference.svg"
            color: control.interferenceState === 1 ? gpsPalette.colorGreen
                   : (control.interferenceState === 2 ? gpsPalette.colorOrange : gpsPalette.colorRed)
            sourceSize.height: height
        }
    }

    // Takes the press for itself, so the map under the toolbar never sees the tap.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: mainWindow.showIndicatorDrawer(gpsPage, control)
    }

    Component {
        id: gpsPage

        ToolIndicatorPage {
            id: page
            objectName: "gpsIndicatorPage"
            showExpand: true
            contentComponent: gpsContent
            expandedComponent: gpsExpanded
            // Beside each other when both fit the window, else the settings replace the status.
            readonly property real _statusWidth: ScreenTools.defaultFontPixelWidth * 36
            readonly property real _available: (mainWindow ? mainWindow.width : 0) - ScreenTools.defaultFontPixelHeight * 4
            readonly property bool _sideBySide: _statusWidth + ScreenTools.defaultFontPixelWidth * 30 <= _available
            pageProperties: ({ statusWidth: _statusWidth,
                               settingsWidth: Math.max(ScreenTools.defaultFontPixelWidth * 30,
                                                       Math.min(ScreenTools.defaultFontPixelWidth * 56, _available - _statusWidth - spacing)) })
            states: State {
                when: page.expanded && !page._sideBySide
                PropertyChanges { target: page; contentComponent: null }
            }
        }
    }

    Component {
        id: gpsContent

        Item {
            property var pageProperties: ({})
            implicitWidth: Math.max(pageProperties.statusWidth ? pageProperties.statusWidth : 0, statusColumn.implicitWidth)
            implicitHeight: statusColumn.implicitHeight

            ColumnLayout {
                id: statusColumn
                objectName: "gpsStatusColumn"
                width: parent.width
                spacing: ScreenTools.defaultFontPixelHeight / 2

                MOXGroupBox {
                    objectName: "gpsVehicleStatus"
                    Layout.fillWidth: true
                    visible: control._vehicleGps
                    heading: qsTr("Vehicle GPS Status")

                    GridLayout {
                        columns: 2
                        columnSpacing: ScreenTools.defaultFontPixelWidth * 2
                        rowSpacing: 0
                        readonly property var gps: control._gps

                        MOXLayoutRepeater {
                            model: parent.gps ? [
                                { fact: parent.gps.count, decimals: 0, allowNegative: false, text: "" },
                                { fact: parent.gps.lock, decimals: 0, allowNegative: false, text: parent.gps.lock.enumStringValue },
                                { fact: parent.gps.hdop, decimals: 1, allowNegative: false, text: "" },
                                { fact: parent.gps.vdop, decimals: 1, allowNegative: false, text: "" },
                                { fact: parent.gps.horizontalAccuracy, decimals: 2, allowNegative: false, text: "" },
                                { fact: parent.gps.verticalAccuracy, decimals: 2, allowNegative: false, text: "" },
                                { fact: parent.gps.rtkBaseline, decimals: 2, allowNegative: true, text: "" },
                                { fact: parent.gps.rtkRate, decimals: 1, allowNegative: true, text: "" },
                                { fact: parent.gps.rtkSatellites, decimals: 0, allowNegative: false, text: "" },
                                { fact: parent.gps.courseOverGround, decimals: 1, allowNegative: true, text: "" }
                            ] : []

                            delegate: RowLayout {
                                required property var modelData
                                readonly property real value: Number(modelData.fact.rawValue)
                                Layout.columnSpan: 2
                                visible: isFinite(value) && (modelData.allowNegative || value >= 0)
                                MOXLabel {
                                    Layout.fillWidth: true
                                    text: modelData.fact.shortDescription !== "" ? modelData.fact.shortDescription : modelData.fact.name
                                }
                                MOXLabel {
                                    text: modelData.text !== "" ? modelData.text
                                                                : Number(parent.value).toFixed(modelData.decimals) + (modelData.fact.units ? " " + modelData.fact.units : "")
                                }
                            }
                        }

                        MOXLabel { text: qsTr("GPS Error"); visible: !!parent.gps && parent.gps.systemErrorText !== "" }
                        MOXLabel {
                            text: parent.gps ? parent.gps.systemErrorText : ""
                            visible: text !== ""
                            color: gpsPalette.colorRed
                        }
                    }
                }

                MOXLayoutRepeater {
                    model: {
                        const groups = []
                        for (const gps of [control._gps, control._gps2]) {
                            if (control._reportsResilience(gps)) {
                                groups.push(gps)
                            }
                        }
                        return groups
                    }
                    delegate: MOXGroupBox {
                        required property var modelData
                        required property int index
                        readonly property var gps: modelData
                        objectName: "gpsResilience_" + index
                        Layout.fillWidth: true
                        heading: control._bothReportResilience ? (gps === control._gps ? qsTr("GPS 1 Resilience") : qsTr("GPS 2 Resilience"))
                                                               : qsTr("GPS Resilience Status")
                        GridLayout {
                            columns: 2
                            columnSpacing: ScreenTools.defaultFontPixelWidth * 2
                            rowSpacing: 0
                            MOXLabel { text: qsTr("Jamming"); visible: gps.jammingReported }
                            MOXLabel { text: gps.jammingState.enumStringValue; visible: gps.jammingReported }
                            MOXLabel { text: qsTr("Spoofing"); visible: gps.spoofingReported }
                            MOXLabel { text: gps.spoofingState.enumStringValue; visible: gps.spoofingReported }
                            MOXLabel { text: qsTr("Authentication"); visible: gps.authenticationReported }
                            MOXLabel { text: gps.authenticationState.enumStringValue; visible: gps.authenticationReported }
                        }
                    }
                }

                // The station's own receiver while one is connected or being reconnected; while
                // none is, only when the vehicle has no GPS of its own, saying where to set one up.
                GPSReceiverStatus {
                    objectName: "gpsReceiverStatus"
                    Layout.fillWidth: true
                    showWhenDisconnected: !control._vehicleGps
                    disconnectedText: qsTr("No GNSS receiver connected. Expand for settings.")
                }
                // The correction stream the vehicles receive, while a source is configured.
                CorrectionsStatus {
                    objectName: "gpsCorrectionsStatus"
                    Layout.fillWidth: true
                    showWhenInactive: false
                }
                // The NTRIP client, once a caster is set.
                NTRIPConnectionStatus {
                    objectName: "gpsNtripStatus"
                    Layout.fillWidth: true
                    heading: qsTr("NTRIP")
                    visible: Aerivon.settingsManager.ntripSettings.userVisible
                             && String(Aerivon.settingsManager.ntripSettings.ntripServerHostAddress.rawValue) !== ""
                }
                // Where the station itself is taken to be.
                GcsPositionStatus {
                    objectName: "gpsGcsPosition"
                    Layout.fillWidth: true
                    sourceEditable: false
                    showCoordinates: false
                }
            }
        }
    }

    // The station's GNSS receiver settings (the same panel as the settings page).
    Component {
        id: gpsExpanded

        Item {
            property var pageProperties: ({})
            implicitWidth: pageProperties.settingsWidth ? pageProperties.settingsWidth : settingsColumn.implicitWidth
            implicitHeight: settingsColumn.implicitHeight

            ColumnLayout {
                id: settingsColumn
                objectName: "gpsReceiverSettings"
                width: parent.width
                spacing: ScreenTools.defaultFontPixelHeight / 2

                MOXLabel { text: qsTr("GNSS Receiver"); font.bold: true }
                Loader {
                    id: receiverSettingsLoader
                    Layout.fillWidth: true
                    readonly property string _source: "qrc:/qml/Aerivon/GPS/GPSReceiverSettings.qml"
                    readonly property bool _available: MOXFileDialogController.fileExists(":" + _source.replace(/^qrc:/, ""))
                    active: _available
                    source: _available ? _source : ""
                }
                MOXLabel {
                    Layout.fillWidth: true
                    visible: !receiverSettingsLoader.active
                    wrapMode: Text.WordWrap
                    font.pointSize: ScreenTools.smallFontPointSize
                    text: qsTr("GNSS receiver settings: no receiver support in this build.")
                }
                MOXButton {
                    text: qsTr("All GNSS Settings")
                    onClicked: {
                        if (mainWindow.allowViewSwitch()) {
                            mainWindow.closeIndicatorDrawer()
                            mainWindow.showSettingsTool("GNSS Receiver")
                        }
                    }
                }
            }
        }
    }
}
