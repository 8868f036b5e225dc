import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// A row page's filter: one button per choice and a summary. The owner binds filterIndex to its
// own state and follows filterActivated, so the binding is never replaced.
RowLayout {
    id: bar

    property var filterLabels: []
    property int filterIndex: 0
    property string summary: ""

    signal filterActivated(int index)

    spacing: ScreenTools.defaultFontPixelWidth

    MOXPalette { id: barPalette }

    MOXRadioButtonBar {
        objectName: bar.objectName + "_buttons"
        model: bar.filterLabels
        currentIndex: bar.filterIndex
        onActivated: (index) => bar.filterActivated(index)
    }
    MOXLabel {
        text: bar.summary
        color: barPalette.textSecondary
    }
}
