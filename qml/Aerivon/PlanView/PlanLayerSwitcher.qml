import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The layer switcher over the plan map (with the plan tree): a square button with the edited
// layer's icon; a click lays out the other layers to its left, and choosing one asks the panel
// to select it. The choice folds away after five seconds or on a map click.
Item {
    id: root

    /// The layer being edited (PlanEditLayers values).
    property int activeLayer: PlanEditLayers.mission
    property bool expanded: false

    /// A layer group was chosen ("missionGroup", "fenceGroup" or "rallyGroup").
    signal layerChosen(string nodeType)

    readonly property real _buttonSize: ScreenTools.defaultFontPixelHeight * 2.4
    readonly property var _active: {
        var groups = PlanEditLayers.layerGroups
        for (var i = 0; i < groups.length; i++) {
            if (groups[i].layer === activeLayer) {
                return groups[i]
            }
        }
        return groups[0]
    }

    function collapse() {
        expanded = false
    }

    implicitWidth: _buttonSize
    implicitHeight: _buttonSize
    onExpandedChanged: if (expanded) collapseTimer.restart(); else collapseTimer.stop()

    Timer {
        id: collapseTimer
        interval: 5000
        onTriggered: root.expanded = false
    }

    Rectangle {
        id: activeButton
        objectName: "planLayerSwitcher_active"
        anchors.right: parent.right
        width: root._buttonSize
        height: root._buttonSize
        radius: ScreenTools.defaultBorderRadius
        color: Aerivon.globalPalette.window
        border.color: Aerivon.globalPalette.borderSubtle
        MOXColoredImage {
            anchors.centerIn: parent
            width: parent.width * 0.6
            height: width
            source: root._active.icon
            color: Aerivon.globalPalette.textPrimary
        }
        MouseArea {
            anchors.fill: parent
            onClicked: root.expanded = !root.expanded
        }
    }

    Row {
        objectName: "planLayerSwitcher_choices"
        anchors.right: activeButton.left
        anchors.rightMargin: ScreenTools.defaultFontPixelWidth / 2
        anchors.verticalCenter: activeButton.verticalCenter
        spacing: ScreenTools.defaultFontPixelWidth / 2
        visible: root.expanded
        Repeater {
            model: root.expanded ? PlanEditLayers.otherLayerGroups(root.activeLayer) : []
            Rectangle {
                required property var modelData
                objectName: "planLayerSwitcher_" + modelData.nodeType
                width: choiceRow.implicitWidth + ScreenTools.defaultFontPixelWidth * 2
                height: root._buttonSize
                radius: ScreenTools.defaultBorderRadius
                color: Aerivon.globalPalette.window
                border.color: Aerivon.globalPalette.borderSubtle
                RowLayout {
                    id: choiceRow
                    anchors.centerIn: parent
                    MOXColoredImage {
                        Layout.preferredWidth: root._buttonSize * 0.5
                        Layout.preferredHeight: root._buttonSize * 0.5
                        source: parent.parent.modelData.icon
                        color: Aerivon.globalPalette.textPrimary
                    }
                    MOXLabel { text: parent.parent.modelData.name }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        // Collapsing or changing the layer removes this button: take what it
                        // needs first.
                        const nodeType = parent.modelData.nodeType
                        const switcher = root
                        switcher.expanded = false
                        switcher.layerChosen(nodeType)
                    }
                }
            }
        }
    }
}
