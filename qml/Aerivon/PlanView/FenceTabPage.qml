import QtQuick
import QtQuick.Layouts
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The Fence tab: inclusion polygons and circles added over the visible map, the list of fence
// shapes and the breach return point, and the inspector of the selected entry. Selecting a shape
// makes it the only one edited on the map; a shape made editable on the map selects its row.
ColumnLayout {
    id: root

    required property var geoFenceController
    /// Returns [topLeft, bottomRight] of the visible map.
    required property var mapCorners
    /// Returns the map centre.
    required property var mapCenter

    /// The selected entry: { kind: "polygon" | "circle" | "breach", index }; null for none.
    property var selection: null
    readonly property bool breachReturnSelected: selection !== null && selection.kind === "breach"
    readonly property var _polygons: geoFenceController.polygons
    readonly property var _circles: geoFenceController.circles
    readonly property alias layout: listInspector.layout

    function entries() {
        var list = []
        for (var p = 0; p < _polygons.count; p++) {
            list.push({ kind: "polygon", index: p })
        }
        for (var c = 0; c < _circles.count; c++) {
            list.push({ kind: "circle", index: c })
        }
        list.push({ kind: "breach", index: 0 })
        return list
    }
    function shapeOf(entry) {
        if (!entry) {
            return null
        }
        if (entry.kind === "polygon") {
            return entry.index < _polygons.count ? _polygons.get(entry.index) : null
        }
        if (entry.kind === "circle") {
            return entry.index < _circles.count ? _circles.get(entry.index) : null
        }
        return null
    }
    function select(entry) {
        selection = entry
        var shape = shapeOf(entry)
        if (shape) {
            geoFenceController.clearAllInteractive()
            shape.interactive = true
        }
    }
    function isSelected(entry) {
        return selection !== null && selection.kind === entry.kind && selection.index === entry.index
    }
    function entryTitle(entry) {
        if (entry.kind === "polygon") {
            return qsTr("Polygon %1").arg(entry.index + 1)
        }
        if (entry.kind === "circle") {
            return qsTr("Circle %1").arg(entry.index + 1)
        }
        return qsTr("Breach return point")
    }
    function entryDetail(entry) {
        var shape = shapeOf(entry)
        if (entry.kind === "breach") {
            return geoFenceController.breachReturnPoint.isValid ? qsTr("Set") : qsTr("Not set")
        }
        if (!shape) {
            return ""
        }
        var word = shape.inclusion ? qsTr("Include") : qsTr("Exclude")
        if (entry.kind === "circle") {
            return qsTr("%1 %2, %3").arg(shape.radius.valueString).arg(shape.radius.units).arg(word)
        }
        return word
    }
    function _syncSelectionFromMap() {
        // A shape made editable on the map selects its row; a removed shape clears it.
        for (var p = 0; p < _polygons.count; p++) {
            if (_polygons.get(p).interactive) {
                selection = { kind: "polygon", index: p }
                return
            }
        }
        for (var c = 0; c < _circles.count; c++) {
            if (_circles.get(c).interactive) {
                selection = { kind: "circle", index: c }
                return
            }
        }
        if (selection !== null && selection.kind !== "breach") {
            selection = null
        }
    }

    spacing: ScreenTools.defaultFontPixelHeight / 2

    Connections {
        target: root._polygons
        function onCountChanged() { Qt.callLater(root._syncSelectionFromMap) }
    }
    Connections {
        target: root._circles
        function onCountChanged() { Qt.callLater(root._syncSelectionFromMap) }
    }
    MOXLayoutRepeater {
        model: root._polygons
        Item {
            required property var object
            Connections {
                target: object
                function onInteractiveChanged() { Qt.callLater(root._syncSelectionFromMap) }
            }
        }
    }
    MOXLayoutRepeater {
        model: root._circles
        Item {
            required property var object
            Connections {
                target: object
                function onInteractiveChanged() { Qt.callLater(root._syncSelectionFromMap) }
            }
        }
    }

    MOXLabel {
        objectName: "fenceTabPage_unsupported"
        Layout.fillWidth: true
        visible: !root.geoFenceController.supported
        wrapMode: Text.WordWrap
        text: qsTr("This vehicle does not support GeoFence.")
    }
    RowLayout {
        visible: root.geoFenceController.supported
        MOXButton {
            objectName: "geoFenceEditor_addPolygon"
            text: qsTr("+ Polygon")
            onClicked: { var c = root.mapCorners(); root.geoFenceController.addInclusionPolygon(c[0], c[1]) }
        }
        MOXButton {
            objectName: "geoFenceEditor_addCircle"
            text: qsTr("+ Circle")
            onClicked: { var c = root.mapCorners(); root.geoFenceController.addInclusionCircle(c[0], c[1]) }
        }
    }

    PlanListInspector {
        id: listInspector
        objectName: "fenceTabPage_listInspector"
        Layout.fillWidth: true
        Layout.fillHeight: true
        visible: root.geoFenceController.supported
        hasSelection: root.selection !== null

        listComponent: Component {
            ListView {
                objectName: "fenceItemList"
                // No highlight: the default one would be animated after the current row at every layout.
                highlightFollowsCurrentItem: false
                implicitHeight: contentHeight
                boundsBehavior: Flickable.StopAtBounds
                spacing: 2
                model: root._polygons.count + root._circles.count + 1
                delegate: Rectangle {
                    required property int index
                    readonly property var entry: root.entries()[index]
                    objectName: "fenceItemRow"
                    width: ListView.view.width
                    height: ScreenTools.defaultFontPixelHeight * 1.8
                    radius: ScreenTools.defaultBorderRadius
                    color: entry && root.isSelected(entry) ? Qt.rgba(0.95, 0.55, 0.15, 0.15) : "transparent"
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            root.select(parent.entry)
                            listInspector.openInspector()
                        }
                    }
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: ScreenTools.defaultFontPixelWidth / 2
                        anchors.rightMargin: ScreenTools.defaultFontPixelWidth / 2
                        MOXLabel {
                            Layout.fillWidth: true
                            text: parent.parent.entry ? root.entryTitle(parent.parent.entry) : ""
                        }
                        MOXLabel {
                            objectName: "fenceItemRow_detail"
                            text: parent.parent.entry ? root.entryDetail(parent.parent.entry) : ""
                            color: Aerivon.globalPalette.textSecondary
                        }
                    }
                }
            }
        }
        inspectorComponent: Component {
            ColumnLayout {
                objectName: "fenceInspector"
                readonly property var shape: root.shapeOf(root.selection)
                readonly property bool breach: root.breachReturnSelected
                spacing: ScreenTools.defaultFontPixelHeight / 4

                PlanInspectorHeader {
                    Layout.fillWidth: true
                    layout: listInspector.layout
                    title: root.selection ? root.entryTitle(root.selection) : ""
                    canDelete: parent.shape !== null
                    onBack: listInspector.closeInspector()
                    onDeleteClicked: {
                        var entry = root.selection
                        root.selection = null
                        if (entry.kind === "polygon") {
                            root.geoFenceController.deletePolygon(entry.index)
                        } else if (entry.kind === "circle") {
                            root.geoFenceController.deleteCircle(entry.index)
                        }
                    }
                }
                RowLayout {
                    visible: parent.shape !== null
                    MOXButton {
                        objectName: "fenceInspector_include"
                        text: qsTr("Include")
                        checkable: true
                        checked: parent.parent.shape !== null && parent.parent.shape.inclusion
                        onClicked: parent.parent.shape.inclusion = true
                    }
                    MOXButton {
                        objectName: "fenceInspector_exclude"
                        text: qsTr("Exclude")
                        checkable: true
                        checked: parent.parent.shape !== null && !parent.parent.shape.inclusion
                        onClicked: parent.parent.shape.inclusion = false
                    }
                }
                MOXLabel {
                    Layout.fillWidth: true
                    visible: parent.shape !== null
                    wrapMode: Text.WordWrap
                    text: root.selection && root.selection.kind === "circle" ? qsTr("Drag the center on the map to move the fence.")
                                                                             : qsTr("Drag the vertices on the map to reshape the fence.")
                }
                LabelledFactTextField {
                    objectName: "fenceInspector_radius"
                    Layout.fillWidth: true
                    visible: root.selection !== null && root.selection.kind === "circle" && parent.shape !== null
                    label: qsTr("Radius")
                    fact: parent.shape && root.selection && root.selection.kind === "circle" ? parent.shape.radius : null
                }
                MOXLabel {
                    Layout.fillWidth: true
                    visible: parent.breach
                    wrapMode: Text.WordWrap
                    text: qsTr("Optional point the vehicle flies to after a fence breach.")
                }
                RowLayout {
                    visible: parent.breach && root.geoFenceController.breachReturnPoint.isValid
                    MOXLabel { text: qsTr("Altitude") }
                    MOXTextField {
                        objectName: "fenceInspector_breachAltitude"
                        Layout.fillWidth: true
                        text: root.geoFenceController.breachReturnPoint.isValid ? root.geoFenceController.breachReturnPoint.altitude.toFixed(1) : ""
                        onEditingFinished: {
                            var altitude = parseFloat(text)
                            if (!isNaN(altitude)) {
                                var p = root.geoFenceController.breachReturnPoint
                                root.geoFenceController.breachReturnPoint = QtPositioning.coordinate(p.latitude, p.longitude, altitude)
                            }
                        }
                    }
                }
                MOXButton {
                    objectName: "fenceInspector_breachReturn"
                    visible: parent.breach
                    text: root.geoFenceController.breachReturnPoint.isValid ? qsTr("Remove breach return point") : qsTr("Set at map center")
                    onClicked: {
                        if (root.geoFenceController.breachReturnPoint.isValid) {
                            root.geoFenceController.breachReturnPoint = QtPositioning.coordinate()
                        } else {
                            var centre = root.mapCenter()
                            root.geoFenceController.breachReturnPoint = QtPositioning.coordinate(centre.latitude, centre.longitude,
                                                                                                 Aerivon.settingsManager.appSettings.defaultMissionItemAltitude.rawValue)
                        }
                    }
                }
                Item { Layout.fillHeight: true }
            }
        }
    }
}
