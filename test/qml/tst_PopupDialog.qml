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
            MOXLabel { text: "content" }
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
