import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// One component on the vehicle overview: its name and set-up state, then its summary rows
// grouped under their headings (the untitled group first and unframed), or its own summary view
// when it has no rows.
Rectangle {
    id: root

    required property var vehicleComponent
    readonly property bool hasContent: vehicleComponent.summaryItems.length > 0 || vehicleComponent.summaryQmlSource.toString() !== ""
    readonly property bool _needsSetup: vehicleComponent.requiresSetup && !vehicleComponent.setupComplete
    readonly property bool _clickable: vehicleComponent.setupSource.toString() !== ""
    signal clicked()

    // The rows in groups, in order of each group's first row.
    readonly property var groups: {
        const order = []
        const rows = {}
        const items = vehicleComponent.summaryItems
        for (let i = 0; i < items.length; ++i) {
            const group = items[i].group
            if (!(group in rows)) {
                rows[group] = []
                order.push(group)
            }
            rows[group].push(items[i])
        }
        return order.map(group => ({ title: group, items: rows[group] }))
    }

    MOXPalette { id: cardPalette }

    objectName: "vehicleSummary_card_" + vehicleComponent.name
    visible: hasContent
    implicitHeight: cardColumn.implicitHeight + ScreenTools.defaultFontPixelHeight
    color: cardPalette.windowCard
    radius: ScreenTools.defaultFontPixelHeight / 4
    border.color: _needsSetup ? cardPalette.colorRed : ((_clickable && cardMouse.containsMouse) ? cardPalette.accent : cardPalette.borderSubtle)

    MouseArea {
        id: cardMouse
        anchors.fill: parent
        hoverEnabled: true
        enabled: root._clickable
        onClicked: root.clicked()
    }

    ColumnLayout {
        id: cardColumn
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: ScreenTools.defaultFontPixelHeight / 2
        spacing: ScreenTools.defaultFontPixelHeight / 4

        RowLayout {
            Layout.fillWidth: true
            Rectangle {
                implicitWidth: ScreenTools.defaultFontPixelHeight / 2
                implicitHeight: implicitWidth
                radius: width / 2
                color: !root.vehicleComponent.requiresSetup ? "transparent" : (root._needsSetup ? cardPalette.colorRed : cardPalette.colorGreen)
                border.color: root.vehicleComponent.requiresSetup ? color : cardPalette.textSecondary
            }
            VehicleSummaryLabel {
                Layout.fillWidth: true
                text: root.vehicleComponent.name.toUpperCase()
                font.bold: true
                font.letterSpacing: ScreenTools.defaultFontPixelWidth * 0.1
                elide: Text.ElideRight
            }
            MOXChip { visible: root._needsSetup; text: qsTr("Setup required"); textColor: cardPalette.errorText }
            MOXLabel { visible: root._clickable; text: "›" }
        }

        MOXLayoutRepeater {
            model: root.groups
            Rectangle {
                id: groupFrame
                required property var modelData
                readonly property bool framed: modelData.title !== ""
                objectName: "vehicleSummaryCard_group_" + modelData.title
                Layout.fillWidth: true
                implicitHeight: groupColumn.implicitHeight + (framed ? ScreenTools.defaultFontPixelHeight / 2 : 0)
                color: "transparent"
                border.color: framed ? cardPalette.borderSubtle : "transparent"
                radius: ScreenTools.defaultFontPixelHeight / 4

                ColumnLayout {
                    id: groupColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: groupFrame.framed ? ScreenTools.defaultFontPixelHeight / 4 : 0
                    spacing: ScreenTools.defaultFontPixelHeight / 4

                    MOXLabel {
                        visible: groupFrame.framed
                        text: groupFrame.modelData.title
                        font.bold: true
                        font.pointSize: ScreenTools.smallFontPointSize
                        color: cardPalette.textSecondary
                    }
                    GridLayout {
                        Layout.fillWidth: true
                        columns: Math.max(1, Math.floor(width / (ScreenTools.defaultFontPixelWidth * 16)))
                        columnSpacing: ScreenTools.defaultFontPixelHeight / 4
                        rowSpacing: ScreenTools.defaultFontPixelHeight / 4
                        MOXLayoutRepeater {
                            model: groupFrame.modelData.items
                            Rectangle {
                                required property var modelData
                                readonly property bool attention: modelData.state === VehicleSummaryState.Attention
                                objectName: "vehicleSummaryCard_item_" + modelData.caption
                                Layout.fillWidth: true
                                implicitHeight: cell.implicitHeight + ScreenTools.defaultFontPixelHeight / 4
                                color: "transparent"
                                radius: ScreenTools.defaultFontPixelHeight / 6
                                border.color: attention ? cardPalette.warningText : "transparent"
                                ColumnLayout {
                                    id: cell
                                    anchors.left: parent.left
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    anchors.leftMargin: ScreenTools.defaultFontPixelWidth / 2
                                    anchors.rightMargin: ScreenTools.defaultFontPixelWidth / 2
                                    spacing: 0
                                    MOXLabel {
                                        Layout.fillWidth: true
                                        text: modelData.caption
                                        font.pointSize: ScreenTools.smallFontPointSize
                                        color: cardPalette.textSecondary
                                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                                    }
                                    MOXLabel {
                                        Layout.fillWidth: true
                                        text: modelData.value
                                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                                        font.bold: parent.parent.attention
                                        color: parent.parent.attention ? cardPalette.warningText
                                                                       : (modelData.state === VehicleSummaryState.Muted ? cardPalette.textSecondary : cardPalette.textPrimary)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        Loader {
            Layout.fillWidth: true
            active: root.vehicleComponent.summaryItems.length === 0 && root.vehicleComponent.summaryQmlSource.toString() !== ""
            source: active ? root.vehicleComponent.summaryQmlSource : ""
            onLoaded: {
                if ("vehicleComponent" in item) {
                    item.vehicleComponent = root.vehicleComponent
                }
            }
        }
    }
}
