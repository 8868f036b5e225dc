import QtQuick
import MOX

// A titled group of pre-flight checks, written directly inside the group. It passes when all its
// checks pass and tells its model (through `groupPassedChanged`) when that changes.
Column {
    id: control

    property string name
    property bool passed: false
    readonly property int failedCount: {
        let count = 0
        for (let i = 0; i < checksColumn.children.length; i++) {
            if (checksColumn.children[i].failed) {
                count++
            }
        }
        return count
    }
    readonly property bool failed: failedCount > 0
    readonly property alias headerItem: header

    spacing: ScreenTools.defaultFontPixelHeight / 2
    width: parent ? parent.width : implicitWidth

    MOXPalette { id: groupPalette; colorGroupEnabled: control.enabled }

    function reset() {
        for (let i = 0; i < checksColumn.children.length; i++) {
            const check = checksColumn.children[i]
            if (typeof check.reset === "function") {
                check.reset()
            }
        }
    }

    onPassedChanged: {
        if (parent && typeof parent.groupPassedChanged === "function") {
            parent.groupPassedChanged()
        }
    }

    SectionHeader {
        id: header
        objectName: "preFlightCheckGroupHeader"
        width: parent.width
        checkable: false
        text: control.name + (control.passed ? qsTr(" (passed)") : (control.enabled ? "" : qsTr(" (locked)")))
        color: !control.enabled ? groupPalette.textPrimary : (control.failed ? groupPalette.errorText : (control.passed ? groupPalette.successText : groupPalette.warningText))
    }

    Column {
        id: checksColumn
        width: parent.width
        spacing: ScreenTools.defaultFontPixelHeight / 2

        function buttonPassedChanged() {
            let allPassed = children.length > 0
            for (let i = 0; i < children.length; i++) {
                if (!children[i].passed) {
                    allPassed = false
                }
            }
            control.passed = allPassed
        }
    }

    Component.onCompleted: {
        // The checks are declared inside the group; they live in the inner column.
        const declared = []
        for (let i = 2; i < control.children.length; i++) {
            declared.push(control.children[i])
        }
        for (const check of declared) {
            check.parent = checksColumn
        }
        checksColumn.buttonPassedChanged()
    }
}
