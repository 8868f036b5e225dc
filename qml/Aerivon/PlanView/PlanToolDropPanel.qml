import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// A drop panel of the plan view's tool strip: a caption and one button per choice; choosing
// closes the panel and reports the choice's name.
Popup {
    id: root

    property string title: ""
    /// [{ name, text }]: what `chosen` reports and what the button shows.
    property var choices: []

    signal chosen(string name)

    modal: true
    focus: true
    dim: false
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: ScreenTools.defaultFontPixelWidth

    background: Rectangle {
        color: Aerivon.globalPalette.windowCard
        border.color: Aerivon.globalPalette.borderSubtle
        radius: ScreenTools.defaultBorderRadius
    }

    contentItem: ColumnLayout {
        spacing: ScreenTools.defaultFontPixelHeight / 4

        MOXLabel { text: root.title; font.bold: true }
        MOXLayoutRepeater {
            model: root.choices
            MOXButton {
                required property var modelData
                objectName: root.objectName + "_" + String(modelData.name).replace(/[^A-Za-z0-9]/g, "")
                Layout.fillWidth: true
                text: modelData.text
                onClicked: {
                    root.close()
                    root.chosen(modelData.name)
                }
            }
        }
    }
}
