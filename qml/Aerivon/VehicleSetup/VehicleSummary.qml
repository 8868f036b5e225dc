import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The overview of the vehicle configuration: how far the required setup has got (a ring with
// the count of set-up components and a chip with what remains), a checklist of the required
// components, and one card per component with its current settings.
Flickable {
    id: root

    objectName: "vehicleSummary_root"
    signal componentRequested(var vehicleComponent)

    readonly property var _vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _components: _vehicle && _vehicle.autopilotPlugin ? _vehicle.autopilotPlugin.vehicleComponents : []
    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2

    // Re-evaluated whenever a component's set-up state changes.
    property int _stateRevision: 0
    readonly property var requiredComponents: {
        _stateRevision
        const required = []
        for (let i = 0; i < _components.length; ++i) {
            if (_components[i].requiresSetup) {
                required.push(_components[i])
            }
        }
        required.sort((a, b) => a.setupOrder - b.setupOrder)
        return required
    }
    readonly property int readyCount: {
        _stateRevision
        let count = 0
        for (let i = 0; i < requiredComponents.length; ++i) {
            if (requiredComponents[i].setupComplete) {
                ++count
            }
        }
        return count
    }
    readonly property var nextComponent: {
        _stateRevision
        for (let i = 0; i < requiredComponents.length; ++i) {
            const component = requiredComponents[i]
            if (!component.setupComplete && component.setupSource.toString() !== "") {
                return component
            }
        }
        return null
    }

    Instantiator {
        model: root._components
        delegate: Connections {
            required property var modelData
            target: modelData
            function onSetupCompleteChanged() { root._stateRevision++ }
            function onRequiresSetupChanged() { root._stateRevision++ }
        }
    }

    MOXPalette { id: summaryPalette }

    clip: true
    contentWidth: width
    contentHeight: content.height + _margin * 2
    boundsBehavior: Flickable.StopAtBounds

    ColumnLayout {
        id: content
        x: root._margin
        y: root._margin
        width: root.width - root._margin * 2
        spacing: ScreenTools.defaultFontPixelHeight

        GridLayout {
            Layout.fillWidth: true
            visible: root.requiredComponents.length > 0
            columns: root.width >= ScreenTools.defaultFontPixelWidth * 90 ? 2 : 1
            columnSpacing: ScreenTools.defaultFontPixelHeight
            rowSpacing: ScreenTools.defaultFontPixelHeight

            Rectangle {
                objectName: "vehicleSummary_readinessCard"
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 34
                Layout.alignment: Qt.AlignTop
                implicitHeight: readinessColumn.implicitHeight + ScreenTools.defaultFontPixelHeight
                color: summaryPalette.windowCard
                border.color: summaryPalette.borderSubtle
                radius: ScreenTools.defaultFontPixelHeight / 4

                ColumnLayout {
                    id: readinessColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: ScreenTools.defaultFontPixelHeight / 2
                    spacing: ScreenTools.defaultFontPixelHeight / 2

                    MOXLabel { text: qsTr("Vehicle setup"); font.bold: true }

                    Item {
                        id: ring
                        objectName: "vehicleSummary_ring"
                        readonly property real fraction: root.readyCount / Math.max(1, root.requiredComponents.length)
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: ScreenTools.defaultFontPixelHeight * 7
                        implicitHeight: implicitWidth

                        Canvas {
                            id: ringCanvas
                            anchors.fill: parent
                            readonly property real lineWidth: ScreenTools.defaultFontPixelHeight * 0.6
                            readonly property real fraction: ring.fraction
                            readonly property color trackColor: summaryPalette.borderSubtle
                            readonly property color doneColor: summaryPalette.colorGreen
                            onFractionChanged: requestPaint()
                            onTrackColorChanged: requestPaint()
                            onDoneColorChanged: requestPaint()
                            onPaint: {
                                const context = getContext("2d")
                                context.reset()
                                const radius = (Math.min(width, height) - lineWidth) / 2
                                context.lineWidth = lineWidth
                                context.strokeStyle = trackColor
                                context.beginPath()
                                context.arc(width / 2, height / 2, radius, 0, 2 * Math.PI)
                                context.stroke()
                                if (fraction > 0) {
                                    context.strokeStyle = doneColor
                                    context.beginPath()
                                    context.arc(width / 2, height / 2, radius, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * fraction)
                                    context.stroke()
                                }
                            }
                        }
                        Column {
                            anchors.centerIn: parent
                            MOXLabel {
                                objectName: "vehicleSummary_ringCount"
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: "%1/%2".arg(root.readyCount).arg(root.requiredComponents.length)
                                font.pointSize: ScreenTools.largeFontPointSize
                                font.bold: true
                            }
                            MOXLabel {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: qsTr("required")
                                font.pointSize: ScreenTools.smallFontPointSize
                            }
                        }
                    }

                    MOXChip {
                        objectName: "vehicleSummary_chip"
                        readonly property int remaining: root.requiredComponents.length - root.readyCount
                        Layout.alignment: Qt.AlignHCenter
                        // Without a loaded translation qsTr leaves "(s)" in place; pick the English
                        // singular or plural here so the chip reads as a sentence.
                        text: remaining > 1 ? qsTr("%1 components need setup").arg(remaining)
                            : remaining === 1 ? qsTr("1 component needs setup")
                            : qsTr("Required setup complete")
                        textColor: remaining > 0 ? summaryPalette.errorText : summaryPalette.successText
                    }

                    MOXButton {
                        objectName: "vehicleSummary_continueSetup"
                        Layout.alignment: Qt.AlignHCenter
                        primary: true
                        visible: root.nextComponent !== null
                        text: root.nextComponent ? qsTr("Continue setup: %1").arg(root.nextComponent.name) : ""
                        onClicked: root.componentRequested(root.nextComponent)
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                implicitHeight: checklistColumn.implicitHeight + ScreenTools.defaultFontPixelHeight
                color: summaryPalette.windowCard
                border.color: summaryPalette.borderSubtle
                radius: ScreenTools.defaultFontPixelHeight / 4

                ColumnLayout {
                    id: checklistColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: ScreenTools.defaultFontPixelHeight / 2

                    VehicleSummaryHeader { Layout.fillWidth: true; text: qsTr("Required setup") }
                    GridLayout {
                        Layout.fillWidth: true
                        columns: Math.max(1, Math.floor(width / (ScreenTools.defaultFontPixelWidth * 28)))
                        MOXLayoutRepeater {
                            model: root.requiredComponents
                            VehicleSummaryTile {
                                required property var modelData
                                objectName: "vehicleSummary_tile_" + modelData.name
                                Layout.fillWidth: true
                                text: modelData.name
                                done: modelData.setupComplete
                                next: modelData === root.nextComponent
                                clickable: modelData.setupSource.toString() !== ""
                                onClicked: root.componentRequested(modelData)
                            }
                        }
                    }
                    MOXLabel {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        font.pointSize: ScreenTools.smallFontPointSize
                        color: summaryPalette.textSecondary
                        text: qsTr("Select a component to open its setup page. The other components are listed below.")
                    }
                }
            }
        }

        VehicleSummaryHeader {
            Layout.fillWidth: true
            text: qsTr("Current settings")
        }

        VehicleSummaryMasonry {
            objectName: "vehicleSummary_masonry"
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            minColumnWidth: ScreenTools.defaultFontPixelWidth * (ScreenTools.isTinyScreen ? 28 : 36)
            spacing: ScreenTools.defaultFontPixelHeight / 2
            model: root._components
            delegate: VehicleSummaryCard {
                required property var modelData
                vehicleComponent: modelData
                onClicked: root.componentRequested(modelData)
            }
        }
    }
}
