import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Aerivon
import Aerivon.FactControls
import Aerivon.Controls
import MOX

// The PX4 airframe page: the vehicle's airframe, the frame types of the airframe catalogue
// filtered by category, the airframes of the selected type, and "Apply and Restart", which
// writes the choice and restarts the vehicle into it.
SetupPage {
    id: setupPage
    pageComponent: pageComponent

    Component {
        id: pageComponent

        Item {
            id: page
            width: Math.max(setupPage.availableWidth, pageColumn.width)
            height: pageColumn.height

            AirframeComponentController { id: controller }
            MOXPalette { id: pagePalette }

            readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2
            readonly property real _cardWidth: ScreenTools.defaultFontPixelWidth * 22
            readonly property real _detailWidth: ScreenTools.defaultFontPixelWidth * 40
            readonly property var _categoryKeys: ["", "Copter", "Plane", "VTOL", "Rover", "Other"]
            readonly property var _categoryLabels: [qsTr("All"), qsTr("Copter"), qsTr("Plane"), qsTr("VTOL"), qsTr("Rover"), qsTr("Other")]
            readonly property var _types: controller.airframeTypes
            readonly property var _currentType: _typeNamed(controller.currentAirframeType)
            readonly property bool _sideBySide: setupPage.availableWidth >= _cardWidth * 2 + _detailWidth + _margin * 4

            property int filterIndex: _currentType ? Math.max(0, _categoryKeys.indexOf(_currentType.category)) : 0
            property var selectedType: _currentType
            property int pendingId: 0
            property string pendingName: ""

            function _typeNamed(name) {
                for (let i = 0; i < _types.length; i++) {
                    if (_types[i].name === name) {
                        return _types[i]
                    }
                }
                return null
            }
            function _passes(type) {
                return filterIndex === 0 || type.category === _categoryKeys[filterIndex]
            }
            function _visibleCount() {
                let count = 0
                for (let i = 0; i < _types.length; i++) {
                    if (_passes(_types[i])) {
                        count++
                    }
                }
                return count
            }
            function _objectKey(text) {
                return text.replace(/[^A-Za-z0-9]/g, "")
            }
            function _selectType(type) {
                selectedType = type
                _clearPending()
            }
            function _clearPending() {
                pendingId = 0
                pendingName = ""
                controller.autostartId = controller.currentAutostartId
            }
            function _pick(airframe) {
                if (airframe.autostartId === controller.currentAutostartId) {
                    _clearPending()
                } else {
                    pendingId = airframe.autostartId
                    pendingName = airframe.text
                    controller.autostartId = airframe.autostartId
                }
            }
            function _confirmApply() {
                Aerivon.showMessageDialog(page, qsTr("Apply and Restart"),
                                          qsTr("Clicking 'Apply' will save the changes you have made to your airframe configuration.") + "\n\n"
                                          + qsTr("All vehicle parameters other than Radio Calibration will be reset.") + "\n\n"
                                          + qsTr("Your vehicle will also be restarted in order to complete the process."),
                                          Dialog.Apply | Dialog.Cancel, function() { controller.changeAutostart() })
            }

            ColumnLayout {
                id: pageColumn
                width: Math.max(setupPage.availableWidth, implicitWidth)
                spacing: page._margin

                // A configuration the catalogue does not know: only the way back to a standard one.
                ConfigRowsPanel {
                    Layout.fillWidth: true
                    visible: controller.showCustomConfigPanel

                    MOXLabel {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: qsTr("Your vehicle is using a custom airframe configuration. This configuration can only be modified through the Parameter Editor.\n\nIf you want to reset your airframe configuration and select a standard configuration, click 'Reset' below.")
                    }
                    MOXButton {
                        objectName: "airframe_customReset"
                        text: qsTr("Reset")
                        enabled: controller.parameterExists(-1, "SYS_AUTOSTART")
                        onClicked: controller.getParameterFact(-1, "SYS_AUTOSTART").value = 0
                    }
                }

                ConfigRowsPanel {
                    objectName: "airframe_header"
                    Layout.fillWidth: true
                    visible: !controller.showCustomConfigPanel

                    RowLayout {
                        spacing: ScreenTools.defaultFontPixelWidth * 2
                        Rectangle {
                            Layout.preferredWidth: ScreenTools.defaultFontPixelHeight * 5
                            Layout.preferredHeight: Layout.preferredWidth
                            color: "white"
                            radius: ScreenTools.defaultBorderRadius * 2
                            Image {
                                anchors.fill: parent
                                anchors.margins: parent.width * 0.08
                                fillMode: Image.PreserveAspectFit
                                sourceSize.width: width
                                source: page._currentType ? page._currentType.imageResource : "qrc:/qmlimages/Airframe/AirframeUnknown.svg"
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            MOXLabel { text: qsTr("Connected airframe"); color: pagePalette.textSecondary }
                            MOXLabel {
                                objectName: "airframe_currentName"
                                font.pointSize: ScreenTools.largeFontPointSize
                                font.bold: true
                                text: page._currentType ? controller.currentVehicleName : qsTr("Airframe is not set")
                            }
                            MOXLabel {
                                Layout.fillWidth: true
                                wrapMode: Text.WordWrap
                                text: page._currentType ? qsTr("SYS_AUTOSTART %1 - %2").arg(controller.currentAutostartId).arg(controller.currentAirframeType)
                                                        : qsTr("Select a frame type below, then choose your airframe.")
                            }
                        }
                    }
                }

                ConfigRowsFilterBar {
                    objectName: "airframe_filter"
                    visible: !controller.showCustomConfigPanel
                    filterLabels: page._categoryLabels
                    filterIndex: page.filterIndex
                    summary: qsTr("Showing %1 of %2 frame types.").arg(page._visibleCount()).arg(page._types.length)
                    onFilterActivated: (index) => page.filterIndex = index
                }

                GridLayout {
                    Layout.fillWidth: true
                    visible: !controller.showCustomConfigPanel
                    columns: page._sideBySide ? 2 : 1
                    columnSpacing: page._margin
                    rowSpacing: page._margin

                    Flow {
                        Layout.fillWidth: true
                        // A Flow's implicit width is all its cards in one row: left to the layout,
                        // it widened the page past the window. It takes the width given and wraps.
                        Layout.preferredWidth: 0
                        Layout.minimumWidth: page._cardWidth
                        Layout.alignment: Qt.AlignTop
                        Layout.preferredHeight: implicitHeight
                        spacing: page._margin

                        MOXLabel {
                            visible: page._visibleCount() === 0
                            text: qsTr("No frame types match.")
                        }

                        Repeater {
                            model: page._types

                            Rectangle {
                                id: card
                                objectName: "airframe_card_" + page._objectKey(modelData.name)
                                required property var modelData
                                readonly property bool _selected: page.selectedType === modelData
                                visible: page._passes(modelData)
                                width: page._cardWidth
                                height: cardColumn.implicitHeight + page._margin * 2
                                radius: ScreenTools.defaultBorderRadius * 2
                                color: pagePalette.windowCard
                                border.width: _selected ? 2 : 1
                                border.color: _selected ? pagePalette.accent : pagePalette.borderSubtle

                                ColumnLayout {
                                    id: cardColumn
                                    anchors.left: parent.left
                                    anchors.right: parent.right
                                    anchors.top: parent.top
                                    anchors.margins: page._margin
                                    Rectangle {
                                        Layout.fillWidth: true
                                        Layout.preferredHeight: width * 0.6
                                        color: "white"
                                        radius: ScreenTools.defaultBorderRadius * 2
                                        Image {
                                            anchors.fill: parent
                                            anchors.margins: 4
                                            fillMode: Image.PreserveAspectFit
                                            sourceSize.height: height
                                            source: card.modelData.imageResource
                                        }
                                        MOXChip {
                                            anchors.top: parent.top
                                            anchors.right: parent.right
                                            anchors.margins: 4
                                            visible: card.modelData.name === controller.currentAirframeType
                                            text: qsTr("Current")
                                            textColor: "black"
                                        }
                                    }
                                    MOXLabel {
                                        Layout.fillWidth: true
                                        wrapMode: Text.WordWrap
                                        font.bold: true
                                        text: card.modelData.name
                                    }
                                    MOXLabel {
                                        Layout.fillWidth: true
                                        color: pagePalette.textSecondary
                                        font.pointSize: ScreenTools.smallFontPointSize
                                        text: card.modelData.category + " - " + qsTr("%n airframe(s)", "", card.modelData.airframes.length)
                                    }
                                }
                                MOXMouseArea {
                                    anchors.fill: parent
                                    onClicked: page._selectType(card.modelData)
                                }
                            }
                        }
                    }

                    ConfigRowsPanel {
                        objectName: "airframe_detail"
                        Layout.preferredWidth: page._sideBySide ? page._detailWidth : -1
                        Layout.fillWidth: !page._sideBySide
                        Layout.alignment: Qt.AlignTop

                        RowLayout {
                            Rectangle {
                                visible: page.selectedType !== null
                                Layout.preferredWidth: ScreenTools.defaultFontPixelHeight * 3
                                Layout.preferredHeight: Layout.preferredWidth
                                color: "white"
                                radius: ScreenTools.defaultBorderRadius
                                Image {
                                    anchors.fill: parent
                                    anchors.margins: 2
                                    fillMode: Image.PreserveAspectFit
                                    sourceSize.width: width
                                    source: page.selectedType ? page.selectedType.imageResource : ""
                                }
                            }
                            ColumnLayout {
                                MOXLabel {
                                    font.bold: true
                                    text: page.selectedType ? page.selectedType.name.toUpperCase() : qsTr("Airframes")
                                }
                                MOXLabel {
                                    color: pagePalette.textSecondary
                                    text: page.selectedType
                                          ? page.selectedType.category + " - " + qsTr("%n airframe(s)", "", page.selectedType.airframes.length)
                                          : qsTr("Select a frame type to choose an airframe.")
                                }
                            }
                        }

                        Repeater {
                            model: page.selectedType ? page.selectedType.airframes : []

                            Rectangle {
                                id: airframeRow
                                objectName: "airframe_row_" + modelData.autostartId
                                required property var modelData
                                readonly property bool _marked: modelData.autostartId === (page.pendingId !== 0 ? page.pendingId : controller.currentAutostartId)
                                Layout.fillWidth: true
                                implicitHeight: airframeRowLayout.implicitHeight + page._margin
                                radius: ScreenTools.defaultBorderRadius
                                color: _marked ? pagePalette.accentSubtle : "transparent"
                                border.color: _marked ? pagePalette.accent : "transparent"

                                RowLayout {
                                    id: airframeRowLayout
                                    anchors.fill: parent
                                    anchors.leftMargin: page._margin / 2
                                    anchors.rightMargin: page._margin / 2
                                    MOXLabel { Layout.fillWidth: true; text: airframeRow.modelData.text; wrapMode: Text.WordWrap }
                                    MOXChip {
                                        visible: airframeRow.modelData.autostartId === controller.currentAutostartId
                                        text: qsTr("Current")
                                    }
                                    MOXLabel {
                                        font.family: ScreenTools.fixedFontFamily
                                        color: pagePalette.textSecondary
                                        text: airframeRow.modelData.autostartId
                                    }
                                }
                                MOXMouseArea {
                                    anchors.fill: parent
                                    onClicked: page._pick(airframeRow.modelData)
                                }
                            }
                        }

                        MOXLabel {
                            objectName: "airframe_hint"
                            Layout.fillWidth: true
                            Layout.preferredWidth: page._detailWidth - page._margin * 2
                            wrapMode: Text.WordWrap
                            text: !controller.canChangeAirframe
                                  ? qsTr("This vehicle has no SYS_AUTOCONFIG parameter: the airframe can be looked up here but not changed.")
                                  : page.pendingId !== 0
                                    ? qsTr("Selected: %1 (%2). Click 'Apply and Restart' to change the airframe.").arg(page.pendingName).arg(page.pendingId)
                                    : qsTr("Choose an airframe, then click 'Apply and Restart'.")
                        }
                        RowLayout {
                            visible: page.pendingId !== 0
                            MOXButton {
                                objectName: "airframe_discard"
                                text: qsTr("Discard")
                                onClicked: page._clearPending()
                            }
                            MOXButton {
                                objectName: "airframe_apply"
                                text: qsTr("Apply and Restart")
                                enabled: !controller.changing && controller.canChangeAirframe
                                onClicked: page._confirmApply()
                            }
                        }
                    }
                }
            }
        }
    }
}
