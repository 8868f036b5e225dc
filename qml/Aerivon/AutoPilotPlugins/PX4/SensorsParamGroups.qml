import QtQuick
import QtQuick.Layouts
import Aerivon.Controls
import MOX

import "PX4ConfigRows.js" as ConfigRows
import "PX4SensorsRows.js" as Rows

// The sensor parameter rows of one tab of the Sensors page, under their group headings; disabled
// while a calibration is busy.
ConfigRowGroups {
    id: groupsView

    required property var page

    objectNamePrefix: "px4Sensors"
    groupShown: function(group) { return group.rows.some(function(row) { return Rows.rowShown(row, groupsView.page._fixedOrientation) }) }
    rowDelegate: ConfigRow {
        id: sensorRow
        required property var modelData
        required property int index
        objectName: "px4Sensors_row_" + modelData.id
        visible: Rows.rowShown(modelData, groupsView.page._fixedOrientation)
        enabled: !groupsView.page._calibrationBusy
        title: modelData.title
        params: modelData.params
        active: true

        ConfigNote { text: sensorRow.modelData.description !== undefined ? sensorRow.modelData.description : "" }

        cellsData: Repeater {
            model: sensorRow.modelData.cells
            ConfigParamCell {
                required property var modelData
                visible: Rows.cellShown(modelData, groupsView.page.rawValueOf)
                cell: modelData
                factFor: groupsView.page.factFor
                initialValues: groupsView.page._initialValues
                objectNamePrefix: "px4Sensors"
            }
        }
    }
}
