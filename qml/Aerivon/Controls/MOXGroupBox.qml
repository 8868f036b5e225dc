import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX

import "MOXGroupBox.js" as GroupBox

// A bordered group of controls with an optional heading, or with tabs (children that are
// MOXGroupBoxTab), and dividers between its visible children.
Item {
    id: control

    default property alias contentData: contentLayout.data
    property alias contentSpacing: contentLayout.spacing
    property string heading
    property string headingDescription
    property real headingPointSize: ScreenTools.defaultFontPointSize
    property color outerBorderColor: Aerivon.globalPalette.borderSubtle
    property color fillColor: showBorder ? groupPalette.windowPanel : "transparent"
    property bool showBorder: true
    property bool showDividers: true
    property bool wrapTabs: false
    property int currentIndex: 0

    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2
    readonly property real _inset: showBorder ? _margin : 0
    readonly property real _buttonSpacing: ScreenTools.defaultFontPixelWidth / 2
    readonly property int _buttonHeight: Math.round(headingMetrics.height + ScreenTools.defaultFontPixelHeight * 0.4)
    property var _tabs: []
    property bool _completed: false
    readonly property Item _currentTab: currentIndex >= 0 && currentIndex < _tabs.length ? _tabs[currentIndex] : null
    readonly property int _shownButtonCount: _countShownButtons()
    readonly property bool _headerVisible: _tabs.length > 0 ? _shownButtonCount > 0 : heading !== ""
    readonly property bool _isChoice: _shownButtonCount > 1
    readonly property real contentTopInset: _headerVisible ? header.height + _margin / 2 : _inset
    readonly property real contentSideInset: _inset
    // The width the content asks for, not narrowed to the width the box was given (the box's
    // own implicit width follows its given width, so that text in it wraps): a box in a layout
    // that takes its size from its children sets its minimum width to this.
    readonly property real contentImplicitWidth: Math.max(contentLayout.implicitWidth, _headerImplicitWidth()) + 2 * _inset

    MOXPalette { id: groupPalette; colorGroupEnabled: control.enabled }
    FontMetrics { id: headingMetrics; font.pointSize: control.headingPointSize; font.family: ScreenTools.normalFontFamily }

    Layout.fillWidth: true
    implicitWidth: Math.max(contentColumn.implicitWidth + 2 * _inset, _headerImplicitWidth() + 2 * _inset)
    implicitHeight: contentTopInset + contentColumn.implicitHeight + _inset

    function _countShownButtons() {
        let shown = 0
        for (let i = 0; i < _tabs.length; i++) {
            if (_tabs[i].tabVisible) {
                shown++
            }
        }
        return shown
    }

    function _headerImplicitWidth() {
        let width = 0
        let shown = 0
        for (let i = 0; i < headerRepeater.count; i++) {
            const button = headerRepeater.itemAt(i)
            if (button && button.visible) {
                width += button.implicitWidth
                shown++
            }
        }
        return width + Math.max(shown - 1, 0) * _buttonSpacing
    }

    function _visibleButtonWidths() {
        const widths = []
        for (let i = 0; i < headerRepeater.count; i++) {
            const button = headerRepeater.itemAt(i)
            if (button && button.visible) {
                widths.push(button.implicitWidth)
            }
        }
        return widths
    }

    function _collectTabs() {
        const tabs = []
        for (let i = 0; i < contentLayout.children.length; i++) {
            const child = contentLayout.children[i]
            if (child._isMOXGroupBoxTab === true) {
                child._groupBox = control
                tabs.push(child)
            }
        }
        if (!GroupBox.sameItems(tabs, _tabs)) {
            _tabs = tabs
        }
        _validateCurrentIndex()
    }

    function _validateCurrentIndex() {
        if (!_completed || _tabs.length === 0) {
            return
        }
        const flags = _tabs.map(function(tab) { return tab.tabVisible })
        const valid = GroupBox.validTabIndex(currentIndex, flags)
        if (valid !== currentIndex) {
            currentIndex = valid
        }
    }

    onCurrentIndexChanged: _validateCurrentIndex()
    Component.onCompleted: {
        _completed = true
        _collectTabs()
    }

    // Outline, drawn without its top edge under the header buttons.
    Rectangle {
        id: outline
        visible: control.showBorder
        y: control._headerVisible ? control._buttonHeight / 2 : 0
        width: parent.width
        height: parent.height - y
        radius: control._margin
        color: control.fillColor
        border.width: 1
        border.color: control.outerBorderColor

        Rectangle {
            // Covers the top edge behind the header so the buttons sit on the border.
            visible: control._headerVisible
            x: header.x - control._buttonSpacing
            y: 0
            width: Math.min(header.childrenRect.width + 2 * control._buttonSpacing, parent.width - x - control._margin)
            height: 1
            color: control.fillColor.a > 0 ? control.fillColor : Aerivon.globalPalette.window
        }
    }

    Flow {
        id: header
        objectName: "groupBox_header"
        x: control._inset
        width: parent.width - 2 * control._inset
        spacing: control._buttonSpacing
        visible: control._headerVisible

        readonly property real _cap: control.wrapTabs ? width
                                                      : GroupBox.maxHeaderButtonWidth(control._visibleButtonWidths(), width, spacing)

        Repeater {
            id: headerRepeater
            model: control._tabs.length > 0 ? control._tabs : (control.heading !== "" ? [null] : [])

            AbstractButton {
                id: headerButton
                readonly property Item _tab: modelData
                readonly property bool _choice: control._isChoice && _tab !== null
                objectName: _tab ? _tab.buttonObjectName : "groupBox_heading"
                visible: _tab ? _tab.tabVisible : true
                checked: _tab ? index === control.currentIndex : true
                checkable: false
                enabled: _tab ? _tab.enabled : true
                hoverEnabled: _choice && !ScreenTools.isMobile
                focusPolicy: _choice ? Qt.ClickFocus : Qt.NoFocus
                height: control._buttonHeight
                width: Math.min(implicitWidth, header._cap > 0 ? header._cap : implicitWidth)
                leftPadding: ScreenTools.defaultFontPixelWidth * 1.5
                rightPadding: leftPadding
                font.pointSize: control.headingPointSize
                font.family: ScreenTools.normalFontFamily
                font.bold: !_choice
                text: _tab ? _tab.title : control.heading

                onClicked: if (_choice) control.currentIndex = index

                background: Rectangle {
                    radius: height / 2
                    readonly property bool _selected: headerButton._choice && headerButton.checked && headerButton.enabled
                    color: _selected ? groupPalette.accentSubtle : (control.fillColor.a > 0 ? control.fillColor : Aerivon.globalPalette.window)
                    border.width: headerButton._choice && headerButton.checked && !headerButton.enabled ? 2 : 1
                    border.color: _selected ? groupPalette.accent
                                            : (headerButton._choice && headerButton.checked && !headerButton.enabled ? groupPalette.textPrimary
                                               : (headerButton._choice && (headerButton.hovered || headerButton.pressed) ? groupPalette.accent : control.outerBorderColor))
                }
                contentItem: Row {
                    spacing: ScreenTools.defaultFontPixelWidth / 2
                    MOXColoredImage {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: headerButton._tab !== null && headerButton._tab.iconSource !== ""
                        width: visible ? ScreenTools.defaultFontPixelHeight : 0
                        height: width
                        source: headerButton._tab ? headerButton._tab.iconSource : ""
                        color: groupPalette.textPrimary
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: headerButton.text
                        font: headerButton.font
                        color: groupPalette.textPrimary
                        elide: Text.ElideRight
                    }
                    Item {
                        id: badgeHolder
                        anchors.verticalCenter: parent.verticalCenter
                        readonly property Item _badge: headerButton._tab ? headerButton._tab.badge : null
                        width: _badge ? _badge.width : 0
                        height: _badge ? _badge.height : 0
                        on_BadgeChanged: if (_badge) _badge.parent = badgeHolder
                    }
                }
            }
        }
    }

    ColumnLayout {
        id: contentColumn
        x: control._inset
        y: control.contentTopInset
        width: parent.width - 2 * control._inset
        height: parent.height - y - control._inset
        spacing: control._margin

        MOXLabel {
            Layout.fillWidth: true
            visible: control.headingDescription !== ""
            text: control.headingDescription
            font.pointSize: ScreenTools.smallFontPointSize
            color: groupPalette.textSecondary
            wrapMode: Text.WordWrap
        }

        ColumnLayout {
            id: contentLayout
            objectName: "groupBox_content"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.maximumWidth: contentColumn.width
            spacing: control.showDividers ? control._margin * 2 : control._margin
            onChildrenChanged: if (control._completed) control._collectTabs()
        }
    }

    // Dividers between the visible children of the divider layout.
    Repeater {
        id: dividerRepeater
        readonly property Item _layout: GroupBox.dividerLayout(control._tabs.length > 0, control._currentTab, contentLayout)
        model: control.showDividers && _layout ? _layout.children.length : 0

        Rectangle {
            readonly property Item _child: dividerRepeater._layout ? dividerRepeater._layout.children[index] : null
            readonly property var _flags: {
                const layout = dividerRepeater._layout
                const flags = []
                if (layout) {
                    for (let i = 0; i < layout.children.length; i++) {
                        const c = layout.children[i]
                        flags.push({ visible: c.visible, isRepeater: c instanceof Repeater })
                    }
                }
                return flags
            }
            visible: _child !== null && GroupBox.dividerVisibleAfter(index, _flags)
            x: control._inset
            width: control.width - 2 * control._inset
            height: 1
            // Reads the child's position, the layout's and the content's top (it moves down when a
            // heading appears later) so that the divider moves with them.
            y: _child && _child.y >= 0 && contentLayout.y >= 0 && contentLayout.height >= 0 && control.contentTopInset >= 0
               ? _child.mapToItem(control, 0, _child.height).y + dividerRepeater._layout.spacing / 2 : 0
            color: groupPalette.borderSubtle
        }
    }
}
