import QtQuick
import QtQuick.Layouts
import QtTest
import Aerivon.Controls

// Rows of a layout that go while the layout is moved: a card whose rows are replaced by a busy
// line as it grows, with a neighbour appearing below it in the same change (a run that starts
// from a list of choices). The changes come from the event loop, as a click's would, so the rows
// are deleted before the next frame. With the bare Repeater the layout then arranges deleted
// rows (the test program crashes); the station's repeater lets the rows go cleanly.
Item {
    id: harness
    width: 800
    height: 600

    property var rows: []
    property bool busy: false
    property bool refused: false
    property int round: 0
    property var counts: []

    // One step of the cycle per tick: choices shown, the refusal put away, a new run, its end.
    Timer {
        id: cycle
        interval: 20
        repeat: true
        onTriggered: {
            switch (harness.round % 4) {
            case 0:
                harness.rows = ["a choice whose text is long enough to wrap at the width of the card", "b", "c", "d", "e", "f", "g", "h"]
                harness.refused = true
                harness.busy = false
                break
            case 1:
                harness.counts.push(cardColumn.children.length)
                harness.refused = false
                break
            case 2:
                harness.rows = []
                harness.busy = true
                break
            default:
                harness.counts.push(cardColumn.children.length)
                harness.busy = false
                break
            }
            harness.round++
        }
    }

    ColumnLayout {
        anchors.fill: parent
        Rectangle {
            id: card
            Layout.fillWidth: true
            Layout.preferredHeight: cardColumn.implicitHeight + (harness.busy ? 40 : 10)
            visible: harness.busy || harness.refused
            color: "grey"
            ColumnLayout {
                id: cardColumn
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                Text { visible: harness.busy; text: "busy" }
                MOXLayoutRepeater {
                    id: choiceRows
                    model: harness.busy ? [] : harness.rows
                    delegate: RowLayout {
                        required property var modelData
                        Layout.fillWidth: true
                        Text { Layout.fillWidth: true; text: modelData; wrapMode: Text.WordWrap }
                        Rectangle { implicitWidth: 80; implicitHeight: 24 }
                    }
                }
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 40; visible: harness.busy; color: "red" }
        Item { Layout.fillHeight: true }
    }

    TestCase {
        name: "LayoutRepeater"
        when: windowShown

        function test_rowsGoWhileTheirLayoutMoves() {
            harness.round = 0
            harness.counts = []
            cycle.start()
            tryVerify(() => harness.round >= 80, 20000)
            cycle.stop()
            // Each shown list had the busy line, the repeater and the eight rows; each run only
            // the busy line and the repeater.
            for (let i = 0; i < harness.counts.length; ++i) {
                compare(harness.counts[i], i % 2 ? 2 : 10, "step " + i)
            }
        }

        // Rows reordered, replaced and removed stay where the model puts them.
        ListModel { id: listModel }
        Component {
            id: listColumn
            ColumnLayout {
                property alias repeater: listRows
                MOXLayoutRepeater { id: listRows; model: listModel; Text { required property string name; text: name } }
            }
        }
        function test_rowsFollowTheirModel() {
            listModel.clear()
            for (const name of ["a", "b", "c", "d"]) {
                listModel.append({ name: name })
            }
            const column = createTemporaryObject(listColumn, harness)
            verify(column)
            const texts = () => {
                const result = []
                for (let i = 0; i < column.repeater.count; ++i) {
                    const row = column.repeater.itemAt(i)
                    result.push(row.parent === column ? row.text : row.text + " (off the layout)")
                }
                return result
            }
            listModel.move(0, 2, 1)
            compare(texts(), ["b", "c", "a", "d"])
            listModel.set(1, { name: "x" })
            compare(texts(), ["b", "x", "a", "d"])
            listModel.remove(1)
            compare(texts(), ["b", "a", "d"])
            listModel.insert(0, { name: "y" })
            compare(texts(), ["y", "b", "a", "d"])
            listModel.clear()
            listModel.append({ name: "z" })
            compare(texts(), ["z"])
            compare(column.children.length, 2)
        }
    }
}
