import QtQuick
import MOX
import Aerivon.Controls
import "DroviMeshDrawing.js" as Drawing

// The mesh radio network as a graph: the nodes on a circle, each labelled "N" and its number with
// "Ground" or its aircraft beneath, and every reported direction of a radio link as a line in the
// colour of its SNR (the two directions of a link side by side, an unusable value dashed).
// Hovering a link shows both directions; clicking a node reports it, and the links of
// `focusNode` (when not 0) stand out.
Item {
    id: graph
    objectName: "drovi_meshGraph"

    /// Node and link entries as the mesh controller publishes them.
    property var nodes: []
    property var links: []
    property int focusNode: 0

    signal nodeClicked(int id)

    readonly property var _nodes: nodes ? nodes : []
    readonly property var _links: links ? links : []
    readonly property real _nodeRadius: ScreenTools.defaultFontPixelHeight * 0.9
    readonly property var positions: Drawing.circleLayout(_nodes, width, height, _nodeRadius + ScreenTools.defaultFontPixelHeight * 1.4)
    /// The lines drawn, one per reported direction (see DroviMeshDrawing.js).
    readonly property var segments: Drawing.linkSegments(_links, positions, Math.max(6, ScreenTools.defaultFontPixelHeight * 0.5))
    /// The link under the pointer ({from, to}: its lower and higher node number), or null.
    readonly property var hoveredLink: hoverArea.containsMouse
                                       ? Drawing.linkAt(segments, hoverArea.mouseX, hoverArea.mouseY, ScreenTools.defaultFontPixelHeight * 0.5)
                                       : null
    readonly property string hoveredText: hoveredLink ? linkText(hoveredLink.from, hoveredLink.to) : ""

    function _directionText(present, snr) {
        if (!present) {
            return qsTr("Not reported")
        }
        return snr < 0 ? qsTr("Unknown") : qsTr("%1 dB").arg(snr)
    }

    /// Both directions of the link between two nodes, one line each.
    function linkText(from, to) {
        for (let i = 0; i < _links.length; i++) {
            const link = _links[i]
            if (link.from === from && link.to === to) {
                return "N%1 → N%2: %3\nN%2 → N%1: %4".arg(from).arg(to)
                    .arg(_directionText(link.forwardPresent, link.forwardSnr))
                    .arg(_directionText(link.reversePresent, link.reverseSnr))
            }
        }
        return ""
    }

    onSegmentsChanged: canvas.requestPaint()
    onFocusNodeChanged: canvas.requestPaint()

    Canvas {
        id: canvas
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            Drawing.paintSegments(ctx, graph.segments, graph.focusNode, 2)
        }
    }

    MouseArea {
        id: hoverArea
        objectName: "drovi_meshGraphHover"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
    }

    MOXLabel {
        objectName: "drovi_meshGraphEmpty"
        anchors.centerIn: parent
        visible: graph._nodes.length === 0
        text: qsTr("No Mesh nodes to show")
        color: Aerivon.globalPalette.textSecondary
    }

    Repeater {
        model: graph._nodes

        delegate: Item {
            id: nodeItem
            required property var modelData
            readonly property int nodeId: modelData.nodeId
            readonly property var position: graph.positions[nodeId]
            readonly property bool focused: graph.focusNode === nodeId

            objectName: "drovi_meshGraphNode_" + nodeId
            x: position ? position.x - width / 2 : 0
            y: position ? position.y - graph._nodeRadius : 0
            width: Math.max(circle.width, role.implicitWidth)
            height: circle.height + role.implicitHeight
            visible: !!position

            Rectangle {
                id: circle
                anchors.horizontalCenter: parent.horizontalCenter
                width: graph._nodeRadius * 2
                height: width
                radius: width / 2
                color: nodeItem.modelData.ground ? "#3a6ea5" : Aerivon.globalPalette.windowPanel
                border.width: nodeItem.focused ? 3 : 1
                border.color: nodeItem.focused ? Aerivon.globalPalette.accent : Aerivon.globalPalette.textPrimary

                MOXLabel {
                    anchors.centerIn: parent
                    text: "N" + nodeItem.nodeId
                    font.bold: true
                    color: nodeItem.modelData.ground ? "white" : Aerivon.globalPalette.textPrimary
                }
            }
            Rectangle {
                anchors.fill: role
                anchors.margins: -1
                visible: role.text !== ""
                radius: 2
                color: Aerivon.globalPalette.window
                opacity: 0.8
            }
            MOXLabel {
                id: role
                objectName: "drovi_meshGraphNodeRole_" + nodeItem.nodeId
                anchors.top: circle.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                font.pointSize: ScreenTools.smallFontPointSize
                text: nodeItem.modelData.ground ? qsTr("Ground")
                                                : nodeItem.modelData.vehicleId > 0 ? qsTr("Aircraft %1").arg(nodeItem.modelData.vehicleId) : ""
            }
            MouseArea {
                objectName: "drovi_meshGraphNodeArea_" + nodeItem.nodeId
                anchors.fill: circle
                cursorShape: Qt.PointingHandCursor
                onClicked: graph.nodeClicked(nodeItem.nodeId)
            }
        }
    }

    Rectangle {
        objectName: "drovi_meshGraphLinkInfo"
        visible: graph.hoveredText !== ""
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        width: info.implicitWidth + ScreenTools.defaultFontPixelWidth * 2
        height: info.implicitHeight + ScreenTools.defaultFontPixelHeight / 2
        radius: ScreenTools.defaultFontPixelHeight / 4
        color: Aerivon.globalPalette.windowCard
        border.color: Aerivon.globalPalette.textPrimary

        MOXLabel {
            id: info
            objectName: "drovi_meshGraphLinkText"
            anchors.centerIn: parent
            text: graph.hoveredText
        }
    }
}
