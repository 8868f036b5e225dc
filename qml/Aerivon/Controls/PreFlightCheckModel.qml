import QtQml
import QtQml.Models

// The ordered groups of a pre-flight checklist. With `enforceOrder` a group stays locked until
// every group above it has passed; with `prerequisitesPassed` false every group is locked.
ObjectModel {
    id: control

    property bool enforceOrder: true
    property bool prerequisitesPassed: true

    function updateGroupLocks() {
        let allPreviousPassed = true
        for (let i = 0; i < count; i++) {
            const group = get(i)
            group.enabled = prerequisitesPassed && (!enforceOrder || allPreviousPassed)
            allPreviousPassed = allPreviousPassed && group.passed
        }
    }

    function reset() {
        for (let i = 0; i < count; i++) {
            get(i).reset()
        }
        updateGroupLocks()
    }

    function isPassed() {
        for (let i = 0; i < count; i++) {
            if (!get(i).passed) {
                return false
            }
        }
        return true
    }

    onPrerequisitesPassedChanged: updateGroupLocks()
    Component.onCompleted: reset()
}
