import QtQuick
import QtQuick.Controls
import QtTest
import Aerivon
import Aerivon.Controls

// The shared file dialog on a desktop, used with the pointer and the keyboard: saving under a
// typed name (relative or absolute, by click or by Return), replacing a file only after asking,
// loading a file chosen by a click then Open or by a double-click after walking into a folder,
// choosing a folder, and cancelling.
Item {
    id: harness
    width: 1280
    height: 720

    property var answers: []
    property int rejections: 0

    MOXFileDialog {
        id: dialog
        title: "Save Parameters"
        nameFilters: ["Parameter Files (*.params)", "All Files (*)"]
        onAcceptedForLoad: (file) => harness.answers = harness.answers.concat(["load:" + file])
        onAcceptedForSave: (file) => harness.answers = harness.answers.concat(["save:" + file])
        onRejected: harness.rejections++
    }

    TestCase {
        id: testCase
        name: "FileDialog"
        when: windowShown

        property string home

        function init() {
            harness.answers = []
            harness.rejections = 0
            home = testFiles.newFolder()
            verify(testFiles.write(home + "/vehicle.params", "old"))
            verify(testFiles.write(home + "/notes.txt", "x"))
            verify(testFiles.makeFolder(home + "/Sub"))
            verify(testFiles.write(home + "/Sub/inner.params", "inner"))
            dialog.folder = home
            dialog.selectFolder = false
        }

        function cleanup() {
            dialog.close()
            tryVerify(() => dialog._picker === null)
        }

        function openPicker(forSave) {
            if (forSave) {
                dialog.openForSave()
            } else {
                dialog.openForLoad()
            }
            const picker = dialog._picker
            verify(picker)
            tryCompare(picker, "opened", true)
            waitForRendering(picker.contentItem)
            return picker
        }

        function part(picker, name) {
            const item = findChild(picker.contentItem, name)
            verify(item, name)
            return item
        }

        function entry(picker, name) {
            let item = null
            tryVerify(() => (item = findChild(picker.contentItem, "filePicker_entry_" + name)) !== null, 5000, name)
            return item
        }

        function typeText(text) {
            for (let i = 0; i < text.length; i++) {
                keyClick(text[i])
            }
        }

        function clickItem(item) {
            mouseClick(item, item.width / 2, item.height / 2)
        }

        function test_saveTypedName_data() {
            return [
                { tag: "relative name, Save clicked", name: "mission", byReturn: false, expected: "/mission.params" },
                { tag: "relative name, Return", name: "copy", byReturn: true, expected: "/copy.params" },
                { tag: "name with its extension", name: "kept.params", byReturn: false, expected: "/kept.params" },
                { tag: "into a sub-folder", name: "Sub/deeper", byReturn: true, expected: "/Sub/deeper.params" },
                { tag: "absolute name", name: "@elsewhere/absolute", byReturn: false, expected: "@elsewhere/absolute.params" },
            ]
        }

        function test_saveTypedName(data) {
            const elsewhere = testFiles.newFolder()
            const picker = openPicker(true)
            const accept = part(picker, "popupDialog_acceptButton")
            compare(accept.text, "Save")
            verify(!accept.enabled)
            const name = part(picker, "filePicker_name")
            clickItem(name)
            typeText(data.name.replace("@elsewhere", elsewhere))
            verify(accept.enabled)
            if (data.byReturn) {
                keyClick(Qt.Key_Return)
            } else {
                clickItem(accept)
            }
            const expected = data.expected.startsWith("@elsewhere") ? data.expected.replace("@elsewhere", elsewhere)
                                                                      : home + data.expected
            tryCompare(harness, "answers", ["save:" + expected])
            tryVerify(() => dialog._picker === null && !(picker && picker.visible))
            compare(harness.rejections, 0)
            compare(testFiles.entries(elsewhere), []) // nothing made on the way: the page writes the file
        }

        function test_saveOverExistingFileAsksFirst() {
            const picker = openPicker(true)
            clickItem(entry(picker, "vehicle.params"))
            compare(part(picker, "filePicker_name").text, "vehicle.params")
            const accept = part(picker, "popupDialog_acceptButton")
            clickItem(accept)
            const problem = part(picker, "filePicker_problem")
            tryCompare(problem, "visible", true)
            compare(problem.text, "The file vehicle.params exists. Click Save again to replace it.")
            compare(harness.answers, [])
            verify(picker.opened)
            clickItem(accept)
            tryCompare(harness, "answers", ["save:" + home + "/vehicle.params"])
        }

        function test_saveAskAgainAfterNameChanged() {
            const picker = openPicker(true)
            const name = part(picker, "filePicker_name")
            clickItem(name)
            typeText("vehicle")
            keyClick(Qt.Key_Return)
            tryCompare(part(picker, "filePicker_problem"), "visible", true)
            keyClick(Qt.Key_Backspace)
            typeText("e")
            verify(!part(picker, "filePicker_problem").visible)
            keyClick(Qt.Key_Return)
            tryCompare(part(picker, "filePicker_problem"), "visible", true)
            compare(harness.answers, [])
            keyClick(Qt.Key_Return)
            tryCompare(harness, "answers", ["save:" + home + "/vehicle.params"])
        }

        function test_loadByClickThenOpen() {
            const picker = openPicker(false)
            const accept = part(picker, "popupDialog_acceptButton")
            compare(accept.text, "Open")
            verify(!accept.enabled)
            // Only the chosen filter's files are listed.
            verify(findChild(picker.contentItem, "filePicker_entry_notes.txt") === null)
            mouseDoubleClickSequence(entry(picker, "Sub"))
            const inner = entry(picker, "inner.params")
            clickItem(inner)
            wait(50)
            verify(picker.opened)
            compare(harness.answers, [])
            compare(part(picker, "filePicker_name").text, "inner.params")
            verify(accept.enabled)
            clickItem(accept)
            tryCompare(harness, "answers", ["load:" + home + "/Sub/inner.params"])
            tryVerify(() => dialog._picker === null && !(picker && picker.visible))
        }

        function test_loadByDoubleClick() {
            const picker = openPicker(false)
            mouseDoubleClickSequence(entry(picker, "vehicle.params"))
            tryCompare(harness, "answers", ["load:" + home + "/vehicle.params"])
        }

        function test_loadOtherFilterAndUp() {
            const picker = openPicker(false)
            mouseDoubleClickSequence(entry(picker, "Sub"))
            entry(picker, "inner.params")
            clickItem(part(picker, "filePicker_up"))
            const filter = part(picker, "filePicker_filter")
            filter.currentIndex = 1
            mouseDoubleClickSequence(entry(picker, "notes.txt"))
            tryCompare(harness, "answers", ["load:" + home + "/notes.txt"])
        }

        function test_loadTypedMissingFileRefused() {
            const picker = openPicker(false)
            clickItem(part(picker, "filePicker_name"))
            typeText("missing.params")
            keyClick(Qt.Key_Return)
            tryCompare(part(picker, "filePicker_problem"), "visible", true)
            compare(harness.answers, [])
            verify(picker.opened)
        }

        function test_chooseFolder() {
            dialog.selectFolder = true
            const picker = openPicker(false)
            verify(findChild(picker.contentItem, "filePicker_entry_vehicle.params") === null)
            clickItem(entry(picker, "Sub"))
            clickItem(part(picker, "popupDialog_acceptButton"))
            tryCompare(harness, "answers", ["load:" + home + "/Sub"])
        }

        function test_cancel() {
            const picker = openPicker(true)
            clickItem(part(picker, "popupDialog_rejectButton"))
            tryCompare(harness, "rejections", 1)
            compare(harness.answers, [])
            tryVerify(() => dialog._picker === null && !(picker && picker.visible))
        }

        function test_everyOpeningStartsInTheFolder() {
            let picker = openPicker(false)
            mouseDoubleClickSequence(entry(picker, "Sub"))
            entry(picker, "inner.params")
            keyClick(Qt.Key_Escape)
            tryCompare(harness, "rejections", 1)
            picker = openPicker(false)
            compare(part(picker, "filePicker_folder").text, home)
            entry(picker, "vehicle.params")
        }
    }
}
