import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The user's telemetry values in a value grid on a translucent background that runs on under the
// instrument. A right click or a press and hold unlocks the grid for editing (the lock icon locks
// it again); a double click opens the editor of the value under the pointer.
Rectangle {
    id: control
    objectName: "telemetryValuesBar"

    // Room under the instrument panel that the bar's background extends into.
    property real extraWidth: 0
    // Set for a vehicle card; the fly view's bar follows the active vehicle.
    property var vehicle: null
    property string settingsGroup: valueGrid.telemetryBarSettingsGroup
    // 0: no limit. Else the grid's columns continue on a further line past this width.
    property real maximumWidth: 0
    readonly property real _chromeWidth: ScreenTools.defaultFontPixelWidth * 2 + extraWidth + (lockIcon.visible ? lockIcon.width : 0)
    // The bar's width with all columns side by side.
    readonly property real naturalWidth: valueGrid.naturalWidth + (valueGrid.settingsUnlocked ? valueGrid._editButtonsWidth : 0) + _chromeWidth
    readonly property alias valueGrid: valueGrid
    readonly property alias settingsUnlocked: valueGrid.settingsUnlocked

    // A left click on the locked values (a vehicle card selects its vehicle with it).
    signal clicked()

    implicitWidth: valueGrid.implicitWidth + _chromeWidth
    implicitHeight: valueGrid.implicitHeight + ScreenTools.defaultFontPixelHeight / 2
    radius: ScreenTools.defaultBorderRadius
    visible: !!vehicle || !!(Aerivon.multiVehicleManager && Aerivon.multiVehicleManager.activeVehicle)
    color: Qt.rgba(barPalette.window.r, barPalette.window.g, barPalette.window.b, 0.75)

    MOXPalette { id: barPalette }

    HorizontalFactValueGrid {
        id: valueGrid
        objectName: "telemetryValuesGrid"
        anchors.left: parent.left
        anchors.leftMargin: ScreenTools.defaultFontPixelWidth
        anchors.verticalCenter: parent.verticalCenter
        settingsGroup: control.vehicle ? vehicleCardSettingsGroup : control.settingsGroup
        maximumWidth: control.maximumWidth > 0 ? Math.max(1, control.maximumWidth - control._chromeWidth) : 0
        specificVehicleForCard: control.vehicle
    }

    MOXColoredImage {
        id: lockIcon
        objectName: "telemetryValuesBar_lock"
        anchors.left: valueGrid.right
        anchors.leftMargin: ScreenTools.defaultFontPixelWidth / 2
        anchors.top: parent.top
        anchors.topMargin: ScreenTools.defaultFontPixelHeight / 4
        width: ScreenTools.defaultFontPixelHeight
        height: width
        visible: valueGrid.settingsUnlocked
        source: "qrc:/InstrumentValueIcons/lock-open.svg"
        color: barPalette.textPrimary
        TapHandler { onTapped: valueGrid.settingsUnlocked = false }
    }

    MouseArea {
        objectName: "telemetryValuesBar_mouseArea"
        anchors.fill: parent
        // While unlocked the grid takes the clicks itself.
        visible: !valueGrid.settingsUnlocked
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: (mouse) => {
            if (mouse.button === Qt.RightButton && !ScreenTools.isMobile) {
                valueGrid.settingsUnlocked = true
            } else if (mouse.button === Qt.LeftButton) {
                control.clicked()
            }
        }
        onPressAndHold: valueGrid.settingsUnlocked = true
        onDoubleClicked: (mouse) => {
            if (mouse.button === Qt.LeftButton) {
                valueGrid.openEditorAt(mapToItem(valueGrid, mouse.x, mouse.y))
            }
        }
    }
}
