import QtQuick
import QtTest
import MOX
import Aerivon.Controls
import Aerivon.Toolbar

// The health report's problems in the status drawer: colours by severity and acknowledgement,
// descriptions that open on a click, "Acknowledge All Warnings", and which links in the
// vehicle's text are opened (web addresses only after confirmation, parameters inside, nothing
// else).
TestCase {
    id: testCase
    name: "HealthProblemList"
    when: windowShown
    visible: true
    width: 800
    height: 600

    MOXPalette { id: palette }

    Component {
        id: problemStub
        QtObject {
            property string message
            property string description
            property string severity
            property bool expanded: false
            property bool acknowledged: false
        }
    }

    Component {
        id: reportStub
        QtObject {
            property bool supported: true
            property int errorCount: 1
            property int warningCount: 1
            property int acknowledgeCalls: 0
            property ListModel problemsForCurrentMode: ListModel { }
            function acknowledgeAllWarnings() { acknowledgeCalls++ }
        }
    }

    Component {
        id: listComponent
        HealthProblemList { }
    }

    property var report: null
    property var list: null

    function init() {
        report = createTemporaryObject(reportStub, testCase)
        const problems = [
            createTemporaryObject(problemStub, testCase, { message: "Compass not calibrated", severity: "error",
                                                           description: "Calibrate in <a href=\"https://docs.example.org/compass\">the docs</a>" }),
            createTemporaryObject(problemStub, testCase, { message: "Low battery", severity: "warning" }),
            createTemporaryObject(problemStub, testCase, { message: "Geofence close", severity: "warning", acknowledged: true })
        ]
        for (const problem of problems) {
            report.problemsForCurrentMode.append({ object: problem })
        }
        list = createTemporaryObject(listComponent, testCase, { vehicle: { healthAndArmingCheckReport: report, parameterManager: null } })
        verify(list)
        tryVerify(() => _rows().length === 3)
    }

    function _rows() {
        const rows = []
        for (let i = 0; i < list.children.length; i++) {
            if (list.children[i].objectName.startsWith("healthProblem_")) {
                rows.push(list.children[i])
            }
        }
        return rows
    }

    function _row(index) {
        return _rows().find(c => c.objectName === "healthProblem_" + index)
    }

    function _child(item, name) {
        if (!item) {
            return null
        }
        if (item.objectName === name) {
            return item
        }
        for (let i = 0; i < item.children.length; i++) {
            const found = _child(item.children[i], name)
            if (found) {
                return found
            }
        }
        return null
    }

    function test_coloursFollowSeverity_data() {
        return [
            { tag: "error", index: 0, colour: "errorText", opacity: 1 },
            { tag: "warning", index: 1, colour: "warningText", opacity: 1 },
            { tag: "acknowledged warning", index: 2, colour: "textPrimary", opacity: 0.6 },
        ]
    }

    function test_coloursFollowSeverity(data) {
        const row = _row(data.index)
        verify(row)
        compare(Qt.colorEqual(_child(row, "healthProblemMessage").color, palette[data.colour]), true)
        fuzzyCompare(row.opacity, data.opacity, 0.01)
    }

    function test_descriptionOpensOnClick() {
        const row = _row(0)
        const description = _child(row, "healthProblemDescription")
        verify(!description.visible)
        verify(_child(row, "healthProblemExpand").visible)
        verify(!_child(_row(1), "healthProblemExpand").visible)
        mouseClick(_child(row, "healthProblemMessage"))
        tryVerify(() => description.visible)
        compare(report.problemsForCurrentMode.get(0).object.expanded, true)
        mouseClick(_child(row, "healthProblemMessage"))
        tryVerify(() => !description.visible)
    }

    function test_acknowledgeAll() {
        const button = _child(list, "healthChecksAcknowledgeAllButton")
        verify(button.visible)
        mouseClick(button)
        compare(report.acknowledgeCalls, 1)
        report.warningCount = 0
        verify(!button.visible)
    }

    function test_links_data() {
        return [
            { tag: "https", link: "https://docs.example.org/compass", result: "confirm" },
            { tag: "http", link: "http://example.org", result: "confirm" },
            { tag: "parameter", link: "param://COMPASS_USE", result: "param" },
            { tag: "file", link: "file:///etc/passwd", result: "refused" },
            { tag: "script", link: "javascript:alert(1)", result: "refused" },
            { tag: "other program", link: "ssh://example.org", result: "refused" },
            { tag: "parameter with a path", link: "param://../../x", result: "refused" },
        ]
    }

    function test_links(data) {
        compare(list.linkOpener.openLink(data.link), data.result)
    }
}
