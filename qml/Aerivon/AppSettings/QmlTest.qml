import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Developer page: previews the shared controls in both colour groups, edits the palette live and
// exports or imports it.
Rectangle {
    id: page

    objectName: "settingsPage_PaletteTest"
    color: "white"

    MOXPalette { id: editPalette }

    readonly property var colorNames: editPalette.colors

    // Reads every colour of both themes and groups, then restores the theme and the enabled group.
    function paletteSnapshot() {
        const previousTheme = editPalette.globalTheme
        const result = {}
        const themes = [["light", MOXPalette.Light], ["dark", MOXPalette.Dark]]
        for (let t = 0; t < themes.length; t++) {
            editPalette.globalTheme = themes[t][1]
            result[themes[t][0]] = {}
            const groups = [["enabled", true], ["disabled", false]]
            for (let g = 0; g < groups.length; g++) {
                editPalette.colorGroupEnabled = groups[g][1]
                const colors = {}
                for (let c = 0; c < colorNames.length; c++) {
                    colors[colorNames[c]] = String(editPalette[colorNames[c]])
                }
                result[themes[t][0]][groups[g][0]] = colors
            }
        }
        editPalette.globalTheme = previousTheme
        editPalette.colorGroupEnabled = true
        return result
    }

    function exportJson() {
        return JSON.stringify(paletteSnapshot(), null, 4)
    }

    function exportMox() {
        const p = paletteSnapshot()
        return colorNames.map(function(name) {
            return "DECLARE_MOX_COLOR(" + name + ", \"" + p.light.disabled[name] + "\", \"" + p.light.enabled[name] + "\", \""
                   + p.dark.disabled[name] + "\", \"" + p.dark.enabled[name] + "\")"
        }).join("\n")
    }

    function exportCustomPlugin() {
        const p = paletteSnapshot()
        return colorNames.map(function(name) {
            return "if (colorName == QStringLiteral(\"" + name + "\")) {\n"
                   + "    colorInfo[MOXPalette::Dark][MOXPalette::ColorGroupEnabled] = QColor(\"" + p.dark.enabled[name] + "\");\n"
                   + "    colorInfo[MOXPalette::Dark][MOXPalette::ColorGroupDisabled] = QColor(\"" + p.dark.disabled[name] + "\");\n"
                   + "    colorInfo[MOXPalette::Light][MOXPalette::ColorGroupEnabled] = QColor(\"" + p.light.enabled[name] + "\");\n"
                   + "    colorInfo[MOXPalette::Light][MOXPalette::ColorGroupDisabled] = QColor(\"" + p.light.disabled[name] + "\");\n"
                   + "}"
        }).join("\nelse ")
    }

    // Writes the four colour groups of a JSON export; a text that is not JSON throws and writes nothing.
    function importJson(text) {
        const data = JSON.parse(text)
        const previousTheme = editPalette.globalTheme
        const themes = [["light", MOXPalette.Light], ["dark", MOXPalette.Dark]]
        for (let t = 0; t < themes.length; t++) {
            editPalette.globalTheme = themes[t][1]
            const groups = [["enabled", true], ["disabled", false]]
            for (let g = 0; g < groups.length; g++) {
                editPalette.colorGroupEnabled = groups[g][1]
                const colors = data[themes[t][0]] ? data[themes[t][0]][groups[g][0]] : null
                if (!colors) {
                    continue
                }
                for (let c = 0; c < colorNames.length; c++) {
                    if (colors[colorNames[c]] !== undefined) {
                        editPalette[colorNames[c]] = colors[colorNames[c]]
                    }
                }
            }
        }
        editPalette.globalTheme = previousTheme
        editPalette.colorGroupEnabled = true
    }

    function colorOf(name, enabledGroup) {
        return enabledGroup ? enabledPalette[name] : disabledPalette[name]
    }

    MOXPalette { id: enabledPalette; colorGroupEnabled: true }
    MOXPalette { id: disabledPalette; colorGroupEnabled: false }

    MOXFlickable {
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelWidth
        contentHeight: content.implicitHeight
        contentWidth: Math.max(width, content.implicitWidth)
        clip: true

        ColumnLayout {
            id: content
            spacing: ScreenTools.defaultFontPixelHeight

            RowLayout {
                spacing: ScreenTools.defaultFontPixelWidth
                Text { text: qsTr("Window Color") }
                MOXButton { text: qsTr("Import/Export"); onClicked: exportPopup.open() }
                MOXRadioButton {
                    objectName: "paletteTest_light"
                    text: qsTr("Light")
                    checked: enabledPalette.globalTheme === MOXPalette.Light
                    onClicked: enabledPalette.globalTheme = MOXPalette.Light
                }
                MOXRadioButton {
                    objectName: "paletteTest_dark"
                    text: qsTr("Dark")
                    checked: enabledPalette.globalTheme === MOXPalette.Dark
                    onClicked: enabledPalette.globalTheme = MOXPalette.Dark
                }
            }

            Text { text: qsTr("Preview and edit theme"); font.bold: true }
            GridLayout {
                columns: 5
                columnSpacing: ScreenTools.defaultFontPixelWidth
                rowSpacing: 2
                Text { text: "" }
                Text { text: qsTr("Enabled") }
                Text { text: qsTr("Value") }
                Text { text: qsTr("Disabled") }
                Text { text: qsTr("Value") }
                MOXLayoutRepeater {
                    model: page.colorNames.length * 5
                    Loader {
                        readonly property string colorName: page.colorNames[Math.floor(index / 5)]
                        readonly property int column: index % 5
                        sourceComponent: column === 0 ? nameCell : (column === 1 || column === 3 ? swatchCell : valueCell)
                        onLoaded: {
                            item.colorName = colorName
                            if (item.enabledGroup !== undefined) {
                                item.enabledGroup = column <= 2
                            }
                        }
                    }
                }
            }

            Text { text: qsTr("Controls preview"); font.bold: true }
            GridLayout {
                columns: 3
                columnSpacing: ScreenTools.defaultFontPixelWidth * 2
                Text { text: "" }
                Text { text: qsTr("Enabled") }
                Text { text: qsTr("Disabled") }
                Text { text: "MOXLabel" }
                MOXLabel { text: "Label" }
                MOXLabel { text: "Label"; enabled: false }
                Text { text: "MOXButton" }
                MOXButton { text: "Button" }
                MOXButton { text: "Button"; enabled: false }
                Text { text: "MOXButton(primary)" }
                MOXButton { text: "Button"; primary: true }
                MOXButton { text: "Button"; primary: true; enabled: false }
                Text { text: "MOXRadioButton" }
                MOXRadioButton { text: "Radio" }
                MOXRadioButton { text: "Radio"; enabled: false }
                Text { text: "MOXCheckBox" }
                MOXCheckBox { text: "Check Box" }
                MOXCheckBox { text: "Check Box"; enabled: false }
                Text { text: "MOXCheckBoxSlider" }
                MOXCheckBoxSlider { text: "Slider" }
                MOXCheckBoxSlider { text: "Slider"; enabled: false }
                Text { text: "MOXTextField" }
                MOXTextField { text: "Text" }
                MOXTextField { text: "Text"; enabled: false }
                Text { text: "MOXComboBox" }
                MOXComboBox { model: ["Item 1", "Item 2", "Item 3"] }
                MOXComboBox { model: ["Item 1", "Item 2", "Item 3"]; enabled: false }
            }
            Rectangle {
                implicitWidth: alertText.implicitWidth + ScreenTools.defaultFontPixelWidth * 4
                implicitHeight: alertText.implicitHeight + ScreenTools.defaultFontPixelHeight
                color: enabledPalette.alertBackground
                border.color: enabledPalette.alertBorder
                radius: ScreenTools.defaultBorderRadius
                Text { id: alertText; anchors.centerIn: parent; text: qsTr("Alert Message"); color: enabledPalette.alertText }
            }
            RowLayout {
                spacing: ScreenTools.defaultFontPixelWidth
                MOXLayoutRepeater {
                    model: ["window", "windowCard", "windowPanel"]
                    Rectangle {
                        implicitWidth: boxColumn.implicitWidth + ScreenTools.defaultFontPixelWidth * 2
                        implicitHeight: boxColumn.implicitHeight + ScreenTools.defaultFontPixelWidth * 2
                        color: enabledPalette[modelData]
                        Column {
                            id: boxColumn
                            anchors.centerIn: parent
                            Repeater {
                                model: ["colorGreen", "colorOrange", "colorRed", "colorGrey", "colorBlue"]
                                Row {
                                    spacing: 4
                                    MOXColoredImage { width: 16; height: 16; source: "/qmlimages/Gears.svg"; color: enabledPalette[modelData] }
                                    Text { text: modelData; color: enabledPalette[modelData] }
                                }
                            }
                        }
                    }
                }
            }
            MOXGroupBox {
                heading: qsTr("Test Settings Group")
                MOXCheckBox { text: qsTr("Item 1") }
                MOXCheckBox { text: qsTr("Item 2") }
            }
        }
    }

    Component {
        id: nameCell
        Text { property string colorName; text: colorName }
    }
    Component {
        id: swatchCell
        Rectangle {
            property string colorName
            property bool enabledGroup: true
            width: ScreenTools.defaultFontPixelHeight * 2
            height: ScreenTools.defaultFontPixelHeight
            border.color: "black"
            color: colorName !== "" ? page.colorOf(colorName, enabledGroup) : "transparent"
        }
    }
    Component {
        id: valueCell
        TextField {
            property string colorName
            property bool enabledGroup: true
            implicitWidth: ScreenTools.defaultFontPixelWidth * 12
            inputMask: "\\#>HHHHHHhh;"
            text: colorName !== "" ? String(page.colorOf(colorName, enabledGroup)) : ""
            onEditingFinished: {
                editPalette.colorGroupEnabled = enabledGroup
                editPalette[colorName] = text
                editPalette.colorGroupEnabled = true
            }
        }
    }

    Popup {
        id: exportPopup
        objectName: "paletteTest_exportPopup"
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        parent: Overlay.overlay
        anchors.centerIn: parent
        property string format: "Json"
        onAboutToShow: { format = "Json"; exportText.text = page.exportJson() }

        function regenerate() {
            exportText.text = format === "Json" ? page.exportJson() : (format === "MOX" ? page.exportMox() : page.exportCustomPlugin())
        }

        ColumnLayout {
            RowLayout {
                MOXRadioButton { text: "Json"; checked: exportPopup.format === "Json"; onClicked: { exportPopup.format = "Json"; exportPopup.regenerate() } }
                MOXRadioButton { text: "MOX"; checked: exportPopup.format === "MOX"; onClicked: { exportPopup.format = "MOX"; exportPopup.regenerate() } }
                MOXRadioButton { text: qsTr("Custom Plugin"); checked: exportPopup.format === "Custom Plugin"; onClicked: { exportPopup.format = "Custom Plugin"; exportPopup.regenerate() } }
            }
            ScrollView {
                Layout.preferredWidth: (Overlay.overlay ? Overlay.overlay.width : 800) * 2 / 3
                Layout.preferredHeight: (Overlay.overlay ? Overlay.overlay.height : 600) * 2 / 3
                TextArea { id: exportText; font.family: ScreenTools.fixedFontFamily }
            }
            RowLayout {
                MOXButton {
                    text: qsTr("Import (Json Only)")
                    enabled: exportText.text.startsWith("{") && exportPopup.format === "Json"
                    onClicked: { page.importJson(exportText.text); exportPopup.close() }
                }
                MOXButton { text: qsTr("Close"); onClicked: exportPopup.close() }
            }
        }
    }
}
