import QtQuick
import QtPositioning
import QtTest
import MOX
import Aerivon.Controls
import Aerivon.FlyView

// The view widgets the toolbar, the fly view and the maps use: the indicator page with its
// expanded part, the countdown, the flight-mode menu, the map decorations and the distance radar
// over the video.
Item {
    id: root
    width: 800
    height: 600

    Component {
        id: contentComponent
        MOXLabel {
            objectName: "pageContent"
            property var pageProperties: ({})
            text: "content " + (pageProperties.shared !== undefined ? pageProperties.shared : "")
        }
    }
    Component {
        id: expandedComponent
        MOXLabel {
            objectName: "pageExpanded"
            property var pageProperties: ({})
            text: "expanded " + (pageProperties.shared !== undefined ? pageProperties.shared : "")
        }
    }

    ToolIndicatorPage {
        id: page
        contentComponent: contentComponent
        expandedComponent: expandedComponent
        pageProperties: ({ shared: 7 })
    }

    TimedProgressTracker { id: shortTracker; timeoutSeconds: 0.3 }
    TimedProgressTracker { id: stoppedTracker; timeoutSeconds: 0.2 }
    TimedProgressTracker { id: longerTracker; timeoutSeconds: 0.5 }
    SignalSpy { id: shortSpy; target: shortTracker; signalName: "timeout" }
    SignalSpy { id: stoppedSpy; target: stoppedTracker; signalName: "timeout" }
    SignalSpy { id: longerSpy; target: longerTracker; signalName: "timeout" }

    QtObject {
        id: modeVehicle
        property string flightMode: "Stabilize"
        property var flightModes: ["Stabilize", "Loiter"]
        property bool flightModeSetAvailable: true
    }
    FlightModeMenu {
        id: modeMenu
        y: 100
        currentVehicle: modeVehicle
    }

    QtObject { id: streetMap; property bool isSatelliteMap: false }
    MOXMapLabel { id: mapLabel; map: streetMap; text: "A" }
    HeightIndicator { id: heightIndicator; map: streetMap }
    CameraTriggerIcon { id: triggerIcon }

    // A vehicle whose distance sensors measure ahead (3 m) and to the right (1.5 m).
    QtObject {
        id: radarVehicle
        property var coordinate: QtPositioning.coordinate(47.397742, 8.545594)
        property var vehicle: QtObject {
            property var heading: QtObject { property var rawValue: 30 }
        }
        property var distanceSensor: QtObject {
            property bool telemetryAvailable: true
            property var rotationNone: QtObject { property var rawValue: 3; property string valueString: "3.00" }
            property var rotationYaw45: QtObject { property var rawValue: NaN; property string valueString: "--" }
            property var rotationYaw90: QtObject { property var rawValue: 1.5; property string valueString: "1.50" }
            property var rotationYaw135: QtObject { property var rawValue: NaN; property string valueString: "--" }
            property var rotationYaw180: QtObject { property var rawValue: NaN; property string valueString: "--" }
            property var rotationYaw225: QtObject { property var rawValue: NaN; property string valueString: "--" }
            property var rotationYaw270: QtObject { property var rawValue: NaN; property string valueString: "--" }
            property var rotationYaw315: QtObject { property var rawValue: NaN; property string valueString: "--" }
            property var maxDistance: QtObject { property var rawValue: 6 }
        }
    }
    // The same sensors drawn around the vehicle on a map (100 px across the map's top are
    // 0.001° of longitude).
    QtObject {
        id: radarMap
        property real width: 800
        property real height: 600
        property real zoomLevel: 17
        function toCoordinate(point, clip) { return QtPositioning.coordinate(47.0, 8.0 + point.x * 1e-5) }
    }
    ProximityRadarMapView {
        id: mapRadar
        vehicle: radarVehicle
        map: radarMap
    }
    ProximityRadarVideoView {
        id: videoRadar
        x: 0
        y: 200
        width: 400
        height: 300
        vehicle: radarVehicle
    }

    TestCase {
        name: "ViewWidgets"
        when: windowShown

        function test_indicatorPage() {
            page.expanded = false
            page.waitForParameters = false
            page.showExpand = true
            compare(page._showExpand, true)
            const content = findChild(page, "pageContent")
            verify(content)
            compare(content.text, "content 7")
            verify(!findChild(page, "pageExpanded"))
            page.expanded = true
            const expanded = findChild(page, "pageExpanded")
            verify(expanded)
            compare(expanded.text, "expanded 7")
            // Both parts see the same properties.
            page.pageProperties = { shared: 8 }
            compare(findChild(page, "pageExpanded").text, "expanded 8")
            compare(findChild(page, "pageContent").text, "content 8")
            // Without a vehicle whose parameters are in, a page that waits for them says so.
            page.waitForParameters = true
            tryVerify(() => !findChild(page, "pageContent"))
            const waiting = findChild(page, "indicatorWaitingLabel")
            verify(waiting)
            compare(waiting.text, "Waiting for parameters...")
            page.waitForParameters = false
            page.expanded = false
            page.showExpand = false
            compare(page._showExpand, false)
        }

        function test_countdown() {
            shortSpy.clear()
            shortTracker.start()
            verify(shortTracker.running)
            compare(shortTracker.progressLabel, "0.3")
            shortSpy.wait(5000)
            compare(shortSpy.count, 1)
            verify(!shortTracker.running)
            compare(shortTracker.progress, 0)
            compare(shortTracker.progressLabel, "")
        }

        function test_countdownStopped() {
            stoppedSpy.clear()
            longerSpy.clear()
            stoppedTracker.start()
            longerTracker.start()
            stoppedTracker.stop()
            compare(stoppedTracker.progressLabel, "")
            // Once a longer countdown has run out, the stopped one would long have fired.
            longerSpy.wait(5000)
            compare(stoppedSpy.count, 0)
        }

        function test_flightModeMenu() {
            compare(modeMenu.text, "Stabilize")
            compare(modeMenu.menuItems.length, 2)
            mouseClick(modeMenu)
            const menu = findChild(modeMenu, "flightModeMenu")
            tryCompare(menu, "opened", true)
            modeMenu.menuItems[1].triggered()
            compare(modeVehicle.flightMode, "Loiter")
            menu.close()
            // The menu follows the vehicle's modes.
            modeVehicle.flightModes = ["Stabilize", "Loiter", "Auto"]
            compare(modeMenu.menuItems.length, 3)
            compare(modeMenu.menuItems[2].text, "Auto")
            // A vehicle that cannot set modes has no menu.
            modeVehicle.flightModeSetAvailable = false
            modeMenu.currentVehicle = null
            modeMenu.currentVehicle = modeVehicle
            compare(modeMenu.menuItems.length, 0)
            mouseClick(modeMenu)
            verify(!menu.opened)
            modeVehicle.flightModeSetAvailable = true
            modeMenu.currentVehicle = null
            compare(modeMenu.text, "N/A")
            modeMenu.currentVehicle = modeVehicle
        }

        function test_mapDecorations() {
            streetMap.isSatelliteMap = false
            const dark = Qt.color(mapLabel.color)
            verify(dark.hslLightness < 0.5)
            verify(Qt.color(mapLabel.styleColor).hslLightness > 0.5)
            streetMap.isSatelliteMap = true
            verify(Qt.color(mapLabel.color).hslLightness > 0.5)
            verify(Qt.color(mapLabel.styleColor).hslLightness < 0.5)
            streetMap.isSatelliteMap = false
            compare(findChild(heightIndicator, "heightIndicatorText").text, "30 ft")
            fuzzyCompare(triggerIcon.width, ScreenTools.defaultFontPixelHeight * 1.2, 0.01)
            compare(triggerIcon.width, triggerIcon.height)
        }

        function test_mapRadar() {
            // Shown at the vehicle, and where the vehicle is now after a time hidden.
            verify(mapRadar.visible)
            verify(mapRadar.pixelsPerMeter > 1.2 && mapRadar.pixelsPerMeter < 1.4)
            compare(mapRadar.coordinate.latitude, 47.397742)
            radarVehicle.coordinate = QtPositioning.coordinate(47.4, 8.55)
            compare(mapRadar.coordinate.latitude, 47.4)
            radarVehicle.distanceSensor.telemetryAvailable = false
            verify(!mapRadar.visible)
            radarVehicle.coordinate = QtPositioning.coordinate(47.41, 8.56)
            radarVehicle.distanceSensor.telemetryAvailable = true
            verify(mapRadar.visible)
            compare(mapRadar.coordinate.latitude, 47.41)
            compare(mapRadar.coordinate.longitude, 8.56)
        }

        function test_mapRadarTurnsOnlyWhileShown() {
            // Turned with the vehicle's heading while shown; hidden, it no longer follows the
            // heading (nothing of it is made again for a new one), and shown again it takes the
            // heading of now.
            const radar = mapRadar.sourceItem
            const heading = radarVehicle.vehicle.heading
            const steps = [
                { shown: true, heading: 30, rotation: 30 },
                { shown: true, heading: 41.5, rotation: 41.5 },
                { shown: false, heading: 50, rotation: 0 },
                { shown: false, heading: 275, rotation: 0 },
                { shown: true, heading: 275, rotation: 275 },
                { shown: true, heading: NaN, rotation: 0 },
            ]
            try {
                for (const step of steps) {
                    radarVehicle.distanceSensor.telemetryAvailable = step.shown
                    heading.rawValue = step.heading
                    compare(mapRadar.visible, step.shown)
                    compare(radar.rotation, step.rotation, JSON.stringify(step))
                }
            } finally {
                heading.rawValue = 30
                radarVehicle.distanceSensor.telemetryAvailable = true
            }
        }

        function test_videoRadar() {
            verify(videoRadar.visible)
            // 6 m reach half the shorter side (150 px): 3 m ahead is 75 px above the centre, 1.5 m
            // to the right 37.5 px right of it, stretched to the wider side (4:3).
            const ahead = findChild(videoRadar, "proximityRadarVideoText_0")
            const right = findChild(videoRadar, "proximityRadarVideoText_2")
            verify(ahead.visible && right.visible)
            verify(!findChild(videoRadar, "proximityRadarVideoText_1").visible)
            compare(ahead.text, "3.00")
            fuzzyCompare(ahead.x + ahead.width / 2, 200, 0.5)
            fuzzyCompare(ahead.y + ahead.height / 2, 150 - 75, 0.5)
            fuzzyCompare(right.x + right.width / 2, 200 + 37.5 * 4 / 3, 0.5)
            fuzzyCompare(right.y + right.height / 2, 150, 0.5)
            radarVehicle.distanceSensor.telemetryAvailable = false
            verify(!videoRadar.visible)
            radarVehicle.distanceSensor.telemetryAvailable = true
        }
    }
}
