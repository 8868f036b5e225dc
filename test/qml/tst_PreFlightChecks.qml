import QtQuick
import QtTest
import Aerivon
import Aerivon.Controls

// The pre-flight check building blocks: a check's manual and telemetry states, a group's passed
// state and the model's order locks.
Item {
    width: 600
    height: 900

    Column {
        id: host
        width: parent.width

        function groupPassedChanged() { checks.updateGroupLocks() }

        Repeater { model: checks }
    }

    PreFlightCheckModel {
        id: checks

        PreFlightCheckGroup {
            id: first
            name: "First"
            PreFlightCheckButton { id: plain; name: "Plain" }
            PreFlightCheckButton { id: manual; name: "Manual"; manualText: "Confirm?" }
            PreFlightCheckButton {
                id: telemetry
                name: "Telemetry"
                manualText: "Look?"
                telemetryTextFailure: "Low"
                telemetryFailure: false
                allowTelemetryFailureOverride: false
            }
        }
        PreFlightCheckGroup {
            id: second
            name: "Second"
            PreFlightCheckButton { id: secondCheck; name: "Second check"; manualText: "Ok?" }
        }
        PreFlightCheckGroup {
            id: third
            name: "Third"
            PreFlightCheckButton { name: "Third check"; manualText: "Ok?" }
        }
    }

    MOXPalette { id: palette }

    TestCase {
        name: "PreFlightChecks"
        when: windowShown

        function init() {
            telemetry.telemetryFailure = false
            telemetry.allowTelemetryFailureOverride = false
            checks.prerequisitesPassed = true
            checks.reset()
        }

        function text(check) { return findChild(check, "preFlightCheckText").text }
        function headerText(group) { return group.headerItem.text }

        function test_plainCheckPassesFromTheStart() {
            verify(plain.passed)
            verify(text(plain).indexOf("Passed") >= 0)
            compare(plain.stateColor, palette.successText)
            verify(!manual.passed)
            compare(manual.stateColor, palette.warningText)
        }

        function test_telemetryFailure_data() {
            return [
                { tag: "blocking", override: false, colorName: "errorText", clicksToPass: -1 },
                { tag: "overridable", override: true, colorName: "warningText", clicksToPass: 2 }
            ]
        }

        function test_telemetryFailure(data) {
            telemetry.allowTelemetryFailureOverride = data.override
            telemetry.telemetryFailure = true
            verify(text(telemetry).indexOf("Low") >= 0)
            compare(telemetry.stateColor, palette[data.colorName])
            compare(telemetry.failed, !data.override)

            mouseClick(telemetry)
            if (data.clicksToPass < 0) {
                verify(!telemetry.passed)
                mouseClick(telemetry)
                verify(!telemetry.passed)
                return
            }
            // The first click overrides the failure, the second confirms the manual part.
            verify(!telemetry.passed)
            verify(text(telemetry).indexOf("Look?") >= 0)
            mouseClick(telemetry)
            verify(telemetry.passed)

            // A new failure cancels the override.
            telemetry.telemetryFailure = false
            telemetry.telemetryFailure = true
            verify(!telemetry.passed)
            verify(text(telemetry).indexOf("Low") >= 0)
        }

        function test_groupsUnlockInOrder() {
            verify(first.enabled)
            verify(!second.enabled)
            verify(!third.enabled)
            verify(headerText(third).indexOf("Third (locked)") === 0)

            mouseClick(manual)
            mouseClick(telemetry)
            verify(first.passed)
            verify(headerText(first).indexOf("First (passed)") === 0)
            verify(second.enabled)
            verify(!third.enabled)
            verify(!checks.isPassed())

            mouseClick(secondCheck)
            verify(third.enabled)

            checks.prerequisitesPassed = false
            verify(!first.enabled && !second.enabled && !third.enabled)
            checks.prerequisitesPassed = true

            checks.reset()
            verify(!manual.passed)
            verify(!first.passed)
            verify(first.enabled && !second.enabled && !third.enabled)
        }

        function test_failedCountFollowsChecks() {
            compare(first.failedCount, 0)
            telemetry.telemetryFailure = true
            compare(first.failedCount, 1)
            verify(first.failed)
            compare(first.headerItem.color, palette.errorText)
        }
    }
}
