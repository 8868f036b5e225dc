import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX

// Edits one value-grid cell: which value it shows, its label (icon or text), the grid's value
// size, the units switch and the value ranges that colour, fade or swap its icon. Every change
// goes straight to the cell, which stores the layout. The editor closes when the grid it edits
// is rebuilt or hidden.
MOXPopupDialog {
    id: root
    objectName: "instrumentValueEditDialog"
    title: qsTr("Telemetry Display")
    buttons: Dialog.Close

    property var instrumentValueData: null
    property var valueGrid: instrumentValueData ? instrumentValueData.factValueGrid : null
    readonly property var _fact: instrumentValueData ? instrumentValueData.fact : null
    readonly property string _firstIcon: valueGrid && valueGrid.iconNames.length > 0 ? valueGrid.iconNames[0] : ""
    readonly property int _columnCount: valueGrid && valueGrid.columns ? valueGrid.columns.count : 0
    readonly property var _activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    property bool _watching: false

    // Copies a list, changes one entry and assigns it back, so that the cell sees a change.
    function updateListEntry(listName, index, value) {
        const list = instrumentValueData[listName].slice()
        list[index] = value
        instrumentValueData[listName] = list
    }

    function _closeOnGridChange() {
        if (_watching) {
            close()
        }
    }

    Component.onCompleted: _watching = true
    on_ColumnCountChanged: _closeOnGridChange()
    on_ActiveVehicleChanged: if (valueGrid && !valueGrid.specificVehicleForCard) _closeOnGridChange()

    Connections {
        target: root.valueGrid
        ignoreUnknownSignals: true
        function onColumnsChanged() { root._closeOnGridChange() }
        function onRowCountChanged() { root._closeOnGridChange() }
        function onSpecificVehicleForCardChanged() { root._closeOnGridChange() }
        function onVisibleChanged() { if (!root.valueGrid.visible) root._closeOnGridChange() }
    }

    MOXLabel {
        objectName: "instrumentValue_noVehicle"
        visible: !root._fact
        text: qsTr("Connect a vehicle to configure this value.")
    }

    ColumnLayout {
        visible: !!root._fact
        spacing: ScreenTools.defaultFontPixelHeight / 2

        MOXGroupBox {
            heading: qsTr("Telemetry")
            Layout.fillWidth: true
            Layout.minimumWidth: contentImplicitWidth

            GridLayout {
                columns: 2
                MOXLabel { text: qsTr("Group") }
                MOXComboBox {
                    objectName: "instrumentValue_factGroup"
                    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 26
                    model: root.instrumentValueData ? root.instrumentValueData.factGroupNames : []
                    currentIndex: root.instrumentValueData ? model.indexOf(root.instrumentValueData.factGroupName) : -1
                    onActivated: (index) => {
                        root.instrumentValueData.setFact(model[index], "")
                        root.instrumentValueData.icon = ""
                        root.instrumentValueData.text = root.instrumentValueData.fact ? root.instrumentValueData.fact.shortDescription : ""
                    }
                }
                MOXLabel { text: qsTr("Value") }
                MOXComboBox {
                    objectName: "instrumentValue_factName"
                    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 26
                    model: root.instrumentValueData ? root.instrumentValueData.factValueNames : []
                    currentIndex: root.instrumentValueData ? model.indexOf(root.instrumentValueData.factName) : -1
                    onActivated: (index) => {
                        root.instrumentValueData.setFact(root.instrumentValueData.factGroupName, model[index])
                        root.instrumentValueData.icon = ""
                        root.instrumentValueData.text = root.instrumentValueData.fact ? root.instrumentValueData.fact.shortDescription : ""
                    }
                }
            }
        }

        MOXGroupBox {
            heading: qsTr("Label")
            Layout.fillWidth: true
            Layout.minimumWidth: contentImplicitWidth

            GridLayout {
                columns: 3

                ButtonGroup { id: labelKind }

                MOXRadioButton {
                    id: iconRadio
                    objectName: "instrumentValue_iconRadio"
                    text: qsTr("Icon")
                    ButtonGroup.group: labelKind
                    checked: !!root.instrumentValueData && root.instrumentValueData.icon !== ""
                    onClicked: {
                        root.instrumentValueData.text = ""
                        root.instrumentValueData.icon = root._firstIcon
                    }
                }
                Rectangle {
                    implicitWidth: ScreenTools.minTouchPixels
                    implicitHeight: implicitWidth
                    color: editPalette.windowCard
                    opacity: iconRadio.checked ? 1 : 0.3
                    MOXColoredImage {
                        id: iconPreview
                        anchors.centerIn: parent
                        width: parent.width * 0.75
                        height: width
                        source: "/InstrumentValueIcons/" + (root.instrumentValueData && root.instrumentValueData.icon !== "" ? root.instrumentValueData.icon : root._firstIcon)
                        color: editPalette.textPrimary
                    }
                }
                MOXButton {
                    objectName: "instrumentValue_changeIcon"
                    text: qsTr("Change")
                    enabled: iconRadio.checked
                    onClicked: iconPickerFactory.open({ currentIcon: root.instrumentValueData.icon, updateIcon: (name) => { root.instrumentValueData.icon = name } })
                }

                MOXRadioButton {
                    id: textRadio
                    objectName: "instrumentValue_textRadio"
                    text: qsTr("Text")
                    ButtonGroup.group: labelKind
                    checked: !!root.instrumentValueData && root.instrumentValueData.icon === ""
                    onClicked: {
                        root.instrumentValueData.icon = ""
                        root.instrumentValueData.text = root._fact ? root._fact.shortDescription : qsTr("Label")
                    }
                }
                MOXTextField {
                    objectName: "instrumentValue_text"
                    Layout.columnSpan: 2
                    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 20
                    enabled: textRadio.checked
                    text: !root.instrumentValueData ? "" : (textRadio.checked ? root.instrumentValueData.text : (root._fact ? root._fact.shortDescription : qsTr("Label")))
                    onEditingFinished: root.instrumentValueData.text = text
                }

                MOXLabel { text: qsTr("Size") }
                MOXComboBox {
                    objectName: "instrumentValue_size"
                    Layout.columnSpan: 2
                    Layout.fillWidth: true
                    model: root.valueGrid ? root.valueGrid.fontSizeNames : []
                    currentIndex: root.valueGrid ? root.valueGrid.fontSize : 0
                    onActivated: (index) => root.valueGrid.fontSize = index
                }

                MOXCheckBoxSlider {
                    objectName: "instrumentValue_showUnits"
                    Layout.columnSpan: 3
                    text: qsTr("Show Units")
                    checked: !!root.instrumentValueData && root.instrumentValueData.showUnits
                    onClicked: root.instrumentValueData.showUnits = checked
                }
            }
        }

        MOXGroupBox {
            heading: qsTr("Value range")
            Layout.fillWidth: true
            Layout.minimumWidth: contentImplicitWidth

            ColumnLayout {
                spacing: ScreenTools.defaultFontPixelHeight / 4

                RowLayout {
                    MOXLabel { text: qsTr("Type") }
                    MOXComboBox {
                        objectName: "instrumentValue_rangeType"
                        model: root.instrumentValueData ? root.instrumentValueData.rangeTypeNames : []
                        currentIndex: root.instrumentValueData ? root.instrumentValueData.rangeType : 0
                        onActivated: (index) => root.instrumentValueData.rangeType = index
                    }
                }

                MOXLabel {
                    readonly property int _type: root.instrumentValueData ? root.instrumentValueData.rangeType : 0
                    visible: _type !== InstrumentValueData.NoRangeInfo
                    Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 50
                    wrapMode: Text.WordWrap
                    text: _type === InstrumentValueData.ColorRange ? qsTr("Specify the color you want to apply based on value ranges. The color will be applied to the icon if available, otherwise to the value itself.")
                        : (_type === InstrumentValueData.IconSelectRange ? qsTr("Specify the icon you want to display based on value ranges.")
                        : qsTr("Specify the icon opacity you want based on value ranges."))
                }

                MOXLayoutRepeater {
                    model: root.instrumentValueData && root.instrumentValueData.rangeType !== InstrumentValueData.NoRangeInfo ? root.instrumentValueData.rangeValues : []

                    delegate: RowLayout {
                        id: rangeRow
                        required property var modelData
                        required property int index
                        readonly property int _type: root.instrumentValueData.rangeType
                        spacing: ScreenTools.defaultFontPixelWidth

                        MOXColoredImage {
                            objectName: "instrumentValue_rangeDelete" + rangeRow.index
                            Layout.preferredWidth: ScreenTools.defaultFontPixelHeight
                            Layout.preferredHeight: ScreenTools.defaultFontPixelHeight
                            source: "/res/TrashDelete.svg"
                            color: editPalette.textPrimary
                            TapHandler { onTapped: root.instrumentValueData.removeRangeValue(rangeRow.index) }
                        }
                        MOXTextField {
                            objectName: "instrumentValue_rangeValue" + rangeRow.index
                            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 10
                            text: rangeRow.modelData
                            onEditingFinished: {
                                const number = parseFloat(text)
                                if (isFinite(number)) {
                                    root.updateListEntry("rangeValues", rangeRow.index, number)
                                }
                            }
                        }
                        MOXCheckBox {
                            visible: rangeRow._type === InstrumentValueData.ColorRange
                            checked: visible && root.instrumentValueData.isValidColor(root.instrumentValueData.rangeColors[rangeRow.index])
                            onClicked: root.updateListEntry("rangeColors", rangeRow.index, checked ? "green" : root.instrumentValueData.invalidColor())
                        }
                        ClickableColor {
                            visible: rangeRow._type === InstrumentValueData.ColorRange
                            readonly property var _entry: visible ? root.instrumentValueData.rangeColors[rangeRow.index] : undefined
                            color: _entry !== undefined && root.instrumentValueData.isValidColor(_entry) ? _entry : editPalette.textPrimary
                            onColorSelected: (selected) => root.updateListEntry("rangeColors", rangeRow.index, selected)
                        }
                        MOXColoredImage {
                            visible: rangeRow._type === InstrumentValueData.IconSelectRange
                            Layout.preferredWidth: ScreenTools.defaultFontPixelHeight * 1.5
                            Layout.preferredHeight: Layout.preferredWidth
                            source: visible ? "/InstrumentValueIcons/" + root.instrumentValueData.rangeIcons[rangeRow.index] : ""
                            color: editPalette.textPrimary
                            TapHandler {
                                onTapped: iconPickerFactory.open({ currentIcon: root.instrumentValueData.rangeIcons[rangeRow.index],
                                                                   updateIcon: (name) => root.updateListEntry("rangeIcons", rangeRow.index, name) })
                            }
                        }
                        MOXTextField {
                            objectName: "instrumentValue_rangeOpacity" + rangeRow.index
                            visible: rangeRow._type === InstrumentValueData.OpacityRange
                            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 8
                            text: visible ? root.instrumentValueData.rangeOpacities[rangeRow.index] : ""
                            onEditingFinished: {
                                const number = parseFloat(text)
                                if (isFinite(number)) {
                                    root.updateListEntry("rangeOpacities", rangeRow.index, number)
                                }
                            }
                        }
                    }
                }

                MOXButton {
                    objectName: "instrumentValue_addRangeRow"
                    visible: !!root.instrumentValueData && root.instrumentValueData.rangeType !== InstrumentValueData.NoRangeInfo
                    text: qsTr("Add Row")
                    onClicked: root.instrumentValueData.addRangeValue()
                }
            }
        }
    }

    MOXPalette { id: editPalette }

    MOXPopupDialogFactory {
        id: iconPickerFactory
        dialogComponent: Component {
            MOXPopupDialog {
                id: picker
                objectName: "instrumentValueIconPicker"
                title: qsTr("Select Icon")
                buttons: Dialog.Close
                property string currentIcon
                property var updateIcon

                GridLayout {
                    columns: 10
                    columnSpacing: 0
                    rowSpacing: 0
                    MOXLayoutRepeater {
                        model: root.valueGrid ? root.valueGrid.iconNames : []
                        delegate: Rectangle {
                            required property string modelData
                            readonly property bool _current: modelData === picker.currentIcon
                            implicitWidth: ScreenTools.minTouchPixels
                            implicitHeight: implicitWidth
                            color: _current ? editPalette.textPrimary : editPalette.window
                            MOXColoredImage {
                                anchors.centerIn: parent
                                width: parent.width * 0.75
                                height: width
                                source: "/InstrumentValueIcons/" + parent.modelData
                                color: parent._current ? editPalette.window : editPalette.textPrimary
                            }
                            TapHandler {
                                onTapped: {
                                    picker.updateIcon(parent.modelData)
                                    picker.close()
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
