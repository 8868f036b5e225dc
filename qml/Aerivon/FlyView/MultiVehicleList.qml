import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// One card per vehicle: green for the active vehicle, outlined while selected; a click toggles
// the vehicle's selection. A card shows the vehicle id, its flight mode (a menu to change it),
// its armed state and its own telemetry values.
ListView {
    id: control
    objectName: "multiVehicleList"
    // No highlight: the default one would be animated after the current row at every layout.
    highlightFollowsCurrentItem: false

    readonly property var _manager: Aerivon.multiVehicleManager
    // The widest card header (compass, id, flight mode, armed state) with the card's margins:
    // the panel is made at least this wide so that no header is cut off.
    property real headerWidth: 0
    // The width at which every card shows its header and all its values on one line each.
    property real preferredWidth: 0

    function _updateHeaderWidth() {
        let widest = 0
        let widestContent = 0
        const children = contentItem.children
        for (let i = 0; i < children.length; i++) {
            const child = children[i]
            if (child.headerImplicitWidth !== undefined) {
                widest = Math.max(widest, child.headerImplicitWidth)
                widestContent = Math.max(widestContent, child.contentImplicitWidth)
            }
        }
        headerWidth = widest + _scrollBarRoom
        preferredWidth = widestContent + _scrollBarRoom
    }

    // While the cards are taller than the list a scroll bar says there is more, beside the cards
    // rather than over them.
    readonly property real _scrollBarRoom: listScrollBar.room
    on_ScrollBarRoomChanged: _updateHeaderWidth()
    ScrollBar.vertical: OverflowScrollBar {
        id: listScrollBar
        objectName: "multiVehicleList_scrollBar"
    }

    spacing: ScreenTools.defaultFontPixelHeight / 2
    clip: true
    model: _manager ? _manager.vehicles : null
    implicitHeight: contentHeight

    MOXPalette { id: listPalette }

    function isSelected(vehicle) {
        const selected = _manager ? _manager.selectedVehicles : null
        if (!selected) {
            return false
        }
        for (let i = 0; i < selected.count; i++) {
            if (selected.get(i) === vehicle) {
                return true
            }
        }
        return false
    }

    delegate: Rectangle {
        id: card
        required property var object
        readonly property var vehicle: object
        property bool selected: false
        readonly property real headerImplicitWidth: headerRow.implicitWidth + ScreenTools.defaultFontPixelHeight
        readonly property real contentImplicitWidth: Math.max(headerRow.implicitWidth, cardValues.naturalWidth) + ScreenTools.defaultFontPixelHeight
        onHeaderImplicitWidthChanged: control._updateHeaderWidth()
        onContentImplicitWidthChanged: control._updateHeaderWidth()
        Component.onDestruction: Qt.callLater(control._updateHeaderWidth)

        function _refreshSelected() { selected = control.isSelected(vehicle) }
        function toggleSelection() {
            if (selected) {
                control._manager.deselectVehicle(vehicle.id)
            } else {
                control._manager.selectVehicle(vehicle.id)
            }
        }

        objectName: "multiVehicleCard_" + (vehicle ? vehicle.id : "")
        width: control.width - control._scrollBarRoom
        height: cardColumn.height + ScreenTools.defaultFontPixelHeight
        radius: ScreenTools.defaultBorderRadius
        // Green tinted, not solid green, so that the card's text stays readable in both palettes.
        color: control._manager && control._manager.activeVehicle === vehicle
               ? Qt.tint(listPalette.windowCard, Qt.rgba(listPalette.colorGreen.r, listPalette.colorGreen.g, listPalette.colorGreen.b, 0.45))
               : listPalette.windowCard
        border.width: selected ? 2 : 0
        border.color: listPalette.textPrimary
        clip: true

        Connections {
            target: control._manager ? control._manager.selectedVehicles : null
            function onCountChanged() { card._refreshSelected() }
        }
        Component.onCompleted: {
            _refreshSelected()
            control._updateHeaderWidth()
        }

        // A click anywhere on the card, its values included, selects or deselects the vehicle.
        TapHandler {
            onTapped: card.toggleSelection()
        }

        ColumnLayout {
            id: cardColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: ScreenTools.defaultFontPixelHeight / 2
            spacing: ScreenTools.defaultFontPixelHeight / 4

            // Compass, id, and the mode menu with the armed state; where the card is too narrow
            // for one line the armed state goes below the mode menu.
            RowLayout {
                id: headerRow
                Layout.fillWidth: true
                spacing: ScreenTools.defaultFontPixelWidth

                Loader {
                    Component.onCompleted: setSource("qrc:/qml/Aerivon/FlightMap/Widgets/IntegratedCompassAttitude.qml",
                                                     { vehicle: card.vehicle, usedByMultipleVehicleList: true })
                }

                MOXLabel { text: " | " + (card.vehicle ? card.vehicle.id : "") + " | "; font.bold: true }

                Flow {
                    id: modeAndArmed
                    Layout.fillWidth: true
                    Layout.minimumWidth: modeCombo.implicitWidth
                    Layout.preferredWidth: modeCombo.implicitWidth + spacing + armedLabel.implicitWidth
                    Layout.preferredHeight: childrenRect.height
                    Layout.alignment: Qt.AlignVCenter
                    spacing: ScreenTools.defaultFontPixelWidth

                    FlightModeMenu {
                        id: modeCombo
                        objectName: "multiVehicleCard_flightMode"
                        currentVehicle: card.vehicle
                        height: implicitHeight + ScreenTools.defaultFontPixelHeight * 0.4
                        verticalAlignment: Text.AlignVCenter
                        font.bold: true
                    }

                    MOXLabel {
                        id: armedLabel
                        objectName: "multiVehicleCard_armed"
                        height: modeCombo.height
                        verticalAlignment: Text.AlignVCenter
                        text: card.vehicle && card.vehicle.armed ? qsTr("Armed") : qsTr("Disarmed")
                    }
                }
            }

            // Values that do not fit beside each other wrap onto further lines; only a single
            // column wider than the card scrolls.
            Flickable {
                id: valuesFlickable
                Layout.fillWidth: true
                Layout.preferredHeight: cardValues.height
                contentWidth: cardValues.width
                flickableDirection: Flickable.HorizontalFlick
                clip: true

                TelemetryValuesBar {
                    id: cardValues
                    vehicle: card.vehicle
                    onClicked: card.toggleSelection()
                    maximumWidth: valuesFlickable.width
                    color: "transparent"
                }
            }
        }
    }
}
