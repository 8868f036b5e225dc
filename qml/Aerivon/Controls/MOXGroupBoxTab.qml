import QtQuick
import QtQuick.Layouts

// One tab of a MOXGroupBox: its header button and its content.
ColumnLayout {
    id: tab

    property string title
    property string iconSource
    property bool tabVisible: true
    property Item badge: null
    property string buttonObjectName
    property Item _groupBox: null
    readonly property bool isCurrentTab: _groupBox !== null && _groupBox._currentTab === tab
    readonly property bool _isMOXGroupBoxTab: true

    Layout.fillWidth: true
    Layout.fillHeight: false
    spacing: parent ? parent.spacing : 0
    visible: tabVisible && isCurrentTab

    onTabVisibleChanged: if (_groupBox) _groupBox._validateCurrentIndex()
}
