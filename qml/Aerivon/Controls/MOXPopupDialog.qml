import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX

// In-window dialog. Pages create it through a MOXPopupDialogFactory; it destroys itself when it
// closes. Accepting (and rejecting without a Cancel button) asks the main window's navigation
// guard first, so a dialog cannot be accepted while a field holds an invalid value that appeared
// after the dialog opened.
Popup {
    id: root

    property string title
    property int buttons: Dialog.Ok
    property bool acceptButtonEnabled: true
    property bool rejectButtonEnabled: true
    property bool destroyOnClose: true
    property bool preventClose: false
    property bool bypassNavigationCheck: false
    property var dialogProperties
    default property alias dialogContent: dialogContentParent.data

    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2
    readonly property real _windowWidth: parent ? parent.width : 0
    readonly property real _windowHeight: parent ? parent.height : 0
    readonly property real maxContentAvailableWidth: _windowWidth - 6 * _margin
    readonly property real maxContentAvailableHeight: _windowHeight - titleRow.height - 7 * _margin
    readonly property real headerMinWidth: titleLabel.implicitWidth + (rejectButton.visible ? rejectButton.width : 0)
                                           + (acceptButton.visible ? acceptButton.width : 0) + 2 * titleRow.spacing

    property int _savedValidationErrorCount: 0
    property bool _showAccept: false
    property bool _showReject: false
    property int _acceptFlag: 0
    property int _rejectFlag: 0
    property var _originalParent: null
    property var _parentWatcher: null

    signal accepted()
    signal rejected()

    MOXPalette { id: dialogPalette }

    function disableAcceptButton() {
        acceptButtonEnabled = false
    }

    // The accept role: the first of these flags that is set, with its caption.
    function acceptButtonForFlags(flags) {
        const table = [
            [Dialog.Ok, qsTr("Ok")], [Dialog.Open, qsTr("Open")], [Dialog.Save, qsTr("Save")],
            [Dialog.Apply, qsTr("Apply")], [Dialog.SaveAll, qsTr("Save All")], [Dialog.Yes, qsTr("Yes")],
            [Dialog.YesToAll, qsTr("Yes to All")], [Dialog.Retry, qsTr("Retry")], [Dialog.Reset, qsTr("Reset")],
            [Dialog.RestoreDefaults, qsTr("Restore to Defaults")], [Dialog.Ignore, qsTr("Ignore")]
        ]
        for (let i = 0; i < table.length; i++) {
            if (flags & table[i][0]) {
                return { flag: table[i][0], text: table[i][1] }
            }
        }
        return null
    }

    // The reject role: the first of these flags that is set, with its caption.
    function rejectButtonForFlags(flags) {
        const table = [
            [Dialog.Cancel, qsTr("Cancel")], [Dialog.Close, qsTr("Close")], [Dialog.No, qsTr("No")],
            [Dialog.NoToAll, qsTr("No to All")], [Dialog.Abort, qsTr("Abort")]
        ]
        for (let i = 0; i < table.length; i++) {
            if (flags & table[i][0]) {
                return { flag: table[i][0], text: table[i][1] }
            }
        }
        return null
    }

    function _setupButtons() {
        _showAccept = false
        _showReject = false
        const acceptRole = acceptButtonForFlags(buttons)
        if (acceptRole) {
            _showAccept = true
            _acceptFlag = acceptRole.flag
            acceptButton.text = acceptRole.text
        }
        const rejectRole = rejectButtonForFlags(buttons)
        if (rejectRole) {
            _showReject = true
            _rejectFlag = rejectRole.flag
            rejectButton.text = rejectRole.text
        }
        closePolicy = (buttons & Dialog.Cancel) ? Popup.CloseOnEscape : Popup.NoAutoClose
    }

    function _globals() {
        return typeof globals !== "undefined" ? globals : null
    }

    function _navigationAllowed() {
        if (bypassNavigationCheck || typeof mainWindow === "undefined" || !mainWindow || !mainWindow.allowViewSwitch) {
            return true
        }
        return mainWindow.allowViewSwitch(_savedValidationErrorCount)
    }

    // A disabled button is not pressed by its key either.
    function _accept() {
        if (!_showAccept || !acceptButtonEnabled || !_navigationAllowed()) {
            return
        }
        accepted()
        if (preventClose) {
            preventClose = false
        } else {
            close()
        }
    }

    // Escape rejects; a notice with nothing to reject (its only button "Ok") is dismissed by it
    // as by its button.
    function _escape() {
        if (buttons === Dialog.Ok) {
            _accept()
        } else {
            _reject()
        }
    }

    function _reject() {
        if (!_showReject || !rejectButtonEnabled) {
            return
        }
        if (!(buttons & Dialog.Cancel) && !_navigationAllowed()) {
            return
        }
        rejected()
        if (preventClose) {
            preventClose = false
        } else {
            close()
        }
    }

    onButtonsChanged: _setupButtons()
    onAboutToShow: {
        const g = _globals()
        _savedValidationErrorCount = g ? g.validationErrorCount : 0
        _setupButtons()
    }
    onClosed: {
        const g = _globals()
        if (g) {
            g.validationErrorCount = _savedValidationErrorCount
        }
        Qt.inputMethod.hide()
        if (destroyOnClose) {
            Qt.callLater(function() { if (root) root.destroy() })
        }
    }

    Component.onCompleted: {
        _originalParent = parent
        if (_originalParent) {
            _parentWatcher = Qt.createQmlObject('import QtQml; QtObject { signal gone(); Component.onDestruction: gone() }',
                                                _originalParent, "MOXPopupDialogParentWatcher")
            _parentWatcher.gone.connect(function() { if (root) root.close() })
        }
        if (Overlay.overlay) {
            parent = Overlay.overlay
        }
        _setupButtons()
    }
    Component.onDestruction: if (_parentWatcher) _parentWatcher.destroy()

    modal: true
    focus: true
    x: 0
    y: 0
    width: _windowWidth
    height: _windowHeight
    margins: 0
    padding: 0
    closePolicy: Popup.NoAutoClose

    background: Item {}
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.45) }

    contentItem: Item {
        // The keyboard answers as the buttons do: Escape rejects, Return or Enter accepts. A
        // control of the content that takes these keys in hands them on here.
        focus: true
        Keys.onEscapePressed: root._escape()
        Keys.onReturnPressed: root._accept()
        Keys.onEnterPressed: root._accept()
        function acceptFromKeyboard() {
            root._accept()
        }

        Rectangle {
            id: frame
            objectName: "popupDialog_frame"
            anchors.centerIn: parent
            width: frameLayout.implicitWidth + 2 * root._margin
            height: frameLayout.implicitHeight + 2 * root._margin
            color: dialogPalette.windowCard
            border.color: dialogPalette.borderSubtle
            radius: root._margin / 2

            MouseArea { anchors.fill: parent }

            ColumnLayout {
                id: frameLayout
                anchors.fill: parent
                anchors.margins: root._margin
                spacing: root._margin

                RowLayout {
                    id: titleRow
                    Layout.fillWidth: true
                    spacing: root._margin

                    MOXLabel {
                        id: titleLabel
                        objectName: "popupDialog_title"
                        Layout.fillWidth: true
                        text: root.title
                        font.pointSize: ScreenTools.mediumFontPointSize
                    }
                    MOXButton {
                        id: rejectButton
                        objectName: "popupDialog_rejectButton"
                        visible: root._showReject
                        enabled: root.rejectButtonEnabled
                        Layout.minimumWidth: height * 1.5
                        onClicked: root._reject()
                    }
                    MOXButton {
                        id: acceptButton
                        objectName: "popupDialog_acceptButton"
                        visible: root._showAccept
                        enabled: root.acceptButtonEnabled
                        primary: true
                        Layout.minimumWidth: height * 1.5
                        onClicked: root._accept()
                    }
                }

                Rectangle {
                    // Whole pixels: a fraction of a pixel more content than room shows a scroll bar.
                    Layout.preferredWidth: Math.min(Math.ceil(dialogContentParent.childrenRect.width) + 2 * root._margin,
                                                    root._windowWidth - 4 * root._margin)
                    Layout.preferredHeight: Math.min(Math.ceil(dialogContentParent.childrenRect.height) + 2 * root._margin,
                                                     root._windowHeight - titleRow.height - 5 * root._margin)
                    Layout.fillWidth: true
                    color: dialogPalette.window
                    radius: root._margin / 2

                    MOXFlickable {
                        id: contentFlickable
                        objectName: "popupDialog_content"
                        anchors.fill: parent
                        anchors.margins: root._margin
                        contentWidth: dialogContentParent.childrenRect.width
                        contentHeight: dialogContentParent.childrenRect.height

                        Item {
                            id: dialogContentParent
                            width: childrenRect.width
                            height: childrenRect.height
                        }
                    }
                }
            }
        }
    }
}
