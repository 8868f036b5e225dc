import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// Which ground station is in control of the vehicle (MAVLink operator control): three stacked
// icons, green while this station is in control or takeover is allowed, and the id of the
// station in control. The page requests control or changes the takeover condition; another
// station's request opens a page that lets the operator allow the takeover.
Item {
    id: control
    objectName: "toolbar_gcsControlIndicator"

    property var activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property bool showIndicator: !!activeVehicle && activeVehicle.firstControlStatusReceived === true
    readonly property var _flyViewSettings: Aerivon.settingsManager ? Aerivon.settingsManager.flyViewSettings : null
    readonly property var _mavlinkSettings: Aerivon.settingsManager ? Aerivon.settingsManager.mavlinkSettings : null
    readonly property int gcsSystemId: _mavlinkSettings ? Number(_mavlinkSettings.gcsMavlinkSystemID.rawValue) : 255
    readonly property int sysIdInControl: activeVehicle ? activeVehicle.gcsMain : 0
    readonly property bool gcsInControl: showIndicator && sysIdInControl === gcsSystemId
    readonly property bool takeoverAllowed: !!activeVehicle && activeVehicle.gcsControlStatusFlags_TakeoverAllowed === true
    // The other station's request the request page shows.
    property int requestingSystemId: 0
    property int requestTimeoutSecs: 10

    implicitWidth: iconColumn.implicitWidth
    implicitHeight: iconColumn.implicitHeight

    MOXPalette { id: controlPalette }

    Rectangle {
        id: blink
        anchors.fill: parent
        anchors.margins: -ScreenTools.defaultFontPixelWidth / 2
        radius: ScreenTools.defaultBorderRadius
        color: controlPalette.textPrimary
        opacity: 0
        SequentialAnimation {
            id: blinkAnimation
            NumberAnimation { target: blink; property: "opacity"; to: 0.4; duration: 150 }
            NumberAnimation { target: blink; property: "opacity"; to: 0.5; duration: 100 }
            NumberAnimation { target: blink; property: "opacity"; to: 0; duration: 150 }
        }
    }

    Column {
        id: iconColumn
        anchors.centerIn: parent
        spacing: 0

        MOXColoredImage {
            anchors.horizontalCenter: parent.horizontalCenter
            width: ScreenTools.defaultFontPixelHeight * 1.6
            height: width / 3
            source: "/gcscontrolIndicator/gcscontrol_line.svg"
            color: control.gcsInControl ? controlPalette.colorGreen : controlPalette.textPrimary
            sourceSize.height: height
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: ScreenTools.defaultFontPixelWidth / 2
            MOXColoredImage {
                width: ScreenTools.defaultFontPixelHeight
                height: width
                source: "/gcscontrolIndicator/gcscontrol_device.svg"
                color: control.gcsInControl || control.takeoverAllowed ? controlPalette.colorGreen : controlPalette.textPrimary
                sourceSize.height: height
            }
            MOXColoredImage {
                width: ScreenTools.defaultFontPixelHeight
                height: width
                source: "/gcscontrolIndicator/gcscontrol_gcs.svg"
                color: control.gcsInControl ? controlPalette.colorGreen : controlPalette.textPrimary
                sourceSize.height: height
            }
            MOXLabel {
                objectName: "gcsControlIndicator_sysId"
                anchors.verticalCenter: parent.verticalCenter
                text: control.sysIdInControl
                color: control.gcsInControl ? controlPalette.colorGreen : controlPalette.textPrimary
                font.pointSize: ScreenTools.smallFontPointSize
            }
        }
    }

    Connections {
        target: control.activeVehicle
        ignoreUnknownSignals: true
        function onGcsControlStatusChanged() { blinkAnimation.restart() }
        function onRequestOperatorControlReceived(sysIdRequestingControl, allowTakeover, requestTimeoutSecs) {
            if (!control.showIndicator) {
                return
            }
            const defaultTimeout = control._flyViewSettings ? Number(control._flyViewSettings.requestControlTimeout.rawValue) : 10
            control.requestingSystemId = sysIdRequestingControl
            control.requestTimeoutSecs = requestTimeoutSecs > 0 ? requestTimeoutSecs : defaultTimeout
            mainWindow.closeIndicatorDrawer()
            mainWindow.showIndicatorDrawer(requestPage, control)
        }
    }

    // Takes the press for itself, so the map under the toolbar never sees the tap.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: mainWindow.showIndicatorDrawer(controlPage, control)
    }

    // Another station asks for control.
    Component {
        id: requestPage

        ColumnLayout {
            id: request
            objectName: "gcsControlRequestPage"
            spacing: ScreenTools.defaultFontPixelHeight / 2

            TimedProgressTracker {
                id: requestTracker
                timeoutSeconds: control.requestTimeoutSecs
                onTimeout: mainWindow.closeIndicatorDrawer()
            }
            Component.onCompleted: requestTracker.start()

            MOXLabel { text: qsTr("GCS ") + control.requestingSystemId + qsTr(" is requesting control"); font.bold: true }
            RowLayout {
                spacing: ScreenTools.defaultFontPixelWidth
                MOXButton {
                    objectName: "gcsControlAllowTakeoverButton"
                    text: qsTr("Allow <br> takeover")
                    onClicked: {
                        control.activeVehicle.requestOperatorControl(true)
                        control.activeVehicle.startTimerRevertAllowTakeover()
                        mainWindow.closeIndicatorDrawer()
                        mainWindow.showIndicatorDrawer(revertPage, control)
                    }
                }
                MOXLabel { text: qsTr("Ignoring automatically in ") + requestTracker.progressLabel + qsTr(" seconds") }
                MOXButton {
                    objectName: "gcsControlIgnoreButton"
                    text: qsTr("Ignore")
                    onClicked: mainWindow.closeIndicatorDrawer()
                }
            }
            ProgressBar {
                Layout.fillWidth: true
                value: requestTracker.progress
            }
        }
    }

    // Takeover allowed: it goes back to not allowed unless the other station takes control.
    Component {
        id: revertPage

        ColumnLayout {
            objectName: "gcsControlRevertPage"
            spacing: ScreenTools.defaultFontPixelHeight / 2

            TimedProgressTracker {
                id: revertTracker
                timeoutSeconds: control.activeVehicle ? control.activeVehicle.operatorControlTakeoverTimeoutMsecs / 1000 : 10
                onTimeout: mainWindow.closeIndicatorDrawer()
            }
            Component.onCompleted: revertTracker.start()
            Connections {
                target: control
                function onGcsInControlChanged() { if (!control.gcsInControl) mainWindow.closeIndicatorDrawer() }
            }

            RowLayout {
                spacing: ScreenTools.defaultFontPixelWidth
                MOXLabel {
                    text: qsTr("Reverting back to takeover not allowed if GCS ") + control.requestingSystemId
                          + qsTr(" doesn't take control in ") + revertTracker.progressLabel + qsTr(" seconds ...")
                }
                MOXButton {
                    text: qsTr("Ignore")
                    onClicked: mainWindow.closeIndicatorDrawer()
                }
            }
        }
    }

    Component {
        id: controlPage

        GridLayout {
            id: page
            objectName: "gcsControlPage"
            columns: 2
            columnSpacing: ScreenTools.defaultFontPixelWidth * 2
            rowSpacing: ScreenTools.defaultFontPixelHeight / 4

            readonly property var vehicle: control.activeVehicle
            readonly property var allowTakeoverFact: control._flyViewSettings ? control._flyViewSettings.requestControlAllowTakeover : null
            readonly property var timeoutFact: control._flyViewSettings ? control._flyViewSettings.requestControlTimeout : null
            readonly property bool requestRunning: countdown.running

            TimedProgressTracker {
                id: countdown
            }
            // An earlier request that still runs keeps counting down.
            Component.onCompleted: {
                const remaining = vehicle ? vehicle.requestOperatorControlRemainingMsecs : -1
                if (remaining > 0) {
                    countdown.timeoutSeconds = remaining / 1000
                    countdown.start()
                }
            }
            Connections {
                target: control
                function onTakeoverAllowedChanged() { if (control.takeoverAllowed) countdown.stop() }
            }

            MOXLabel { text: qsTr("System in control: ") }
            MOXLabel {
                objectName: "gcsControlPage_inControl"
                text: control.gcsInControl ? qsTr("This GCS") + " (" + control.sysIdInControl + ")" : String(control.sysIdInControl)
                color: control.gcsInControl ? controlPalette.colorGreen : controlPalette.textPrimary
            }
            MOXLabel {
                Layout.columnSpan: 2
                text: control.takeoverAllowed ? qsTr("Takeover allowed") : qsTr("Takeover NOT allowed")
                color: control.takeoverAllowed ? controlPalette.colorGreen : controlPalette.textPrimary
            }
            MOXLabel {
                Layout.columnSpan: 2
                font.bold: true
                text: control.gcsInControl ? qsTr("Change takeover condition:") : qsTr("Send Control Request:")
            }
            MOXLabel {
                Layout.columnSpan: 2
                visible: countdown.running
                text: qsTr("Request sent: ") + countdown.progressLabel
            }
            FactCheckBoxSlider {
                objectName: "gcsControlPage_allowTakeover"
                Layout.columnSpan: 2
                text: qsTr("Allow takeover")
                fact: page.allowTakeoverFact
                enabled: control.takeoverAllowed || control.gcsInControl
            }
            MOXLabel {
                text: qsTr("Request Timeout (sec):")
                visible: !control.gcsInControl && !control.takeoverAllowed
            }
            FactTextField {
                fact: page.timeoutFact
                visible: !control.gcsInControl && !control.takeoverAllowed
            }
            MOXButton {
                objectName: "gcsControlPage_requestButton"
                Layout.columnSpan: 2
                visible: !control.gcsInControl
                text: control.takeoverAllowed ? qsTr("Adquire Control") : qsTr("Send Request")
                enabled: control.takeoverAllowed || !page.requestRunning
                onClicked: {
                    const allow = page.allowTakeoverFact ? page.allowTakeoverFact.rawValue === true : false
                    const timeout = control.takeoverAllowed ? 0 : Math.min(60, Math.max(3, page.timeoutFact ? Number(page.timeoutFact.rawValue) : 10))
                    page.vehicle.requestOperatorControl(allow, timeout)
                    if (timeout > 0) {
                        countdown.timeoutSeconds = timeout
                        countdown.start()
                    }
                }
            }
            MOXButton {
                objectName: "gcsControlPage_changeButton"
                Layout.columnSpan: 2
                visible: control.gcsInControl
                text: qsTr("Change")
                enabled: !!page.allowTakeoverFact && control.takeoverAllowed !== (page.allowTakeoverFact.rawValue === true)
                onClicked: page.vehicle.requestOperatorControl(page.allowTakeoverFact.rawValue === true)
            }
            MOXLabel {
                Layout.columnSpan: 2
                font.pointSize: ScreenTools.smallFontPointSize
                text: qsTr("This GCS Mavlink System ID: ") + control.gcsSystemId
            }
        }
    }
}
