import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The frame every vehicle setup page is loaded into: heading with the component's description,
// an optional "Advanced" switch, and the page locked (dimmed, not editable) while the vehicle is
// armed or flying when its setup component does not allow changes then. The setup component is
// `vehicleComponent` from the page's surroundings.
Item {
    id: setupPage

    property Component pageComponent
    property string pageName: typeof vehicleComponent !== "undefined" && vehicleComponent ? vehicleComponent.name : ""
    property string pageDescription: typeof vehicleComponent !== "undefined" && vehicleComponent ? vehicleComponent.description : ""
    property real availableWidth: width - pageLoader.x
    property real availableHeight: height - pageLoader.y
    property bool showAdvanced: false
    property alias advanced: advancedCheckBox.checked
    property string sectionIdFilter: ""

    readonly property var _vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _component: typeof vehicleComponent !== "undefined" ? vehicleComponent : null
    readonly property bool _lockedArmed: _component !== null && _component.allowSetupWhileArmed === false && _vehicle !== null && _vehicle.armed === true
    readonly property bool _lockedFlying: _component !== null && _component.allowSetupWhileFlying === false && _vehicle !== null && _vehicle.airborne === true
    readonly property bool _locked: _lockedArmed || _lockedFlying

    function scrollToTop() {
        flickable.contentY = 0
    }

    function sectionVisible(sectionId) {
        const item = pageLoader.item
        return (item && typeof item.sectionVisible === "function") ? item.sectionVisible(sectionId) : true
    }

    function _handOnFilter() {
        const item = pageLoader.item
        if (item && item.sectionIdFilter !== undefined) {
            item.sectionIdFilter = sectionIdFilter
        }
    }

    onSectionIdFilterChanged: _handOnFilter()

    MOXFlickable {
        id: flickable
        objectName: "setupPage_flickable"
        anchors.fill: parent
        contentWidth: Math.max(pageLoader.x + pageLoader.width, setupPage.width)
        contentHeight: Math.max(pageLoader.y + pageLoader.height, setupPage.height)
        enabled: !setupPage._locked
        clip: true

        RowLayout {
            id: headingRow
            width: setupPage.width
            layoutDirection: Qt.RightToLeft
            visible: setupPage.showAdvanced || (setupPage.pageDescription !== "" && !ScreenTools.isShortScreen)

            MOXCheckBox {
                id: advancedCheckBox
                visible: setupPage.showAdvanced
                text: qsTr("Advanced")
            }
            ColumnLayout {
                Layout.fillWidth: true
                visible: !ScreenTools.isShortScreen
                MOXLabel {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: setupPage.pageDescription
                }
                MOXLabel {
                    visible: setupPage._locked
                    color: Aerivon.globalPalette.warningText
                    text: qsTr("Disabled while the vehicle is %1").arg(setupPage._lockedArmed ? qsTr("armed") : qsTr("flying"))
                }
            }
        }

        Loader {
            id: pageLoader
            objectName: "setupPage_contentLoader"
            y: headingRow.visible ? headingRow.height + ScreenTools.defaultFontPixelHeight / 2 : 0
            sourceComponent: setupPage.pageComponent
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.5
        visible: setupPage._locked
    }

    Component.onCompleted: {
        const item = pageLoader.item
        if (item && typeof item.setupPageCompleted === "function") {
            item.setupPageCompleted()
        }
        _handOnFilter()
    }
}
