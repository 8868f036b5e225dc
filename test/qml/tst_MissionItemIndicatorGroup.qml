import QtQuick
import QtTest
import Aerivon.FlightMap

// A vehicle's mission markers go away (the vehicle left, its plan's delegate is released) while
// their regrouping is still pending: the regrouping goes with them and never runs without them.
Item {
    id: harness
    width: 400
    height: 300

    Repeater {
        id: plans
        model: 0
        delegate: MissionItemIndicatorGroup { map: null; missionItems: null }
    }

    TestCase {
        name: "MissionItemIndicatorGroup"
        when: windowShown

        function test_pendingRegroupGoesWithItsGroup() {
            failOnWarning(/closeSelectionPanel|MissionItemIndicatorGroup/)
            plans.model = 1
            const group = plans.itemAt(0)
            verify(group)
            tryVerify(function() { return group.revision > 0 })

            group.scheduleRegroup()
            plans.model = 0
            // Everything deferred before this point has run once this has.
            let settled = false
            Qt.callLater(function() { settled = true })
            tryVerify(function() { return settled })
            wait(0)
        }
    }
}
