import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// One mission item in the Mission tab's list: a badge ("H" for the mission start, the sequence
// number, or "?" while incomplete), the command, the altitude with its frame, and hold time and
// acceptance radius where the item has them. A click makes it current.
Rectangle {
    id: root

    required property var missionItem
    required property int index

    signal activated()

    readonly property bool _ready: missionItem.readyForSaveState === 0
    readonly property bool _simple: missionItem.isSimpleItem
    readonly property bool _showAltitude: _ready && _simple && missionItem.specifiesAltitude === true
    readonly property var _units: Aerivon.unitsConversion

    function _detailText() {
        if (!_ready || !_simple) {
            return ""
        }
        var parts = []
        var hold = missionItem.waypointHoldTime
        if (hold && !isNaN(hold.rawValue) && hold.rawValue >= 0) {
            parts.push(qsTr("Hold %1 %2").arg(hold.valueString).arg(hold.units))
        }
        var radius = missionItem.waypointAcceptanceRadius
        if (radius && !isNaN(radius.rawValue) && radius.rawValue >= 0) {
            parts.push(qsTr("Acceptance radius %1 %2").arg(radius.valueString).arg(radius.units))
        }
        return parts.join("  ")
    }

    implicitHeight: rowColumn.implicitHeight + ScreenTools.defaultFontPixelHeight / 2
    radius: ScreenTools.defaultBorderRadius
    color: missionItem.isCurrentItem ? Qt.rgba(0.95, 0.55, 0.15, 0.15) : "transparent"
    border.color: missionItem.isCurrentItem ? "#e0882b" : "transparent"

    MouseArea {
        anchors.fill: parent
        onClicked: root.activated()
    }

    ColumnLayout {
        id: rowColumn
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: ScreenTools.defaultFontPixelWidth / 2
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: ScreenTools.defaultFontPixelWidth
            Rectangle {
                Layout.preferredWidth: Math.max(ScreenTools.defaultFontPixelHeight * 1.4, badgeLabel.implicitWidth + ScreenTools.defaultFontPixelWidth)
                Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 1.4
                radius: height / 2
                color: !root._ready ? "#d9534f" : root.index === 0 ? "#2e7d32" : "#e0882b"
                MOXLabel {
                    id: badgeLabel
                    objectName: "missionItemRow_badge"
                    anchors.centerIn: parent
                    color: "white"
                    font.bold: true
                    text: root.index === 0 ? "H" : root._ready ? root.missionItem.sequenceNumber : "?"
                }
            }
            MOXLabel {
                objectName: "missionItemRow_command"
                Layout.fillWidth: true
                elide: Text.ElideRight
                text: root.missionItem.commandName
            }
            MOXLabel {
                objectName: "missionItemRow_status"
                visible: text !== ""
                color: root._ready ? Aerivon.globalPalette.textPrimary : "#d9534f"
                text: !root._ready ? qsTr("Incomplete")
                      : root._showAltitude ? root.missionItem.altitude.valueString + " " + root.missionItem.altitude.units + " "
                                             + Aerivon.altitudeFrameExtraUnits(root.missionItem.altitudeFrame)
                      : ""
                // The shared tool tip: a long list makes many rows at once, and a tool tip
                // of their own is a popup per row.
                MouseArea {
                    id: frameHover
                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.NoButton
                    ToolTip.visible: containsMouse && root._showAltitude
                    ToolTip.text: containsMouse && root._showAltitude ? Aerivon.altitudeFrameShortDescription(root.missionItem.altitudeFrame) : ""
                }
            }
        }
        MOXLabel {
            objectName: "missionItemRow_details"
            Layout.fillWidth: true
            Layout.leftMargin: ScreenTools.defaultFontPixelHeight * 1.4 + ScreenTools.defaultFontPixelWidth
            visible: text !== ""
            font.pointSize: ScreenTools.smallFontPointSize
            elide: Text.ElideRight
            text: root._detailText()
        }
    }
}
