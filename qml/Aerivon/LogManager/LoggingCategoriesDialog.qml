import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import MOX
import Aerivon.Controls
import Aerivon.Logging

// Searches the logging categories and switches their debug output on and off.
MOXPopupDialog {
    id: root

    title: qsTr("Logging Categories")
    buttons: Dialog.Close

    readonly property real _switchWidth: measureSwitch.width
    readonly property real _rowSpacing: ScreenTools.defaultFontPixelHeight / 4

    // The stored entry of an active-list entry: a group shown as "ADSB.*" is stored as "ADSB.".
    function storedCategoryName(entry) {
        return entry.endsWith(".*") ? entry.substring(0, entry.length - 1) : entry
    }

    MOXCheckBoxSlider { id: measureSwitch; visible: false }

    ColumnLayout {
        width: Math.max(ScreenTools.defaultFontPixelWidth * 50, categoryTree.implicitWidth)
        spacing: ScreenTools.defaultFontPixelHeight / 2

        MOXGroupBox {
            heading: qsTr("Search")
            RowLayout {
                Layout.fillWidth: true
                MOXTextField {
                    id: searchField
                    objectName: "loggingCategories_search"
                    Layout.fillWidth: true
                    placeholderText: qsTr("Filter categories…")
                    onTextChanged: searchTimer.restart()
                }
                MOXButton {
                    text: qsTr("Clear")
                    onClicked: searchField.text = ""
                }
            }
            Timer {
                id: searchTimer
                interval: 200
                onTriggered: MOXLoggingCategoryManager.setFilterText(searchField.text)
            }
        }

        MOXGroupBox {
            heading: qsTr("Active Categories")
            showDividers: false
            Repeater {
                model: MOXLoggingCategoryManager.enabledCategories
                MOXCheckBoxSlider {
                    Layout.fillWidth: true
                    text: modelData
                    checked: true
                    onClicked: if (!checked) MOXLoggingCategoryManager.setCategoryEnabled(root.storedCategoryName(modelData), false)
                }
            }
            MOXButton {
                objectName: "loggingCategories_resetAll"
                text: qsTr("Reset All")
                onClicked: MOXLoggingCategoryManager.disableAllCategories()
            }
        }

        MOXGroupBox {
            heading: qsTr("Categories")
            visible: searchField.text === ""
            TreeView {
                id: categoryTree
                objectName: "loggingCategories_tree"
                property real widestRow: ScreenTools.defaultFontPixelWidth
                Layout.fillWidth: true
                Layout.preferredHeight: contentHeight > 0 ? contentHeight : ScreenTools.defaultFontPixelHeight * 30
                Layout.preferredWidth: widestRow
                implicitWidth: widestRow
                interactive: false
                clip: true
                rowSpacing: root._rowSpacing
                model: MOXLoggingCategoryManager.treeModel

                delegate: Item {
                    id: treeRow
                    required property TreeView treeView
                    required property bool expanded
                    required property bool hasChildren
                    required property int depth
                    required property int row
                    required property string shortName
                    required property string fullName
                    required property bool categoryEnabled

                    implicitHeight: rowSwitch.implicitHeight
                    implicitWidth: rowLayout.implicitWidth

                    function _rowWidth() {
                        return (depth > 0 ? depth * ScreenTools.defaultFontPixelWidth + root._rowSpacing : 0)
                            + (hasChildren ? ScreenTools.defaultFontPixelHeight / 2 + root._rowSpacing : 0)
                            + root._switchWidth + ScreenTools.defaultFontPixelWidth * shortName.length
                    }
                    Component.onCompleted: categoryTree.widestRow = Math.max(categoryTree.widestRow, _rowWidth())
                    onShortNameChanged: categoryTree.widestRow = Math.max(categoryTree.widestRow, _rowWidth())

                    RowLayout {
                        id: rowLayout
                        anchors.fill: parent
                        spacing: root._rowSpacing
                        Item {
                            visible: treeRow.depth > 0
                            Layout.preferredWidth: treeRow.depth * ScreenTools.defaultFontPixelWidth
                        }
                        MOXColoredImage {
                            visible: treeRow.hasChildren
                            Layout.preferredWidth: ScreenTools.defaultFontPixelHeight / 2
                            Layout.preferredHeight: ScreenTools.defaultFontPixelHeight / 2
                            source: "/qmlimages/arrow-down.png"
                            color: Aerivon.globalPalette.textPrimary
                            fillMode: Image.PreserveAspectFit
                            rotation: treeRow.expanded ? 0 : -90
                            MOXMouseArea {
                                fillItem: parent
                                onClicked: treeRow.treeView.toggleExpanded(treeRow.row)
                            }
                        }
                        MOXCheckBoxSlider {
                            id: rowSwitch
                            Layout.fillWidth: true
                            text: treeRow.shortName
                            checked: treeRow.categoryEnabled
                            onClicked: MOXLoggingCategoryManager.setCategoryEnabled(treeRow.fullName, checked)
                        }
                    }
                }
            }
        }

        MOXGroupBox {
            heading: qsTr("Search Results")
            visible: searchField.text !== ""
            MOXListView {
                id: searchResults
                objectName: "loggingCategories_results"
                property real widestRow: 0
                Layout.fillWidth: true
                Layout.preferredHeight: contentHeight
                Layout.preferredWidth: widestRow
                interactive: false
                clip: true
                spacing: root._rowSpacing
                model: MOXLoggingCategoryManager.filteredFlatModel
                delegate: MOXCheckBoxSlider {
                    required property string fullName
                    required property bool categoryEnabled
                    width: searchResults.width
                    text: fullName
                    checked: categoryEnabled
                    onClicked: MOXLoggingCategoryManager.setCategoryEnabled(fullName, checked)
                    Component.onCompleted: searchResults.widestRow = Math.max(searchResults.widestRow,
                                                                               root._switchWidth + ScreenTools.defaultFontPixelWidth * fullName.length)
                }
            }
            MOXLabel {
                objectName: "loggingCategories_noMatch"
                visible: searchResults.count === 0 && searchField.text !== ""
                text: qsTr("No matching categories")
                color: "grey"
            }
        }
    }
}
