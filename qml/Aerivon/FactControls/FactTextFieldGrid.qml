import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

GridLayout {
    id: control

    property var factList: []
    property var factLabels
    property bool useNameForLabels: true

    columns: 2
    rowSpacing: 0
    columnSpacing: ScreenTools.defaultFontPixelWidth * 2
    flow: GridLayout.TopToBottom
    rows: factList.length

    MOXLayoutRepeater {
        model: control.factList
        MOXLabel {
            text: control.factLabels !== undefined && control.factLabels[index] !== undefined
                  ? control.factLabels[index] : (control.useNameForLabels ? modelData.name : modelData.shortDescription)
        }
    }
    MOXLayoutRepeater {
        model: control.factList
        FactTextField { Layout.fillWidth: true; fact: modelData }
    }
}
