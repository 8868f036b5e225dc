import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// One section of a settings page: a group box headed by the section name, or (`plain`) a bare
// column around an embedded component. It shows while the page's section filter allows its
// index and its own condition holds.
MOXGroupBox {
    id: section

    readonly property bool _isSettingsSection: true
    property int sectionIndex: 0
    property string sectionName: ""
    property bool condition: true
    property bool plain: false
    property int sectionFilter: -1
    property string translationContext: ""

    objectName: "settingsGroup_" + sectionName.replace(/[^A-Za-z0-9]/g, "")
    Layout.fillWidth: true
    heading: plain ? "" : (translationContext !== "" ? qsTranslate(translationContext, sectionName) : sectionName)
    showBorder: !plain
    visible: condition && (sectionFilter === -1 || sectionFilter === sectionIndex)
}
