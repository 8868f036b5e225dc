import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The head of an inspector in the tabbed panel: Back to the list and stepping through it
// (drill-in layout only), the title, extra buttons, and Delete where the entry can go.
RowLayout {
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

    spacing: ScreenTools.defaultFontPixelWidth / 2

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
        elide: Text.ElideRight
        text: root.title
    }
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
        spacing: root.spacing
    }
    MOXButton {
        objectName: "planInspectorHeader_delete"
        visible: root.canDelete
        text: qsTr("Delete")
        small: true
        onClicked: root.deleteClicked()
    }
}
