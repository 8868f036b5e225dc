import QtQuick
import QtTest
import Aerivon
import Aerivon.Controls

Item {
    width: 600
    height: 400

    MOXGroupBox {
        id: groupBox
        width: 500
        currentIndex: 1
        MOXGroupBoxTab { id: tab0; title: "First"; MOXLabel { text: "one" } }
        MOXGroupBoxTab { id: tab1; title: "Second"; MOXLabel { text: "two" } }
        MOXGroupBoxTab { id: tab2; title: "Third"; MOXLabel { text: "three" } }
    }

    TestCase {
        name: "GroupBoxTabs"
        when: windowShown

        function test_hiddenTabsMoveTheSelection() {
            compare(groupBox.currentIndex, 1)
            verify(tab1.visible)
            verify(!tab0.visible)

            tab1.tabVisible = false
            compare(groupBox.currentIndex, 0)
            verify(tab0.visible)

            tab0.tabVisible = false
            tab2.tabVisible = false
            compare(groupBox.currentIndex, -1)
            verify(!tab0.visible && !tab1.visible && !tab2.visible)

            tab2.tabVisible = true
            compare(groupBox.currentIndex, 2)
            verify(tab2.visible)
        }
    }
}
