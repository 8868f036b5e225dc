import QtQuick
import QtQuick.Controls
import MOX

// One pre-flight check: a manual confirmation (when `manualText` is set) and a telemetry check
// that the checklist drives through `telemetryFailure`. It passes when both parts pass. A
// telemetry failure blocks it unless the user may override it; a new failure cancels an override.
Button {
    id: control

    property string name
    property string manualText: ""
    property string telemetryTextFailure
    property bool telemetryFailure: false
    property bool allowTelemetryFailureOverride: false

    readonly property int statePending: 0
    readonly property int stateFailed: 1
    readonly property int statePassed: 2

    property int _manualState: manualText === "" ? statePassed : statePending
    property int _telemetryState: statePassed

    readonly property bool passed: _manualState === statePassed && _telemetryState === statePassed
    readonly property bool failed: _manualState === stateFailed || _telemetryState === stateFailed
    readonly property color stateColor: passed ? checkPalette.successText
        : (_telemetryState === stateFailed ? checkPalette.errorText
        : ((_telemetryState === statePending || _manualState === statePending) ? checkPalette.warningText : checkPalette.errorText))
    readonly property string stateText: "<b>" + name + "</b>: " + (_telemetryState !== statePassed ? telemetryTextFailure : (manualText !== "" ? manualText : qsTr("Passed")))

    MOXPalette { id: checkPalette; colorGroupEnabled: control.enabled }

    width: parent ? parent.width : implicitWidth
    topPadding: ScreenTools.defaultFontPixelHeight / 2
    bottomPadding: topPadding
    rightPadding: ScreenTools.defaultFontPixelWidth
    leftPadding: ScreenTools.defaultFontPixelWidth * 6
    hoverEnabled: !ScreenTools.isMobile

    function _updateTelemetryState() {
        _telemetryState = telemetryFailure ? (allowTelemetryFailureOverride ? statePending : stateFailed) : statePassed
    }

    function reset() {
        _manualState = manualText === "" ? statePassed : statePending
        _updateTelemetryState()
    }

    function _notifyParent() {
        if (parent && typeof parent.buttonPassedChanged === "function") {
            parent.buttonPassedChanged()
        }
    }

    onTelemetryFailureChanged: _updateTelemetryState()
    onAllowTelemetryFailureOverrideChanged: _updateTelemetryState()
    onPassedChanged: _notifyParent()
    onParentChanged: _notifyParent()
    Component.onCompleted: _updateTelemetryState()

    onClicked: {
        if (_telemetryState === stateFailed) {
            return
        }
        if (telemetryFailure && allowTelemetryFailureOverride && _telemetryState !== statePassed) {
            _telemetryState = statePassed
            return
        }
        if (manualText !== "") {
            _manualState = _manualState === statePassed ? statePending : statePassed
        }
    }

    background: Rectangle {
        color: checkPalette.windowCard
        border.color: checkPalette.borderSubtle
        border.width: 1
        radius: ScreenTools.defaultBorderRadius

        Rectangle {
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: ScreenTools.defaultFontPixelWidth * 4
            color: control.stateColor
            radius: parent.radius

            MOXColoredImage {
                anchors.centerIn: parent
                readonly property real _size: Math.min(parent.width, parent.height) * 0.6
                width: _size
                height: _size
                visible: control.passed
                source: "/qmlimages/checkbox-check.svg"
                color: checkPalette.indicatorText
            }
        }
    }

    contentItem: MOXLabel {
        objectName: "preFlightCheckText"
        text: control.stateText
        textFormat: Text.RichText
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: control.stateColor
    }
}
