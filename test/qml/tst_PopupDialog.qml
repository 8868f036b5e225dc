import QtQuick
import QtQuick.Controls
import QtTest
import Aerivon
import Aerivon.Controls

Item {
    id: harness
    width: 800
    height: 600

    QtObject {
        id: globals
        property int validationErrorCount: 0
        property string navigationBlockedReason: ""
    }

    // Stand-in for the main window's navigation guard.
    QtObject {
        id: mainWindow
        property int refusals: 0
        function allowViewSwitch(previousCount) {
            const allowed = globals.validationErrorCount <= (previousCount === undefined ? 0 : previousCount)
            if (!allowed) {
                refusals++
            }
            return allowed
        }
    }

    Component {
        id: dialogComponent
        MOXPopupDialog {
            property int acceptCount: 0
            property bool keepOpenOnce: false
            title: "Test dialog"
            onAccepted: {
                acceptCount++
                if (keepOpenOnce) {
                    keepOpenOnce = false
                    preventClose = true
                }
            }
            Column {
                MOXLabel { text: "content" }
                MOXComboBox { objectName: "dialog_combo"; model: ["one", "two"] }
            }
        }
    }
    Component {
        id: brokenComponent
        MOXPopupDialog { Component.onCompleted: undefinedFunctionCall() }
    }

    MOXPopupDialogFactory { id: factory; dialogComponent: dialogComponent }
    MOXPopupDialogFactory { id: nullFactory; dialogComponent: Component { Item {} } }

    TestCase {
        name: "PopupDialog"
        when: windowShown

        function init() {
            globals.validationErrorCount = 0
            mainWindow.refusals = 0
        }

        function buttonTexts(dialog) {
            const accept = findChild(dialog.contentItem, "popupDialog_acceptButton")
            const reject = findChild(dialog.contentItem, "popupDialog_rejectButton")
            return [reject.visible ? reject.text : "", accept.visible ? accept.text : ""]
        }

        function test_buttonFlags_data() {
            return [
                { tag: "Save and Cancel", buttons: Dialog.Save | Dialog.Cancel, expected: ["Cancel", "Save"] },
                { tag: "Close only", buttons: Dialog.Close, expected: ["Close", ""] },
                { tag: "Ok wins over Yes", buttons: Dialog.Ok | Dialog.Yes, expected: ["", "Ok"] },
                { tag: "No wins over Abort", buttons: Dialog.No | Dialog.Abort, expected: ["No", ""] },
                { tag: "Reset and Cancel", buttons: Dialog.Reset | Dialog.Cancel, expected: ["Cancel", "Reset"] },
                { tag: "Restore defaults", buttons: Dialog.RestoreDefaults, expected: ["", "Restore to Defaults"] },
            ]
        }
        function test_buttonFlags(data) {
            const dialog = factory.open({ buttons: data.buttons })
            verify(dialog)
            compare(buttonTexts(dialog), data.expected)
            dialog.destroyOnClose = false
            dialog.close()
            dialog.destroy()
        }

        function test_factoryOpenWithoutAndWithProperties() {
            const plain = factory.open()
            verify(plain)
            verify(plain.opened || plain.visible)
            plain.close()
            const titled = factory.open({ title: "Named" })
            compare(titled.title, "Named")
            titled.close()
        }

        function test_factoryFailureReturnsNull() {
            ignoreWarning("MOXPopupDialogFactory: Failed to create dialog from dialogComponent")
            const failing = Qt.createQmlObject("import QtQuick\nimport Aerivon.Controls\nMOXPopupDialogFactory { dialogComponent: Component { Item {} } }", harness)
            // A component whose root cannot be created at all.
            failing.dialogComponent = Qt.createComponent("qrc:/does/not/exist.qml")
            compare(failing.open(), null)
            failing.destroy()
        }

        function test_preventCloseKeepsDialogOpenOnce() {
            const dialog = factory.open({ keepOpenOnce: true })
            dialog._accept()
            verify(dialog.visible)
            compare(dialog.acceptCount, 1)
            compare(dialog.preventClose, false)
            dialog._accept()
            compare(dialog.acceptCount, 2)
            tryCompare(dialog, "visible", false)
        }

        function test_newValidationErrorBlocksAccept() {
            const dialog = factory.open({ buttons: Dialog.Close | Dialog.Ok })
            globals.validationErrorCount = 1
            dialog._accept()
            compare(dialog.acceptCount, 0)
            compare(mainWindow.refusals, 1)
            // Without Cancel the reject goes through the guard too.
            dialog._reject()
            verify(dialog.visible)
            compare(mainWindow.refusals, 2)
            globals.validationErrorCount = 0
            dialog._reject()
            tryCompare(dialog, "visible", false)
        }

        function test_cancelAlwaysRejectsAndRestoresCount() {
            globals.validationErrorCount = 2
            const dialog = factory.open({ buttons: Dialog.Save | Dialog.Cancel })
            globals.validationErrorCount = 4
            dialog._reject()
            tryCompare(dialog, "visible", false)
            compare(mainWindow.refusals, 0)
            compare(globals.validationErrorCount, 2)
        }

        function test_escapeKey_data() {
            return [
                { tag: "a notice: dismissed as by its Ok", buttons: Dialog.Ok, accepts: 1, closes: true },
                { tag: "Save and Cancel: cancelled", buttons: Dialog.Save | Dialog.Cancel, accepts: 0, closes: true },
            ]
        }

        function test_escapeKey(data) {
            const dialog = factory.open({ buttons: data.buttons })
            tryCompare(dialog, "opened", true)
            let accepts = 0
            let closes = 0
            dialog.accepted.connect(() => ++accepts)
            dialog.closed.connect(() => ++closes)
            keyClick(Qt.Key_Escape)
            compare(accepts, data.accepts)
            tryVerify(function() { return closes === (data.closes ? 1 : 0) })
        }

        // Return and Enter press the default button wherever the focus is in the content, a
        // closed list included; an open list takes them for its entry; a disabled button is not
        // pressed by its key.
        function test_defaultKeys_data() {
            return [
                { tag: "Return on the content", key: Qt.Key_Return, focusCombo: false, openList: false, buttons: Dialog.Ok | Dialog.Cancel,
                  acceptEnabled: true, rejectEnabled: true, accepts: 1, rejects: 0, closes: true },
                { tag: "Return on a closed list", key: Qt.Key_Return, focusCombo: true, openList: false, buttons: Dialog.Ok | Dialog.Cancel,
                  acceptEnabled: true, rejectEnabled: true, accepts: 1, rejects: 0, closes: true },
                { tag: "Enter on a closed list", key: Qt.Key_Enter, focusCombo: true, openList: false, buttons: Dialog.Save | Dialog.Cancel,
                  acceptEnabled: true, rejectEnabled: true, accepts: 1, rejects: 0, closes: true },
                { tag: "Return on an open list picks its entry", key: Qt.Key_Return, focusCombo: true, openList: true, buttons: Dialog.Ok | Dialog.Cancel,
                  acceptEnabled: true, rejectEnabled: true, accepts: 0, rejects: 0, closes: false },
                { tag: "Escape on a closed list cancels", key: Qt.Key_Escape, focusCombo: true, openList: false, buttons: Dialog.Ok | Dialog.Cancel,
                  acceptEnabled: true, rejectEnabled: true, accepts: 0, rejects: 1, closes: true },
                { tag: "Return with Ok disabled", key: Qt.Key_Return, focusCombo: false, openList: false, buttons: Dialog.Ok | Dialog.Cancel,
                  acceptEnabled: false, rejectEnabled: true, accepts: 0, rejects: 0, closes: false },
                { tag: "Escape with Cancel disabled", key: Qt.Key_Escape, focusCombo: false, openList: false, buttons: Dialog.Ok | Dialog.Cancel,
                  acceptEnabled: true, rejectEnabled: false, accepts: 0, rejects: 0, closes: false },
            ]
        }

        function test_defaultKeys(data) {
            const dialog = factory.open({ buttons: data.buttons, acceptButtonEnabled: data.acceptEnabled, rejectButtonEnabled: data.rejectEnabled })
            tryCompare(dialog, "opened", true)
            let accepts = 0
            let rejects = 0
            let closes = 0
            dialog.accepted.connect(() => ++accepts)
            dialog.rejected.connect(() => ++rejects)
            dialog.closed.connect(() => ++closes)
            const combo = findChild(dialog.contentItem, "dialog_combo")
            if (data.focusCombo) {
                // The content is laid out after the dialog opened.
                const content = findChild(dialog.contentItem, "popupDialog_content")
                tryVerify(() => content.height >= content.contentHeight)
                mouseClick(combo)
                tryCompare(combo.popup, "opened", true)
                verify(combo.activeFocus)
                keyClick(Qt.Key_Down)
                if (!data.openList) {
                    // The entry taken: the list closes, the box keeps the focus.
                    keyClick(Qt.Key_Return)
                    tryCompare(combo.popup, "visible", false)
                    compare(combo.currentIndex, 1)
                    verify(combo.activeFocus)
                    compare(accepts, 0)
                }
            }
            keyClick(data.key)
            compare(accepts, data.accepts)
            compare(rejects, data.rejects)
            if (data.openList) {
                tryCompare(combo.popup, "visible", false)
                compare(combo.currentIndex, 1)
            }
            if (data.closes) {
                tryVerify(() => closes === 1)
            } else {
                verify(dialog.visible)
                compare(closes, 0)
                dialog.destroyOnClose = false
                dialog.close()
                dialog.destroy()
            }
        }

        function test_dialogClosesWhenOpenerGoes() {
            const opener = Qt.createQmlObject("import QtQuick\nItem {}", harness)
            const dialog = dialogComponent.createObject(opener)
            dialog.destroyOnClose = false
            dialog.open()
            tryCompare(dialog, "opened", true)
            opener.destroy()
            tryVerify(function() { return dialog === null || !dialog.visible })
        }
    }
}
