import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

RowLayout {
    id: control

    property string label: fact ? fact.shortDescription : ""
    property var fact: null
    property real labelPreferredWidth: -1
    property alias factLabelShowUnits: labelledFactLabel.showUnits
    property alias factLabel: labelledFactLabel

    spacing: ScreenTools.defaultFontPixelWidth * 2

    MOXLabel { Layout.fillWidth: true; Layout.preferredWidth: control.labelPreferredWidth; text: control.label }
    FactLabel { id: labelledFactLabel; fact: control.fact }
}
