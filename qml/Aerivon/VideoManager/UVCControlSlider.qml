import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// One USB camera control as a labelled slider over a setting.
RowLayout {
    id: control

    required property var setting
    property real from: setting ? Number(setting.min) : 0
    property real to: setting ? Number(setting.max) : 1
    property real stepSize: 0.1
    property string valueText: setting ? (setting.units ? setting.valueString + " " + setting.units : setting.valueString) : ""

    spacing: ScreenTools.defaultFontPixelWidth * 2

    MOXLabel {
        Layout.fillWidth: true
        text: control.setting ? control.setting.label : ""
    }
    MOXSlider {
        id: slider
        objectName: "uvcControlSlider"
        Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 20
        from: control.from
        to: control.to
        stepSize: control.stepSize
        onMoved: if (control.setting) { control.setting.rawValue = value }
        Binding on value {
            value: control.setting ? Number(control.setting.rawValue) : 0
            when: !slider.pressed
        }
    }
    MOXLabel {
        Layout.minimumWidth: ScreenTools.defaultFontPixelWidth * 7
        horizontalAlignment: Text.AlignRight
        text: control.valueText
    }
}
