import QtQuick
import QtTest
import Aerivon.VehicleSetup

// The overview's building blocks: the masonry packs cards under the shortest column, a card
// groups its rows by heading in order of first appearance, and a hidden card takes no place.
Item {
    id: root
    width: 400
    height: 400

    Component {
        id: masonryComponent
        VehicleSummaryMasonry {
            width: 210
            minColumnWidth: 100
            spacing: 10
            delegate: Rectangle {
                required property var modelData
                height: modelData.height
                visible: modelData.visible
            }
        }
    }

    Component {
        id: componentStub
        QtObject {
            property string name: "Stub"
            property bool requiresSetup: true
            property bool setupComplete: false
            property url setupSource: "qrc:/stub.qml"
            property url summaryQmlSource: ""
            property var summaryItems: []
        }
    }

    Component {
        id: cardComponent
        VehicleSummaryCard {
            width: 300
        }
    }

    TestCase {
        name: "VehicleSummaryLayout"
        when: windowShown

        function test_masonry_data() {
            return [
                { tag: "three equal cards in two columns: the third under the first",
                  cards: [{ height: 50, visible: true }, { height: 50, visible: true }, { height: 50, visible: true }],
                  positions: [[0, 0], [110, 0], [0, 60]], height: 110 },
                { tag: "the next card goes under the shorter column",
                  cards: [{ height: 100, visible: true }, { height: 30, visible: true }, { height: 20, visible: true }],
                  positions: [[0, 0], [110, 0], [110, 40]], height: 100 },
                { tag: "a hidden card takes no place",
                  cards: [{ height: 50, visible: true }, { height: 70, visible: false }, { height: 20, visible: true }],
                  positions: [[0, 0], null, [110, 0]], height: 50 },
            ]
        }
        function test_masonry(data) {
            const masonry = createTemporaryObject(masonryComponent, root, { model: data.cards })
            compare(masonry.columnCount, 2)
            tryCompare(masonry, "implicitHeight", data.height)
            for (let i = 0; i < data.positions.length; ++i) {
                const item = masonry.itemAt(i)
                if (data.positions[i] === null) {
                    verify(!item.visible)
                    continue
                }
                compare(item.width, 100, "column width")
                compare(item.x, data.positions[i][0], "x of card " + i)
                compare(item.y, data.positions[i][1], "y of card " + i)
            }
        }

        function test_masonryColumnsFollowWidth() {
            const masonry = createTemporaryObject(masonryComponent, root, { model: [{ height: 10, visible: true }] })
            masonry.width = 99
            compare(masonry.columnCount, 1)
            masonry.width = 320
            compare(masonry.columnCount, 3)
            tryCompare(masonry.itemAt(0), "width", 100)
        }

        function test_cardGroupsRowsInOrderOfFirstAppearance() {
            const stub = createTemporaryObject(componentStub, root, {
                summaryItems: [
                    { caption: "one", value: "1", state: 0, group: "" },
                    { caption: "two", value: "2", state: 0, group: "A" },
                    { caption: "three", value: "3", state: 0, group: "" },
                    { caption: "four", value: "4", state: 1, group: "B" },
                ] })
            const card = createTemporaryObject(cardComponent, root, { vehicleComponent: stub })
            verify(card.hasContent)
            compare(card.groups.map(group => group.title), ["", "A", "B"])
            compare(card.groups[0].items.map(item => item.caption), ["one", "three"])
            compare(card.groups[2].items.map(item => item.caption), ["four"])
        }

        function test_cardWithoutSummaryIsHidden() {
            const stub = createTemporaryObject(componentStub, root)
            const card = createTemporaryObject(cardComponent, root, { vehicleComponent: stub })
            verify(!card.hasContent)
            verify(!card.visible)
        }
    }
}
