import QtQuick
import QtQuick.Controls
import QtPositioning
import QtTest
import Aerivon
import Aerivon.Controls

// The position, altitude-frame, mission-command and RC-to-parameter dialogs, opened and used as a
// user would.
Item {
    id: harness
    width: 800
    height: 600

    QtObject {
        id: globals
        property int validationErrorCount: 0
        property string navigationBlockedReason: ""
    }

    Component { id: editPositionComponent; EditPositionDialog { } }
    Component { id: altFrameComponent; AltFrameDialog { } }
    Component { id: missionCommandComponent; MissionCommandDialog { } }
    Component { id: rcToParamComponent; RCToParamDialog { } }

    // A mission command tree with two categories, as the metadata tree answers.
    QtObject {
        id: fakeTree
        function categoriesForVehicle(vehicle) { return ["Basic", "Camera"] }
        function getCommandsForCategory(vehicle, category, flyThrough) {
            return category === "Camera"
                    ? [{ command: 2000, friendlyName: "Image start", description: "Start taking pictures" },
                       { command: 2500, friendlyName: "Video start", description: "Start recording" }]
                    : [{ command: 16, friendlyName: "Waypoint", description: "Travel to a position" }]
        }
    }
    QtObject {
        id: fakeItem
        property string category: "Camera"
        property int command: 16
        property var centerHint: null
        function setMapCenterHintForCommandChange(center) { centerHint = center }
    }
    QtObject {
        id: fakeMap
        property var center: QtPositioning.coordinate(47.5, 8.5)
    }

    TestCase {
        name: "Dialogs"
        when: windowShown

        function open(component, properties) {
            const dialog = createTemporaryObject(component, harness, properties)
            verify(dialog)
            dialog.open()
            tryCompare(dialog, "opened", true)
            return dialog
        }

        function test_editPositionMovesToTypedCoordinate() {
            const dialog = open(editPositionComponent, { coordinate: QtPositioning.coordinate(47.1, 8.2, 120) })
            const latitude = findChild(dialog.contentItem, "editPosition_latitude")
            const longitude = findChild(dialog.contentItem, "editPosition_longitude")
            verify(latitude && longitude)
            compare(Number(latitude.text), 47.1)
            compare(Number(longitude.text), 8.2)

            latitude.text = "46.25"
            latitude.editingFinished()
            longitude.text = "-7.5"
            longitude.editingFinished()
            findChild(dialog.contentItem, "editPosition_move").clicked()
            compare(dialog.coordinate.latitude, 46.25)
            compare(dialog.coordinate.longitude, -7.5)
            compare(dialog.coordinate.altitude, 120) // the geographic form keeps the altitude
            tryCompare(dialog, "visible", false)
        }

        function test_editPositionRefusesOutOfRangeLatitude() {
            const dialog = open(editPositionComponent, { coordinate: QtPositioning.coordinate(47.1, 8.2) })
            const latitude = findChild(dialog.contentItem, "editPosition_latitude")
            latitude.text = "95"
            latitude.editingFinished()
            verify(latitude.validationError)
            compare(dialog.coordinate.latitude, 47.1)
        }

        function test_altitudeFrameOffersAndPicks() {
            let picked = -1
            const dialog = open(altFrameComponent, {
                rgRemoveModes: [Aerivon.AltitudeFrameTerrain],
                currentAltFrame: Aerivon.AltitudeFrameRelative,
                updateAltFrameFn: function(frame) { picked = frame }
            })
            const offered = dialog.offeredFrames(false).map(function(entry) { return entry.frame })
            compare(offered, [Aerivon.AltitudeFrameRelative, Aerivon.AltitudeFrameCalcAboveTerrain, Aerivon.AltitudeFrameMixed])
            // With absolute altitudes allowed, or already in use, that frame is offered too.
            verify(dialog.offeredFrames(true).map(function(entry) { return entry.frame }).indexOf(Aerivon.AltitudeFrameAbsolute) >= 0)

            verify(!findChild(dialog.contentItem, "altFrameDialog_frame" + Aerivon.AltitudeFrameTerrain))
            const mixed = findChild(dialog.contentItem, "altFrameDialog_frame" + Aerivon.AltitudeFrameMixed)
            verify(mixed)
            waitForRendering(mixed)
            mouseClick(mixed)
            compare(picked, Aerivon.AltitudeFrameMixed)
            tryCompare(dialog, "visible", false)
        }

        function test_missionCommandChangesTheItem() {
            const dialog = open(missionCommandComponent, { commandTree: fakeTree, missionItem: fakeItem, map: fakeMap })
            const category = findChild(dialog.contentItem, "missionCommandDialog_category")
            compare(category.currentText, "Camera") // the item's own category first
            verify(!findChild(dialog.contentItem, "missionCommandDialog_command_16"))
            const video = findChild(dialog.contentItem, "missionCommandDialog_command_2500")
            verify(video)
            waitForRendering(video) // laid out and shown before it is clicked
            mouseClick(video)
            compare(fakeItem.command, 2500)
            compare(fakeItem.centerHint.latitude, 47.5)
            tryCompare(dialog, "visible", false)
        }

        function test_rcToParamFillsFromTheParameter() {
            testFacts.reset()
            ignoreWarning(/No active vehicle to refresh/)
            const dialog = open(rcToParamComponent, { tuningFact: testFacts.number })
            const controller = dialog.controller
            compare(Number(controller.scale.rawValue), 1)
            compare(Number(controller.center.rawValue), 50)
            compare(Number(controller.min.rawValue), 0)
            compare(Number(controller.max.rawValue), 100)
            // Nothing can be confirmed before the vehicle has confirmed the parameter.
            verify(!controller.ready)
            const accept = findChild(dialog.contentItem, "popupDialog_acceptButton")
            verify(!accept.enabled)
            testFacts.confirmFromVehicle(testFacts.number, 50)
            verify(controller.ready)
            verify(accept.enabled)
            dialog.close()
        }
    }
}
