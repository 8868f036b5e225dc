import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The sensors the vehicle reports in SYS_STATUS, two columns: the sensor's name and its state.
// Sensors in error come first, then the working ones, then the disabled ones; a sensor bit the
// station does not know is listed as "Unknown sensor".
GridLayout {
    id: control

    property var sensorInfo: null

    readonly property var _names: sensorInfo ? sensorInfo.sensorNames : []
    readonly property var _states: sensorInfo ? sensorInfo.sensorStatus : []
    readonly property string _errorText: qsTranslate("SysStatusSensorInfo", "Error")
    readonly property string _disabledText: qsTranslate("SysStatusSensorInfo", "Disabled")

    columns: 2
    columnSpacing: ScreenTools.defaultFontPixelWidth * 2
    rowSpacing: 0

    MOXPalette { id: sensorPalette }

    MOXLabel {
        objectName: "sysStatusSensorList_empty"
        Layout.columnSpan: 2
        visible: control._names.length === 0
        text: qsTr("No sensor status received")
    }

    MOXLayoutRepeater {
        model: control._names.length

        MOXLabel {
            required property int index
            objectName: "sysStatusSensorName_" + index
            Layout.row: index + 1
            Layout.column: 0
            text: control._names[index]
        }
    }

    MOXLayoutRepeater {
        model: control._states.length

        MOXLabel {
            required property int index
            readonly property string state: control._states[index]
            objectName: "sysStatusSensorState_" + index
            Layout.row: index + 1
            Layout.column: 1
            text: state
            color: state === control._errorText ? sensorPalette.errorText
                                                : (state === control._disabledText ? sensorPalette.colorGrey : sensorPalette.textPrimary)
        }
    }
}
