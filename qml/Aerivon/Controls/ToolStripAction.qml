import QtQuick

// One button of a tool strip: its text and icon, whether it shows and can be used, and either a
// drop panel to open or the `triggered` signal.
QtObject {
    property string text
    property string iconSource
    property string alternateIconSource
    property bool showAlternateIcon: false
    property bool fullColorIcon: false
    property bool biColorIcon: false
    property bool enabled: true
    property bool visible: true
    property bool checkable: false
    property bool checked: false
    property var dropPanelComponent: null

    signal triggered(var source)
}
