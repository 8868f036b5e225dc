import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The vehicle parameter editor: search, category and group list, the parameter table and the
// tools menu (refresh, resets, load for review, save, favourites, reboot).
Item {
    id: page

    objectName: "parameterEditor"

    property ParameterEditorController controller: ParameterEditorController { }
    readonly property var _vehicle: controller.vehicle
    readonly property bool _searchFilter: searchField.displayText.trim() !== "" || controller.showModifiedOnly || controller.showFavoritesOnly
    readonly property bool _showRCToParam: _vehicle ? _vehicle.px4Firmware === true : false
    readonly property var _appSettings: Aerivon.settingsManager ? Aerivon.settingsManager.appSettings : null
    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2
    property var _editorDialogFact: null

    function valueText(fact) {
        if (!fact) {
            return ""
        }
        if (fact.enumStrings.length === 0) {
            return fact.valueString + " " + fact.units
        }
        if (fact.bitmaskStrings.length !== 0) {
            return fact.selectedBitmaskStrings.join(",")
        }
        return fact.enumStringValue
    }

    function openEditor(fact) {
        _editorDialogFact = fact
        editorDialogFactory.open({ fact: fact, showRCToParam: _showRCToParam })
    }

    RowLayout {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: ScreenTools.defaultFontPixelWidth

        MOXTextField {
            id: searchField
            objectName: "parameterEditor_searchField"
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 25
            placeholderText: qsTr("Search")
            onDisplayTextChanged: page.controller.searchText = displayText
        }
        MOXButton {
            text: qsTr("Clear")
            onClicked: {
                if (ScreenTools.isMobile) {
                    Qt.inputMethod.hide()
                }
                clearTimer.start()
            }
        }
        MOXCheckBox {
            objectName: "parameterEditor_hideReadOnly"
            text: qsTr("Hide read-only")
            checked: page.controller.hideReadOnly
            onClicked: page.controller.hideReadOnly = checked
        }
        Item { Layout.fillWidth: true }
        MOXButton {
            objectName: "parameterEditor_toolsButton"
            text: qsTr("Tools")
            onClicked: toolsMenu.popup()
        }
    }

    Timer {
        id: clearTimer
        interval: 100
        onTriggered: {
            searchField.text = ""
            page.controller.searchText = ""
        }
    }

    RowLayout {
        id: tabRow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.topMargin: page._margin
        spacing: 0

        property int currentIndex: 0
        onCurrentIndexChanged: {
            page.controller.showModifiedOnly = currentIndex === 1
            page.controller.showFavoritesOnly = currentIndex === 2
        }

        MOXLayoutRepeater {
            model: [qsTr("Full List"), qsTr("Modified"), qsTr("Favorites")]
            MOXButton {
                objectName: "parameterEditor_tab" + index
                text: modelData
                checkable: true
                checked: tabRow.currentIndex === index
                onClicked: tabRow.currentIndex = index
            }
        }
        Item { Layout.fillWidth: true }
    }

    MOXFlickable {
        id: groupList
        objectName: "parameterEditor_groupList"
        anchors.left: parent.left
        anchors.top: tabRow.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: page._margin
        // Wide enough for the widest group button shown ("Multicopter Rate Control" was cut
        // short in 25 characters), at most 40 characters.
        property real _widestButton: 0
        width: visible ? Math.min(ScreenTools.defaultFontPixelWidth * 40, Math.max(ScreenTools.defaultFontPixelWidth * 25, _widestButton)) : 0
        visible: !page._searchFilter
        contentHeight: groupColumn.height
        clip: true

        Column {
            id: groupColumn
            width: parent.width
            spacing: ScreenTools.defaultFontPixelHeight / 4

            Repeater {
                model: page.controller.categories

                Column {
                    width: groupColumn.width
                    readonly property var category: object

                    SectionHeader {
                        width: parent.width
                        text: category.name
                        checked: page.controller.currentCategory === category
                        onClicked: {
                            page.controller.currentCategory = category
                            checked = Qt.binding(function () { return page.controller.currentCategory === category })
                        }
                    }
                    Repeater {
                        model: page.controller.currentCategory === category ? category.groups : 0
                        MOXButton {
                            width: parent.width
                            height: ScreenTools.defaultFontPixelHeight * 2
                            text: object.name
                            onImplicitWidthChanged: groupList._widestButton = Math.max(groupList._widestButton, implicitWidth)
                            Component.onCompleted: groupList._widestButton = Math.max(groupList._widestButton, implicitWidth)
                            checkable: true
                            checked: page.controller.currentGroup === object
                            onClicked: page.controller.currentGroup = object
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        id: tableHeader
        anchors.left: groupList.right
        anchors.leftMargin: groupList.visible ? page._margin : 0
        anchors.right: parent.right
        anchors.top: tabRow.bottom
        anchors.topMargin: page._margin
        height: ScreenTools.defaultFontPixelHeight * 1.5
        color: Aerivon.globalPalette.windowPanel !== undefined ? Aerivon.globalPalette.windowPanel : "transparent"

        Row {
            anchors.fill: parent
            Repeater {
                model: 4
                MOXLabel {
                    width: table.columnWidthProvider(index)
                    height: tableHeader.height
                    verticalAlignment: Text.AlignVCenter
                    font.bold: true
                    text: page.controller.parameters ? page.controller.parameters.headerData(index, Qt.Horizontal) : ""
                }
            }
        }
    }

    TableView {
        id: table
        objectName: "parameterEditor_table"
        anchors.left: tableHeader.left
        anchors.right: parent.right
        anchors.top: tableHeader.bottom
        anchors.bottom: parent.bottom
        clip: true
        model: page.controller.parameters
        columnSpacing: 1
        rowSpacing: 1
        boundsBehavior: Flickable.StopAtBounds

        // Room for the longest name a parameter can have (16 characters, the widest letter each)
        // and the read-only lock after it.
        readonly property real _nameWidth: Math.ceil(longestNameMetrics.advanceWidth) + ScreenTools.defaultFontPixelHeight
                                           + ScreenTools.defaultFontPixelWidth * 1.5
        TextMetrics {
            id: longestNameMetrics
            font.pointSize: ScreenTools.defaultFontPointSize
            font.family: ScreenTools.normalFontFamily
            text: "WWWWWWWWWWWWWWWW"
        }
        // The value column takes the widest value its rows show ("Analog Voltage and Current"),
        // up to a share of the table, instead of cutting it beside an empty description.
        property real _widestValue: 0
        readonly property real _favoriteWidth: ScreenTools.defaultFontPixelHeight * 1.5 + ScreenTools.defaultFontPixelWidth
        readonly property real _valueWidth: Math.min(Math.max(ScreenTools.defaultFontPixelWidth * 16, _widestValue + ScreenTools.defaultFontPixelWidth * 2),
                                                     Math.max(ScreenTools.defaultFontPixelWidth * 16, width * 0.45))
        function _valueShown(textWidth) {
            if (textWidth > _widestValue) {
                _widestValue = textWidth
                Qt.callLater(table.forceLayout)
            }
        }
        columnWidthProvider: function (column) {
            switch (column) {
            case 0: return _favoriteWidth
            case 1: return _nameWidth
            case 2: return _valueWidth
            default: return Math.max(ScreenTools.defaultFontPixelWidth * 20, table.width - _favoriteWidth - _nameWidth - _valueWidth - 3)
            }
        }
        onModelChanged: {
            _widestValue = 0
            positionViewAtRow(0, TableView.AlignTop)
            relayoutTimer.restart()
        }
        onTopRowChanged: relayoutTimer.restart()

        Timer {
            id: relayoutTimer
            interval: 500
            onTriggered: table.forceLayout()
        }

        delegate: Rectangle {
            required property int row
            required property int column
            required property var display
            required property var fact
            // Tall enough for the favourite's check box, which every row has.
            implicitHeight: Math.max(ScreenTools.defaultFontPixelHeight * 1.5, favoriteCheck.implicitHeight)
            color: row % 2 ? (Aerivon.globalPalette.windowPanel !== undefined ? Aerivon.globalPalette.windowPanel : "transparent") : "transparent"

            readonly property bool _modified: fact && fact.defaultValueAvailable && !fact.valueEqualsDefault

            MOXCheckBox {
                id: favoriteCheck
                anchors.verticalCenter: parent.verticalCenter
                visible: column === 0
                checked: fact ? page.controller.favoriteParameterNames.indexOf(fact.name) !== -1 : false
                onClicked: if (fact) page.controller.toggleFavorite(fact.name)
            }
            Row {
                anchors.verticalCenter: parent.verticalCenter
                visible: column === 1
                spacing: ScreenTools.defaultFontPixelWidth / 2
                MOXLabel { text: fact ? fact.name : "" }
                MOXColoredImage {
                    visible: fact ? fact.readOnly : false
                    height: ScreenTools.defaultFontPixelHeight
                    width: height
                    source: "qrc:/InstrumentValueIcons/lock-closed.svg"
                    color: Aerivon.globalPalette.textPrimary
                }
            }
            MOXLabel {
                anchors.verticalCenter: parent.verticalCenter
                visible: column === 2
                width: table._valueWidth - ScreenTools.defaultFontPixelWidth
                onImplicitWidthChanged: if (visible) table._valueShown(implicitWidth)
                Component.onCompleted: if (visible) table._valueShown(implicitWidth)
                elide: Text.ElideRight
                maximumLineCount: 1
                font.bold: parent._modified
                color: parent._modified ? (Aerivon.globalPalette.modifiedParamValue !== undefined ? Aerivon.globalPalette.modifiedParamValue
                                                                                                   : Aerivon.globalPalette.warningText)
                                        : Aerivon.globalPalette.textPrimary
                text: column === 2 ? page.valueText(fact) : ""
            }
            MOXLabel {
                anchors.verticalCenter: parent.verticalCenter
                visible: column === 3
                text: column === 3 && display !== undefined ? display : ""
            }
            MouseArea {
                anchors.fill: parent
                enabled: column !== 0
                onClicked: page.openEditor(fact)
            }
        }
    }

    MOXMenu {
        id: toolsMenu

        MOXMenuItem { text: qsTr("Refresh"); onTriggered: page.controller.refresh() }
        MOXMenuItem {
            text: qsTr("Reset all to firmware's defaults")
            onTriggered: page.confirm(qsTr("Reset All"),
                                     qsTr("Select Reset to reset all parameters to their defaults.\n\nNote that this will also completely reset everything, including UAVCAN nodes, all vehicle settings, setup and calibrations."),
                                     Dialog.Cancel | Dialog.Reset, function () { page.controller.resetAllToDefaults() })
        }
        MOXMenuItem {
            text: qsTr("Reset to vehicle's configuration defaults")
            visible: page._vehicle ? page._vehicle.apmFirmware !== true : true
            height: visible ? implicitHeight : 0
            onTriggered: page.confirm(qsTr("Reset All"), qsTr("Select Reset to reset all parameters to the vehicle's configuration defaults."),
                                     Dialog.Cancel | Dialog.Reset, function () { page.controller.resetAllToVehicleConfiguration() })
        }
        MOXMenuSeparator { }
        MOXMenuItem {
            objectName: "parameterEditor_toolLoadFromFile"
            text: qsTr("Load from file for review...")
            onTriggered: {
                fileDialog.title = qsTr("Load Parameters")
                fileDialog.openForLoad()
            }
        }
        MOXMenuItem {
            text: qsTr("Save to file...")
            onTriggered: {
                fileDialog.title = qsTr("Save Parameters")
                fileDialog.openForSave()
            }
        }
        MOXMenuSeparator { }
        MOXMenuItem { text: qsTr("Clear all favorites"); onTriggered: page.controller.clearAllFavorites() }
        MOXMenuSeparator { visible: page._showRCToParam; height: visible ? implicitHeight : 0 }
        MOXMenuItem {
            text: qsTr("Clear all RC to Param")
            visible: page._showRCToParam
            height: visible ? implicitHeight : 0
            onTriggered: page._vehicle.clearAllParamMapRC()
        }
        MOXMenuSeparator { }
        MOXMenuItem {
            text: qsTr("Reboot Vehicle")
            onTriggered: page.confirm(qsTr("Reboot Vehicle"), qsTr("Select Ok to reboot vehicle."), Dialog.Cancel | Dialog.Ok,
                                      function () { if (page._vehicle) page._vehicle.rebootVehicle() })
        }
    }

    MOXPopupDialogFactory {
        id: messageDialogFactory
        dialogComponent: MOXSimpleMessageDialog { }
    }

    function confirm(title, text, buttons, acceptFunction) {
        messageDialogFactory.open({ title: title, text: text, buttons: buttons, acceptFunction: acceptFunction })
    }

    MOXFileDialog {
        id: fileDialog
        folder: page._appSettings ? page._appSettings.parameterSavePath : ""
        nameFilters: [qsTr("Parameter Files (*.%1)").arg(page._appSettings ? page._appSettings.parameterFileExtension : "params"),
                      qsTr("Mission Planner Files (*.param)"), qsTr("All Files (*)")]
        onAcceptedForSave: (file) => {
            page.controller.saveToFile(file)
            close()
        }
        onAcceptedForLoad: (file) => {
            close()
            if (page.controller.buildDiffFromFile(file)) {
                diffDialogFactory.open({ paramController: page.controller })
            }
        }
    }

    MOXPopupDialogFactory {
        id: editorDialogFactory
        dialogComponent: ParameterEditorDialog { }
    }
    MOXPopupDialogFactory {
        id: diffDialogFactory
        dialogComponent: ParameterDiffDialog { }
    }
}
