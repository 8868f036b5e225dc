import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

RowLayout {
    id: control

    property string label: fact ? fact.shortDescription : ""
    property var fact: null
    property string dialogTitle: label
    property bool selectFolder: true
    property var nameFilters: []
    property string defaultText: qsTr("<not set>")

    spacing: ScreenTools.defaultFontPixelWidth * 2

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0
        // The label wraps: unwrapped, a long one made the row wider than its group box, and the
        // button and the fields of the rows below ran over the box's edge.
        MOXLabel { Layout.fillWidth: true; text: control.label; wrapMode: Text.WordWrap }
        // The whole path, wrapped where it must: a path cut in its middle named no folder.
        MOXLabel {
            Layout.fillWidth: true
            font.pointSize: ScreenTools.smallFontPointSize
            wrapMode: Text.Wrap
            // (An unset string setting reads as undefined, not as the empty text.)
            text: control.fact && String(control.fact.rawValue || "") !== "" ? control.fact.value : control.defaultText
        }
    }
    MOXButton {
        text: qsTr("Browse")
        onClicked: {
            browseDialog.folder = control.fact ? control.fact.rawValue : ""
            browseDialog.openForLoad()
        }
    }
    MOXFileDialog {
        id: browseDialog
        title: control.dialogTitle
        selectFolder: control.selectFolder
        nameFilters: control.nameFilters
        onAcceptedForLoad: (file) => { if (control.fact) control.fact.rawValue = file }
    }
}
