import QtQuick
import QtQuick.Layouts
import QtTest
import QtPositioning
import Aerivon
import Aerivon.Controls
import Aerivon.GPS

// Pictures of the GNSS views, fed with a live stream, in both palettes
// (<build>/screenshots/gps/gnss_views_<palette>.png).
Item {
    id: harness
    width: 1100
    height: 1000

    readonly property var _ntrip: Aerivon.settingsManager.ntripSettings

    Component {
        id: sceneComponent

        Rectangle {
            id: scene
            width: harness.width
            height: harness.height
            color: scenePalette.window

            property QtObject manager: QtObject {
                property int connectionStatus: NTRIPManager.Connected
                property string statusMessage: ""
                property string connectionStatusText: "Connected"
                property string securityWarning: "Credentials are sent without encryption; switch on TLS if the caster offers it."
                property string ggaSource: "Vehicle GNSS"
                property QtObject sourceTableController: gnss.sourceTable
                property QtObject connectionStats: gnss.stats
                function retryNTRIP() { }
                function fetchMountpoints() { }
            }
            property QtObject positions: QtObject {
                property string selectedSourceName: "GNSS receiver"
                property string sourceStatusText: "Fix (RTK fixed)"
                property var gcsPosition: QtPositioning.coordinate(47.3974123, 8.5455988, 488.0)
                property real gcsPositionHorizontalAccuracy: 0.02
            }

            MOXPalette { id: scenePalette }

            RowLayout {
                anchors.fill: parent
                anchors.margins: ScreenTools.defaultFontPixelWidth * 2
                spacing: ScreenTools.defaultFontPixelWidth * 2

                ColumnLayout {
                    Layout.preferredWidth: parent.width / 2
                    Layout.alignment: Qt.AlignTop
                    spacing: ScreenTools.defaultFontPixelHeight

                    NTRIPConnectionStatus { objectName: "shotConnection"; ntripManager: scene.manager; corrections: gnss.corrections }
                    CorrectionsStatus { corrections: gnss.corrections }
                    GcsPositionStatus { positionManager: scene.positions }
                }
                ColumnLayout {
                    Layout.preferredWidth: parent.width / 2
                    Layout.alignment: Qt.AlignTop
                    spacing: ScreenTools.defaultFontPixelHeight

                    NTRIPPasswordField { }
                    NTRIPMountpointBrowser { objectName: "shotBrowser"; ntripManager: scene.manager }
                }
            }
        }
    }

    TestCase {
        name: "GPSViewScreenshots"
        when: windowShown

        function cleanupTestCase() {
            gnss.setDarkPalette(false)
        }

        function luminance(image) {
            let sum = 0
            let n = 0
            for (let x = 5; x < image.width; x += 37) {
                for (let y = 5; y < image.height; y += 41) {
                    const c = image.pixel(x, y)
                    sum += 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b
                    n++
                }
            }
            return sum / n
        }

        function test_bothPalettes() {
            gnss.reset()
            harness._ntrip.ntripServerHostAddress.rawValue = "caster.local"
            harness._ntrip.ntripServerConnectEnabled.rawValue = false
            harness._ntrip.ntripMountpoint.rawValue = "NEAR"
            harness._ntrip.ntripPassword.rawValue = "s3cret"
            gnss.listSourceTable("STR;NEAR;Near;RTCM 3.2;1005(10),1077(1);2;GPS+GLO;NET;DEU;48.10;11.50;1;0;gen;none;B;N;9600;\n"
                                 + "STR;FAR;Far;RTCM 3.3;1005(10);2;GPS;NET;FRA;45.00;2.00;0;0;gen;none;B;N;4800;\n"
                                 + "STR;THIRD;Third;RTCM 3.3;1005(10);2;GPS;NET;ITA;43.00;12.00;0;0;gen;none;B;N;4800;\n")
            gnss.startStats()
            for (let second = 0; second < 3; second++) {
                gnss.feedCorrections(2, "ntrip://caster.local:2101/NEAR", 10, 120)
                gnss.recordMessages(1005, 1, 30)
                gnss.recordMessages(1077, 9, 400)
                gnss.recordMessages(1087, 9, 350)
                gnss.advanceMs(1000)
            }
            gnss.recordMessages(0, 1, 20)

            const means = {}
            for (const dark of [false, true]) {
                gnss.setDarkPalette(dark)
                const scene = createTemporaryObject(sceneComponent, harness)
                verify(scene)
                waitForRendering(scene)
                const image = grabImage(scene)
                const name = dark ? "dark" : "light"
                image.save(gnss.screenshotDir + "/gnss_views_" + name + ".png")
                means[name] = luminance(image)
                scene.destroy()
                wait(0)
            }
            verify(means.light > means.dark + 0.2, "light " + means.light + " dark " + means.dark)
        }
    }
}
