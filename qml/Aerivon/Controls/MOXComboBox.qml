import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import MOX

T.ComboBox {
    id: control

    property bool sizeToContents: false
    property string alternateText: ""
    // The shown text gets smaller (down to the small font) before it is cut short.
    property bool shrinkTextToFit: false

    property real _largestTextWidth: 0
    // The list is as wide as the box, or wider when an entry needs it (never cut short).
    property real _popupWidth: {
        const entries = count > 0 ? _largestTextWidth + itemDelegateMetrics.leftPadding + itemDelegateMetrics.rightPadding + 2 : 0
        return sizeToContents ? entries : Math.max(width, entries)
    }
    property bool _completed: false
    readonly property real _margin: 6

    MOXPalette { id: comboPalette; colorGroupEnabled: control.enabled }
    TextMetrics { id: textMetrics; font: control.font }
    ItemDelegate { id: itemDelegateMetrics; visible: false; leftPadding: ScreenTools.defaultFontPixelWidth; rightPadding: ScreenTools.defaultFontPixelWidth }

    // A list of texts given as the model (read from the list itself: the box's own entries can
    // still be the previous model's when the model changes after the box was made).
    readonly property bool _textListModel: textRole === "" && model !== null && model !== undefined && typeof model !== "number"
                                           && typeof model !== "string" && model.length !== undefined
    // The text of entry `index`: the text role of the model (or of the item object), else the item.
    function _itemText(index) {
        return _textListModel ? String(model[index]) : String(textAt(index))
    }

    function _measureLargestText() {
        let largest = 0
        const entries = _textListModel ? model.length : count
        for (let i = 0; i < entries; i++) {
            textMetrics.text = _itemText(i)
            largest = Math.max(largest, textMetrics.advanceWidth)
        }
        _largestTextWidth = largest
    }

    // Where the list opens: below the control, or above when the content does not fit below and
    // there is more room above; shifted left to stay inside the window. Returns {x, y, height}.
    function popupPlacement(windowWidth, windowHeight, controlX, controlY, contentHeight, popupWidth) {
        const spaceBelow = Math.max(0, windowHeight - controlY - height - _margin)
        const spaceAbove = Math.max(0, controlY - _margin)
        const above = contentHeight > spaceBelow && spaceAbove > spaceBelow
        const popupHeight = Math.min(contentHeight, above ? spaceAbove : spaceBelow)
        return {
            x: Math.max(-controlX, Math.min(width - popupWidth, windowWidth - controlX - popupWidth)),
            y: above ? -popupHeight : height,
            height: popupHeight
        }
    }

    function _placePopup() {
        const windowItem = Overlay.overlay
        if (!windowItem) {
            return
        }
        const p = control.mapToItem(windowItem, 0, 0)
        const placement = popupPlacement(windowItem.width, windowItem.height, p.x, p.y,
                                         comboList.contentHeight + comboPopup.topPadding + comboPopup.bottomPadding,
                                         comboPopup.width)
        comboPopup.x = placement.x
        comboPopup.y = placement.y
        comboPopup.height = placement.height
    }

    // A closed list has no use for Return or Enter, which the box would take in and drop: they
    // press the default button of the dialog the box is in. An open list still takes them.
    Keys.onReturnPressed: (event) => _passDefaultKey(event)
    Keys.onEnterPressed: (event) => _passDefaultKey(event)
    function _passDefaultKey(event) {
        if (popup.visible || editable) {
            event.accepted = false
            return
        }
        for (let item = parent; item; item = item.parent) {
            if (typeof item.acceptFromKeyboard === "function") {
                item.acceptFromKeyboard()
                return
            }
        }
        event.accepted = false
    }

    // Measured once the model settled; the timer goes with the box (a call queued with
    // Qt.callLater would still run after the box is destroyed).
    Timer {
        id: measureTimer
        interval: 0
        onTriggered: control._measureLargestText()
    }
    onModelChanged: if (_completed) measureTimer.restart()
    onCountChanged: if (_completed) measureTimer.restart()
    Component.onCompleted: {
        _completed = true
        _measureLargestText()
    }

    font.pointSize: ScreenTools.defaultFontPointSize
    font.family: ScreenTools.normalFontFamily
    hoverEnabled: !ScreenTools.isMobile
    leftPadding: ScreenTools.comboBoxPadding
    rightPadding: ScreenTools.comboBoxPadding
    topPadding: ScreenTools.controlVerticalPadding
    bottomPadding: ScreenTools.controlVerticalPadding
    spacing: ScreenTools.defaultFontPixelWidth
    implicitWidth: Math.max(implicitBackgroundWidth,
                            (sizeToContents ? _largestTextWidth : implicitContentWidth) + leftPadding + rightPadding + ScreenTools.comboBoxPadding + comboArrow.width + spacing)
    implicitHeight: Math.max(ScreenTools.implicitComboBoxHeight, implicitContentHeight + topPadding + bottomPadding)

    delegate: ItemDelegate {
        id: comboDelegate
        width: comboPopup.width - comboPopup.leftPadding - comboPopup.rightPadding
        height: Math.round(comboDelegateMetrics.height * 1.75)
        hoverEnabled: !ScreenTools.isMobile
        highlighted: control.highlightedIndex === index
        leftPadding: ScreenTools.defaultFontPixelWidth
        rightPadding: ScreenTools.defaultFontPixelWidth

        FontMetrics { id: comboDelegateMetrics; font: control.font }

        contentItem: Text {
            text: control.textRole === "" ? modelData
                                          : (Array.isArray(control.model) || (control.model && control.model.length !== undefined && typeof control.model !== "number")
                                             ? (modelData && modelData[control.textRole] !== undefined ? modelData[control.textRole] : modelData)
                                             : model[control.textRole])
            font: control.font
            color: comboPalette.textPrimary
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        background: Rectangle {
            color: control.currentIndex === index ? comboPalette.accentSubtle
                                                  : (comboDelegate.highlighted ? comboPalette.windowCard : comboPalette.windowPanel)
            border.color: control.currentIndex === index ? comboPalette.accent : "transparent"
            radius: ScreenTools.defaultBorderRadius
        }
    }

    indicator: MOXColoredImage {
        id: comboArrow
        x: control.width - width - control.rightPadding
        y: (control.height - height) / 2
        width: ScreenTools.defaultFontPixelWidth
        height: width
        source: "/qmlimages/arrow-down.png"
        color: comboPalette.textPrimary
    }

    contentItem: Text {
        objectName: "comboBox_text"
        rightPadding: comboArrow.width + control.spacing
        text: control.alternateText !== "" ? control.alternateText : control.displayText
        font: control.font
        fontSizeMode: control.shrinkTextToFit ? Text.HorizontalFit : Text.FixedSize
        minimumPointSize: ScreenTools.smallFontPointSize
        color: comboPalette.textPrimary
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: ScreenTools.implicitComboBoxWidth
        implicitHeight: ScreenTools.implicitComboBoxHeight
        color: comboPalette.windowInset
        radius: ScreenTools.defaultBorderRadius
        border.color: control.enabled && (control.pressed || control.hovered || control.popup.visible) ? comboPalette.accent
                                                                                                       : comboPalette.borderSubtle
    }

    popup: Popup {
        id: comboPopup
        objectName: "comboBox_popup"
        width: control._popupWidth
        padding: 1
        // The list has no height when the popup is about to show for the first time (its entries
        // are made at the next layout): it is placed again when its height is known, else the
        // popup opens with no room for its entries and nothing changes on the screen.
        onAboutToShow: control._placePopup()
        onOpened: control._placePopup()
        Connections {
            target: comboList
            function onContentHeightChanged() {
                if (comboPopup.visible) {
                    control._placePopup()
                }
            }
        }

        contentItem: ListView {
            id: comboList
            // No highlight: the default one would be animated after the current row at every layout.
            highlightFollowsCurrentItem: false
            clip: true
            implicitHeight: contentHeight
            model: control.delegateModel
            currentIndex: control.highlightedIndex
            highlightMoveDuration: 0
            ScrollIndicator.vertical: ScrollIndicator {}
        }
        background: Rectangle {
            color: comboPalette.windowPanel
            border.color: comboPalette.borderSubtle
            radius: ScreenTools.defaultBorderRadius
        }
    }
}
