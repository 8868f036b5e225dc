import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The frame of a settings page with sections: one centred column in a vertically scrollable
// area. `sectionFilter` -1 shows every section, any other value only the section with that
// index; the frame hands the filter and the page's translation context to its SettingsSection
// children.
Item {
    id: page

    property int sectionFilter: -1
    property string translationContext: ""
    default property alias pageContent: pageLayout.data
    readonly property alias layout: pageLayout

    // True when at least one of the settings is user-visible.
    function anyVisible(facts) {
        for (let i = 0; i < facts.length; i++) {
            if (facts[i] && facts[i].userVisible !== false) {
                return true
            }
        }
        return false
    }

    function _applySectionFilter() {
        for (let i = 0; i < pageLayout.children.length; i++) {
            const child = pageLayout.children[i]
            if (child && child._isSettingsSection === true) {
                child.sectionFilter = page.sectionFilter
                if (child.translationContext === "") {
                    child.translationContext = page.translationContext
                }
            }
        }
    }

    onSectionFilterChanged: _applySectionFilter()
    Component.onCompleted: _applySectionFilter()

    MOXFlickable {
        id: flickable
        objectName: "settingsPageFlickable"
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelWidth
        contentWidth: width
        contentHeight: pageLayout.height
        flickableDirection: Flickable.VerticalFlick
        clip: true

        ColumnLayout {
            id: pageLayout
            objectName: "settingsPageLayout"
            x: Math.max(0, flickable.width / 2 - width / 2)
            width: Math.min(flickable.width, Math.max(implicitWidth, ScreenTools.defaultFontPixelWidth * 50))
            spacing: ScreenTools.defaultFontPixelHeight
            onChildrenChanged: page._applySectionFilter()
        }
    }
}
