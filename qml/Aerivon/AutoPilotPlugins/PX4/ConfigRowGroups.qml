import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The groups of a row page: a heading and the rows of each group, the row items made by
// rowDelegate (required properties modelData and index).
ColumnLayout {
    id: groups

    property var groups: []
    property var groupShown: function(group) { return true }
    property Component rowDelegate
    property string objectNamePrefix: ""

    spacing: ScreenTools.defaultFontPixelHeight / 2

    MOXLayoutRepeater {
        model: groups.groups

        ColumnLayout {
            id: groupColumn
            required property var modelData
            objectName: groups.objectNamePrefix === "" ? "" : groups.objectNamePrefix + "_group_" + modelData.name.replace(/[^A-Za-z0-9]/g, "")
            Layout.fillWidth: true
            visible: groups.groupShown(modelData)
            spacing: ScreenTools.defaultFontPixelHeight / 4

            ConfigGroupHeader {
                Layout.fillWidth: true
                text: groupColumn.modelData.name
            }
            MOXLayoutRepeater {
                model: groupColumn.modelData.rows
                delegate: groups.rowDelegate
            }
        }
    }
}
