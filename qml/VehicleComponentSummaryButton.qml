import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// A button standing for one setup component, made by the component itself into an item of the
// caller's choice (VehicleComponent.addSummaryButton): the component's set-up state and name, its
// first summary rows, and "Open" when it has a setup page. A click asks the item it sits in to
// open the component (its componentRequested(vehicleComponent) signal, when it has one).
Rectangle {
    id: root

    // Set by the component right after the button is made.
    property var vehicleComponent: null

    readonly property bool _needsSetup: !!vehicleComponent && vehicleComponent.requiresSetup && !vehicleComponent.setupComplete
    readonly property bool _openable: !!vehicleComponent && vehicleComponent.setupSource.toString() !== ""
    readonly property var _rows: vehicleComponent ? vehicleComponent.summaryItems.slice(0, 3) : []
    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2

    MOXPalette { id: buttonPalette }

    objectName: "vehicleComponentSummaryButton"
    visible: !!vehicleComponent
    implicitWidth: Math.max(ScreenTools.defaultFontPixelWidth * 36, column.implicitWidth + 2 * _margin)
    implicitHeight: column.implicitHeight + 2 * _margin
    width: implicitWidth
    height: implicitHeight
    radius: ScreenTools.defaultFontPixelHeight / 4
    color: buttonMouse.pressed ? buttonPalette.accentSubtle : buttonPalette.windowCard
    border.color: _needsSetup ? buttonPalette.colorRed : ((_openable && buttonMouse.containsMouse) ? buttonPalette.accent : buttonPalette.borderSubtle)

    function open() {
        if (_openable && parent && typeof parent.componentRequested === "function") {
            parent.componentRequested(vehicleComponent)
        }
    }

    MouseArea {
        id: buttonMouse
        anchors.fill: parent
        hoverEnabled: true
        enabled: root._openable
        cursorShape: root._openable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.open()
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: root._margin
        spacing: ScreenTools.defaultFontPixelHeight / 4

        RowLayout {
            Layout.fillWidth: true
            spacing: ScreenTools.defaultFontPixelWidth
            Rectangle {
                implicitWidth: ScreenTools.defaultFontPixelHeight / 2
                implicitHeight: implicitWidth
                radius: width / 2
                color: !root.vehicleComponent || !root.vehicleComponent.requiresSetup ? "transparent"
                                                                                     : (root._needsSetup ? buttonPalette.colorRed : buttonPalette.colorGreen)
                border.color: root.vehicleComponent && root.vehicleComponent.requiresSetup ? color : buttonPalette.textSecondary
            }
            MOXLabel {
                objectName: "vehicleComponentSummaryButton_name"
                Layout.fillWidth: true
                text: root.vehicleComponent ? root.vehicleComponent.name : ""
                font.bold: true
                elide: Text.ElideRight
            }
            MOXLabel {
                objectName: "vehicleComponentSummaryButton_open"
                visible: root._openable
                text: qsTr("Open") + " ›"
                color: buttonPalette.accent
            }
        }
        MOXLayoutRepeater {
            model: root._rows
            RowLayout {
                required property var modelData
                Layout.fillWidth: true
                spacing: ScreenTools.defaultFontPixelWidth
                MOXLabel {
                    text: modelData.caption
                    color: buttonPalette.textSecondary
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    Layout.minimumWidth: ScreenTools.defaultFontPixelWidth * 8
                }
                MOXLabel {
                    text: modelData.value
                    font.bold: modelData.state === VehicleSummaryState.Attention
                    color: modelData.state === VehicleSummaryState.Attention ? buttonPalette.warningText
                                                                            : (modelData.state === VehicleSummaryState.Muted ? buttonPalette.textSecondary
                                                                                                                              : buttonPalette.textPrimary)
                }
            }
        }
    }
}
