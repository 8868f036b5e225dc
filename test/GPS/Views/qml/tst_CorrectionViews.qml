import QtQuick
import QtTest
import QtPositioning
import Aerivon
import Aerivon.Controls
import Aerivon.GPS

// The correction stream panel over a real correction manager fed on a scripted clock, the RTCM
// message chips over the real NTRIP statistics, and the station position panel.
Item {
    id: harness
    width: 600
    height: 900

    readonly property int _sourceLocal: 1
    readonly property int _sourceNtrip: 2

    Component { id: correctionsComponent; CorrectionsStatus { width: harness.width } }
    Component { id: chipsComponent; RTCMMessageChips { width: harness.width } }
    Component { id: gcsComponent; GcsPositionStatus { width: harness.width } }
    Component {
        id: positionManagerComponent
        QtObject {
            property string selectedSourceName: "GNSS receiver"
            property string sourceStatusText: "Fix (RTK fixed)"
            property var gcsPosition: QtPositioning.coordinate(47.39741234567, 8.54559876543, 488.0)
            property real gcsPositionHorizontalAccuracy: 0.25
        }
    }

    TestCase {
        name: "CorrectionViews"
        when: windowShown

        function init() {
            failOnWarning(/.*/)
            gnss.reset()
        }

        function find(item, name) {
            if (!item) {
                return null
            }
            if (item.objectName === name) {
                return item
            }
            const kids = item.children
            for (let i = 0; kids && i < kids.length; i++) {
                const found = find(kids[i], name)
                if (found) {
                    return found
                }
            }
            return null
        }

        function findAll(item, name, found) {
            if (!item) {
                return found
            }
            if (item.objectName === name) {
                found.push(item)
            }
            const kids = item.children
            for (let i = 0; kids && i < kids.length; i++) {
                findAll(kids[i], name, found)
            }
            return found
        }

        function test_noSource() {
            const panel = createTemporaryObject(correctionsComponent, harness, { corrections: gnss.corrections })
            verify(panel.visible)
            compare(find(panel, "correctionsSelectedSource").labelText, "None")
            verify(!find(panel, "correctionsSelectedStream").visible)
            verify(!find(panel, "correctionsDataRate").visible)
            verify(!find(panel, "correctionsUdpInputError").visible)
            panel.showWhenInactive = false
            verify(!panel.visible)
        }

        // A source fed with frames: "Waiting" until its first frame, then its name, its stream and
        // its rate; after it falls silent the panel waits again.
        function test_fedSource() {
            const panel = createTemporaryObject(correctionsComponent, harness, { corrections: gnss.corrections, showWhenInactive: false })
            gnss.feedCorrections(harness._sourceNtrip, "ntrip://caster.local:2101/NEAR", 0)
            gnss.advanceMs(200)
            verify(panel.visible, "a registered source shows the panel")
            compare(find(panel, "correctionsSelectedSource").labelText, "Waiting")
            verify(!find(panel, "correctionsSelectedStream").visible)
            verify(!find(panel, "correctionsDataRate").visible)

            for (let second = 0; second < 3; second++) {
                gnss.feedCorrections(harness._sourceNtrip, "ntrip://caster.local:2101/NEAR", 10, 100)
                gnss.advanceMs(1000)
            }
            compare(find(panel, "correctionsSelectedSource").labelText, gnss.corrections.sourceName(harness._sourceNtrip))
            compare(find(panel, "correctionsSelectedStream").text, "ntrip://caster.local:2101/NEAR")
            verify(find(panel, "correctionsSelectedStream").visible)
            const rate = find(panel, "correctionsDataRate")
            verify(rate.visible)
            verify(gnss.corrections.selectedBytesPerSecond > 0)
            compare(rate.labelText, Aerivon.bigSizeToString(gnss.corrections.selectedBytesPerSecond) + "/s")

            gnss.advanceMs(6000)
            compare(find(panel, "correctionsSelectedSource").labelText, "Waiting")
            verify(!find(panel, "correctionsDataRate").visible)
            gnss.dropSource(harness._sourceNtrip)
            gnss.advanceMs(200)
            verify(!panel.visible)
        }

        function test_freshStreamWithoutInstance() {
            const panel = createTemporaryObject(correctionsComponent, harness, { corrections: gnss.corrections })
            gnss.feedCorrections(harness._sourceLocal, "", 5)
            gnss.advanceMs(1000)
            compare(find(panel, "correctionsSelectedSource").labelText, gnss.corrections.sourceName(harness._sourceLocal))
            verify(!find(panel, "correctionsSelectedStream").visible)
            verify(find(panel, "correctionsDataRate").visible)
        }

        // A UDP input that cannot listen shows why, even in a panel that hides while inactive.
        function test_udpInputError() {
            const panel = createTemporaryObject(correctionsComponent, harness, { corrections: gnss.corrections, showWhenInactive: false })
            verify(!panel.visible)
            ignoreWarning(/UDP correction input unavailable/)
            verify(gnss.blockUdpInput())
            const note = find(panel, "correctionsUdpInputError")
            tryVerify(function() { return note.visible }, 10000)
            verify(panel.visible)
            compare(note.text, gnss.corrections.udpInputError)
            verify(!find(panel, "correctionsUdpOutputError").visible)
        }

        function test_messageChips() {
            gnss.startStats()
            gnss.recordMessages(1005, 2, 30)
            gnss.recordMessages(1077, 12, 400)
            gnss.recordMessages(0, 3, 20)
            const chips = createTemporaryObject(chipsComponent, harness, { messageCounts: gnss.stats.messageCountsById })
            waitForRendering(chips)
            const found = findAll(chips, "rtcmMessageChip", [])
            compare(found.length, 3)
            const texts = found.map(function(chip) { return chip.children[0].text })
            for (const expected of ["1005 × 2", "1077 × 12", "unknown × 3"]) {
                verify(texts.indexOf(expected) >= 0, expected + " in " + texts)
            }
            for (const chip of found) {
                compare(chip.radius, chip.height / 2)
                verify(chip.width > chip.children[0].implicitWidth)
            }
            // New counts relabel the pills they had; they are not made anew every update.
            gnss.recordMessages(1077, 5, 400)
            chips.messageCounts = gnss.stats.messageCountsById
            const relabelled = findAll(chips, "rtcmMessageChip", [])
            compare(relabelled.length, 3)
            for (let i = 0; i < found.length; ++i) {
                verify(relabelled.indexOf(found[i]) >= 0, "pill " + i + " was made anew")
            }
            verify(relabelled.map(function(chip) { return chip.children[0].text }).indexOf("1077 × 17") >= 0)
        }

        function test_gcsPositionRows() {
            const manager = createTemporaryObject(positionManagerComponent, harness)
            const panel = createTemporaryObject(gcsComponent, harness, { positionManager: manager })
            verify(find(panel, "gcsPositionSource").visible)
            compare(find(panel, "gcsPositionSource").fact, Aerivon.settingsManager.rtkSettings.gcsPositionSource)
            compare(find(panel, "gcsPositionSelectedSource").labelText, "GNSS receiver")
            compare(find(panel, "gcsPositionSourceStatus").labelText, "Fix (RTK fixed)")
            compare(find(panel, "gcsLatitude").labelText, "47.3974123")
            compare(find(panel, "gcsLongitude").labelText, "8.5455988")
            compare(find(panel, "gcsHorizontalAccuracy").labelText,
                    Aerivon.unitsConversion.metersToAppSettingsHorizontalDistanceUnitsString(0.25, 1))
            verify(find(panel, "gcsHorizontalAccuracy").visible)
        }

        function test_gcsAccuracyHidden_data() {
            return [ { tag: "negative", accuracy: -1 }, { tag: "not a number", accuracy: NaN }, { tag: "infinite", accuracy: Infinity } ]
        }

        function test_gcsAccuracyHidden(data) {
            const manager = createTemporaryObject(positionManagerComponent, harness, { gcsPositionHorizontalAccuracy: data.accuracy })
            const panel = createTemporaryObject(gcsComponent, harness, { positionManager: manager })
            verify(find(panel, "gcsLatitude").visible)
            verify(!find(panel, "gcsHorizontalAccuracy").visible)
        }

        function test_gcsReadOnlyWithoutPosition() {
            const manager = createTemporaryObject(positionManagerComponent, harness,
                                                  { gcsPosition: QtPositioning.coordinate(), sourceStatusText: "No position" })
            const panel = createTemporaryObject(gcsComponent, harness, { positionManager: manager, sourceEditable: false })
            verify(!find(panel, "gcsPositionSource").visible)
            verify(find(panel, "gcsPositionSelectedSource").visible)
            compare(find(panel, "gcsPositionSourceStatus").labelText, "No position")
            verify(!find(panel, "gcsLatitude").visible)
            verify(!find(panel, "gcsHorizontalAccuracy").visible)
            manager.gcsPosition = QtPositioning.coordinate(-33.5, 151.25)
            verify(find(panel, "gcsLatitude").visible)
            compare(find(panel, "gcsLatitude").labelText, "-33.5000000")
            panel.showCoordinates = false
            verify(!find(panel, "gcsLatitude").visible)
        }

        // Without a positioning service in the build the panel shows empty rows and no position.
        function test_gcsWithoutPositionManager() {
            const panel = createTemporaryObject(gcsComponent, harness, { positionManager: null })
            compare(find(panel, "gcsPositionSelectedSource").labelText, "")
            verify(!find(panel, "gcsLatitude").visible)
        }
    }
}
