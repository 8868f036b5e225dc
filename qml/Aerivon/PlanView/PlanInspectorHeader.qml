import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The head of an inspector in the tabbed panel: Back to the list and stepping through it
// (drill-in layout only), the title, extra buttons, and Delete where the entry can go. The title
// is never cut: where it and the buttons do not fit on one line, the buttons go to a line of their
// own below it (and a title wider than the whole header wraps).
GridLayout {
    id: root

    property string title
    /// The list and inspector layout the header sits in ("split" or "drillIn").
    property string layout: "split"
    property bool canDelete: false
    property bool canPrevious: false
    property bool canNext: false
    /// Buttons placed before Delete.
    default property alias extraContent: extras.data

    signal back()
    signal previous()
    signal next()
    signal deleteClicked()

    readonly property bool _oneLine: titleRow.implicitWidth + columnSpacing + buttonRow.implicitWidth <= width

    columns: _oneLine ? 2 : 1
    columnSpacing: ScreenTools.defaultFontPixelWidth / 2
    rowSpacing: ScreenTools.defaultFontPixelHeight / 4

    RowLayout {
        id: titleRow
        Layout.fillWidth: true
        spacing: root.columnSpacing
        MOXButton {
            objectName: "planInspectorHeader_back"
            visible: root.layout === "drillIn"
            text: qsTr("Back")
            small: true
            onClicked: root.back()
        }
        MOXLabel {
            objectName: "planInspectorHeader_title"
            Layout.fillWidth: true
            font.bold: true
            wrapMode: Text.Wrap
            text: root.title
        }
    }
    RowLayout {
        id: buttonRow
        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
        spacing: root.columnSpacing
        MOXButton {
            objectName: "planInspectorHeader_previous"
            visible: root.layout === "drillIn"
            enabled: root.canPrevious
            text: "<"
            small: true
            onClicked: root.previous()
        }
        MOXButton {
            objectName: "planInspectorHeader_next"
            visible: root.layout === "drillIn"
            enabled: root.canNext
            text: ">"
            small: true
            onClicked: root.next()
        }
        RowLayout {
            id: extras
            spacing: root.columnSpacing
        }
        MOXButton {
            objectName: "planInspectorHeader_delete"
            visible: root.canDelete
            text: qsTr("Delete")
            small: true
            onClicked: root.deleteClicked()
        }
    }
}
