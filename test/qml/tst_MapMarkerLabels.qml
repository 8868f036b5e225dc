import QtQuick
import QtTest
import Aerivon.PlanView
import Aerivon.FlightMap

// The numbers on the map's mission markers show whole: a number wider than the disc (four or
// five digits of a long mission) stretches the marker; a short one leaves it round.
Item {
    id: harness
    width: 400
    height: 300

    DraggableMapMarker { id: planMarker }
    MissionItemIndicator { id: indicator; sequenceNumber: 0 }

    function findNamed(item, name) {
        if (item.objectName === name) {
            return item
        }
        for (let i = 0; i < item.children.length; ++i) {
            const found = findNamed(item.children[i], name)
            if (found) {
                return found
            }
        }
        return null
    }

    TestCase {
        name: "MapMarkerLabels"
        when: windowShown

        function _labels() {
            return [
                { tag: "one digit", label: "7", round: true, indicatorRound: true },
                { tag: "two digits", label: "42", round: true, indicatorRound: false },
                { tag: "four digits", label: "4999", round: false, indicatorRound: false },
                { tag: "five digits", label: "12345", round: false, indicatorRound: false },
            ]
        }

        function test_planMarkerFitsItsNumber_data() { return _labels() }
        function test_planMarkerFitsItsNumber(data) {
            for (const checked of [false, true]) {
                planMarker.checked = checked
                planMarker.label = data.label
                const dot = planMarker.sourceItem
                const text = harness.findNamed(dot, "draggableMapMarker_label")
                verify(text)
                compare(text.text, data.label)
                verify(text.contentWidth + 2 * dot.border.width <= dot.width,
                       data.label + " " + text.contentWidth + " in " + dot.width)
                compare(dot.height, planMarker.size)
                compare(dot.radius, dot.height / 2)
                if (data.round) {
                    compare(dot.width, dot.height)
                }
                // The coordinate stays under the middle of the marker.
                compare(planMarker.anchorPoint.x, dot.width / 2)
                compare(planMarker.anchorPoint.y, dot.height / 2)
            }
        }

        function test_indicatorFitsItsNumber_data() { return _labels() }
        function test_indicatorFitsItsNumber(data) {
            const item = { sequenceNumber: Number(data.label), abbreviation: "", isCurrentItem: false,
                           hasCurrentChildItem: false, specifiesCoordinate: false }
            indicator.missionItem = item
            const disc = indicator.sourceItem
            const text = harness.findNamed(disc, "missionItemIndicator_text")
            verify(text)
            compare(text.text, data.label)
            verify(text.contentWidth + 2 * disc.border.width <= disc.width,
                   data.label + " " + text.contentWidth + " in " + disc.width)
            compare(disc.height, indicator.radius * 2)
            compare(disc.radius, disc.height / 2)
            if (data.indicatorRound) {
                compare(disc.width, disc.height)
            }
            compare(indicator.anchorPoint.x, disc.width / 2)
        }
    }
}
