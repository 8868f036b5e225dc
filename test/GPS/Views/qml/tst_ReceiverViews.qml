import QtQuick
import QtQuick.Layouts
import QtTest
import Aerivon
import Aerivon.Controls
import Aerivon.GPS

// The receiver views over a stand-in receiver: the serial port chooser's device and rate cases,
// the status panel's rows and the survey save, the settings panel's connect button, locking,
// role-dependent rows and the one-shot flash-save permission; pictures in both palettes.
Item {
    id: harness
    width: 1100
    height: 1100

    readonly property var _rtk: Aerivon.settingsManager.rtkSettings
    // The value types this module registers, named as property types.
    property gpsReceiverPresentation _presentationValue
    property rtcmMessageCount _countValue

    // A fact as the views read it.
    component FakeFact: QtObject {
        property var rawValue: 0
        property string shortDescription: ""
        property string enumOrValueString: String(rawValue)
        property string valueString: String(rawValue)
        property string units: ""
    }

    Component {
        id: factsComponent
        QtObject {
            property bool telemetryAvailable: false
            property bool canSaveCurrentBasePosition: false
            property bool currentBasePositionSaved: false
            property QtObject fixType: FakeFact { shortDescription: "Receiver Fix"; rawValue: 0; enumOrValueString: "3D RTK GPS Lock (fixed)" }
            property QtObject numSatellites: FakeFact { shortDescription: "Satellites in View"; rawValue: -1 }
            property QtObject numSatellitesUsed: FakeFact { shortDescription: "Satellites Used"; rawValue: -1 }
            property QtObject jammingState: FakeFact { shortDescription: "Jamming"; rawValue: 0; enumOrValueString: "OK" }
            property QtObject spoofingState: FakeFact { shortDescription: "Spoofing"; rawValue: 0; enumOrValueString: "None" }
            property QtObject antennaState: FakeFact { shortDescription: "Antenna"; rawValue: 0; enumOrValueString: "Open" }
            property QtObject currentDuration: FakeFact { rawValue: 0; units: "s" }
            property QtObject currentAccuracy: FakeFact { rawValue: 0; units: "m" }
            property QtObject valid: FakeFact { rawValue: false }
            property QtObject active: FakeFact { rawValue: false }
        }
    }

    Component {
        id: receiverComponent
        QtObject {
            property QtObject facts: null
            property var serialPortEntries: []
            property var serialBaudRates: [9600, 38400, 115200]
            property bool hasReceiver: false
            property bool reconnecting: false
            property bool serialSupported: true
            property int effectiveConnectionType: 0
            property bool connectionSupported: true
            property bool baseModeSupported: true
            property bool canConnect: true
            property bool persistentChangesAllowed: false
            property string errorMessage: ""
            property string statusText: ""
            property string detectedReceiver: ""
            property string receiverIdentity: ""
            property string activeEndpoint: ""
            property int activeBaseMode: -1
            property var activePresentation: ({ reportsSurveyDuration: true, acceptedObservationTime: false })
            property var presentation: ({ specificReceiver: true, rtkBase: true, surveyIn: true, compactObservations: true,
                                          surveyAccuracy: true, surveyDuration: true, fixedBaseAccuracy: true,
                                          persistentConfiguration: true, reportsSurveyDuration: true })
            property int connects: 0
            property int disconnects: 0
            function capabilitiesFor(role, manufacturer) { return presentation }
            function connectReceiver() { connects++; return true }
            function disconnectReceiver() { disconnects++ }
        }
    }

    // The real fact group of the station's receiver, shown as a ready receiver's.
    Component {
        id: realFactsComponent
        QtObject {
            required property QtObject real
            readonly property bool telemetryAvailable: true
            readonly property bool canSaveCurrentBasePosition: real.canSaveCurrentBasePosition
            readonly property bool currentBasePositionSaved: real.currentBasePositionSaved
            readonly property QtObject fixType: real.fixType
            readonly property QtObject numSatellites: real.numSatellites
            readonly property QtObject numSatellitesUsed: real.numSatellitesUsed
            readonly property QtObject jammingState: real.jammingState
            readonly property QtObject spoofingState: real.spoofingState
            readonly property QtObject antennaState: real.antennaState
            readonly property QtObject currentDuration: real.currentDuration
            readonly property QtObject currentAccuracy: real.currentAccuracy
            readonly property QtObject valid: real.valid
            readonly property QtObject active: real.active
        }
    }

    Component {
        id: managerComponent
        QtObject {
            property int saves: 0
            property QtObject facts: null
            function saveCurrentBasePosition() {
                saves++
                facts.currentBasePositionSaved = true
                return true
            }
        }
    }

    Component {
        id: chooserComponent
        GPSReceiverSerialPort {
            width: 400
            deviceFact: harness._rtk.serialDevice
            baudFact: harness._rtk.serialBaudRate
        }
    }
    Component { id: statusComponent; GPSReceiverStatus { width: 500 } }
    Component {
        id: sceneComponent
        Rectangle {
            id: scene
            required property QtObject receiver
            width: harness.width
            height: harness.height
            color: scenePalette.window
            MOXPalette { id: scenePalette }
            RowLayout {
                anchors.fill: parent
                anchors.margins: ScreenTools.defaultFontPixelWidth * 2
                spacing: ScreenTools.defaultFontPixelWidth * 2
                GPSReceiverStatus { Layout.preferredWidth: parent.width / 2; Layout.alignment: Qt.AlignTop; receiver: scene.receiver }
                GPSReceiverSettings { Layout.preferredWidth: parent.width / 2; Layout.alignment: Qt.AlignTop; receiver: scene.receiver }
            }
        }
    }
    Component { id: settingsComponent; GPSReceiverSettings { width: 500 } }

    TestCase {
        name: "ReceiverViews"
        when: windowShown

        function init() {
            failOnWarning(/.*/)
            harness._rtk.serialDevice.rawValue = ""
            harness._rtk.serialBaudRate.rawValue = 115200
            harness._rtk.receiverRole.rawValue = 2
            harness._rtk.baseReceiverManufacturers.rawValue = 0
            harness._rtk.connectionType.rawValue = 0
            harness._rtk.useFixedBasePosition.rawValue = 0
            harness._rtk.autoConnect.rawValue = true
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

        function shown(item) {
            for (let i = item; i; i = i.parent) {
                if (!i.visible) {
                    return false
                }
            }
            return true
        }

        function makeReceiver(properties) {
            const facts = createTemporaryObject(factsComponent, harness)
            const receiver = createTemporaryObject(receiverComponent, harness, properties || {})
            receiver.facts = facts
            return receiver
        }

        function ports(list) {
            return list.map(location => ({ value: location, label: location + " – u-blox GNSS receiver" }))
        }

        // ---- the module's native types -------------------------------------------------------

        function test_moduleTypes_data() {
            return [
                { tag: "Unknown", value: GPSFixQuality.Unknown, expected: 0 },
                { tag: "NoFix", value: GPSFixQuality.NoFix, expected: 1 },
                { tag: "Fix2D", value: GPSFixQuality.Fix2D, expected: 2 },
                { tag: "Fix3D", value: GPSFixQuality.Fix3D, expected: 3 },
                { tag: "Differential", value: GPSFixQuality.Differential, expected: 4 },
                { tag: "RTKFloat", value: GPSFixQuality.RTKFloat, expected: 5 },
                { tag: "RTKFixed", value: GPSFixQuality.RTKFixed, expected: 6 },
                { tag: "Extrapolated", value: GPSFixQuality.Extrapolated, expected: 8 },
            ]
        }

        function test_moduleTypes(data) {
            compare(data.value, data.expected)
            compare(harness._presentationValue.passive, false)
            compare(harness._countValue.messageId, 0)
        }

        // ---- serial port chooser -----------------------------------------------------------

        function test_deviceList_data() {
            return [
                { tag: "nothing to offer", ports: [], any: "", device: "", labels: ["<none available>"], current: 0, enabled: false },
                { tag: "nothing but the saved device", ports: [], any: "", device: "/dev/ttyACM7",
                  labels: ["/dev/ttyACM7 (unavailable)"], current: 0, enabled: false },
                { tag: "any device, none set", ports: ["/dev/ttyACM0"], any: "Any RTK receiver on USB", device: "",
                  labels: ["Any RTK receiver on USB", "/dev/ttyACM0 – u-blox GNSS receiver"], current: 0, enabled: true },
                { tag: "any device only", ports: [], any: "Any RTK receiver on USB", device: "",
                  labels: ["Any RTK receiver on USB"], current: 0, enabled: true },
                { tag: "saved device present", ports: ["/dev/ttyACM0", "/dev/ttyUSB1"], any: "", device: "/dev/ttyUSB1",
                  labels: ["/dev/ttyACM0 – u-blox GNSS receiver", "/dev/ttyUSB1 – u-blox GNSS receiver"], current: 1, enabled: true },
                { tag: "saved device gone", ports: ["/dev/ttyACM0"], any: "", device: "/dev/ttyUSB1",
                  labels: ["/dev/ttyACM0 – u-blox GNSS receiver", "/dev/ttyUSB1 (unavailable)"], current: 1, enabled: true },
                { tag: "no device chosen yet", ports: ["/dev/ttyACM0"], any: "", device: "",
                  labels: ["/dev/ttyACM0 – u-blox GNSS receiver"], current: -1, enabled: true },
            ]
        }

        function test_deviceList(data) {
            harness._rtk.serialDevice.rawValue = data.device
            const chooser = createTemporaryObject(chooserComponent, harness, { serialPorts: ports(data.ports), anyDeviceLabel: data.any })
            const box = find(chooser, "rtkSerialDevice")
            compare(box.model, data.labels)
            compare(box.currentIndex, data.current)
            compare(box.enabled, data.enabled)
        }

        // Only an offered port, or the any-device entry, is written; the unavailable device and
        // "<none available>" write nothing.
        function test_deviceChoice() {
            harness._rtk.serialDevice.rawValue = "/dev/ttyUSB1"
            const chooser = createTemporaryObject(chooserComponent, harness,
                                                  { serialPorts: ports(["/dev/ttyACM0"]), anyDeviceLabel: "Any RTK receiver on USB" })
            const box = find(chooser, "rtkSerialDevice")
            compare(box.model[2], "/dev/ttyUSB1 (unavailable)")
            box.activated(1)
            compare(harness._rtk.serialDevice.rawValue, "/dev/ttyACM0")
            compare(box.currentIndex, 1)
            compare(box.model.length, 2, "the vanished device is no longer offered")
            box.activated(0)
            compare(harness._rtk.serialDevice.rawValue, "")
            compare(box.currentIndex, 0)

            harness._rtk.serialDevice.rawValue = "/dev/ttyUSB1"
            box.activated(2)
            compare(harness._rtk.serialDevice.rawValue, "/dev/ttyUSB1")

            chooser.anyDeviceLabel = ""
            chooser.serialPorts = []
            harness._rtk.serialDevice.rawValue = ""
            compare(box.model, ["<none available>"])
            box.activated(0)
            compare(harness._rtk.serialDevice.rawValue, "")
        }

        function test_baudRate_data() {
            return [
                { tag: "auto offered", rate: 0, auto: true, model: ["Auto", "9600", "115200", "Custom"], current: 0, custom: false },
                { tag: "auto not offered", rate: 0, auto: false, model: ["9600", "115200", "Custom"], current: 2, custom: true },
                { tag: "offered rate", rate: 115200, auto: false, model: ["9600", "115200", "Custom"], current: 1, custom: false },
                { tag: "rate not offered", rate: 57600, auto: true, model: ["Auto", "9600", "115200", "Custom"], current: 3, custom: true },
            ]
        }

        function test_baudRate(data) {
            harness._rtk.serialBaudRate.rawValue = data.rate
            const chooser = createTemporaryObject(chooserComponent, harness, { serialBaudRates: [9600, 115200], allowAutoBaud: data.auto })
            const box = find(chooser, "rtkSerialBaudRate")
            compare(box.model, data.model)
            compare(box.currentIndex, data.current)
            compare(chooser.customBaud, data.custom)
            const field = find(chooser, "rtkCustomBaudRate")
            compare(shown(field), data.custom)
            if (data.custom) {
                compare(field.text, String(data.rate))
            }
        }

        // A custom rate that equals an offered one selects it and hides the field; choosing
        // "Custom" shows the field without touching the setting.
        function test_customRate() {
            harness._rtk.serialBaudRate.rawValue = 57600
            const chooser = createTemporaryObject(chooserComponent, harness, { serialBaudRates: [9600, 115200] })
            const box = find(chooser, "rtkSerialBaudRate")
            const field = find(chooser, "rtkCustomBaudRate")
            verify(shown(field))
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_Backspace)
            for (const digit of "115200")
                keyClick(digit)
            keyClick(Qt.Key_Return)
            compare(harness._rtk.serialBaudRate.rawValue, 115200)
            compare(box.currentIndex, 1)
            verify(!chooser.customBaud)
            verify(!shown(field))

            box.activated(2)
            verify(chooser.customBaud)
            verify(shown(field))
            compare(box.currentIndex, 2)
            compare(harness._rtk.serialBaudRate.rawValue, 115200)

            box.activated(0)
            compare(harness._rtk.serialBaudRate.rawValue, 9600)
            verify(!chooser.customBaud)
            compare(box.currentIndex, 0)
        }

        // ---- status panel ------------------------------------------------------------------

        function test_statusVisibility() {
            const receiver = makeReceiver()
            const view = createTemporaryObject(statusComponent, harness, { receiver: receiver })
            verify(!view.visible)
            view.showWhenDisconnected = true
            verify(view.visible)
            compare(find(view, "rtkReceiverStatus").text, "No GNSS receiver connected.")
            view.showWhenDisconnected = false
            receiver.reconnecting = true
            verify(view.visible)
            receiver.statusText = "Connecting automatically..."
            compare(find(view, "rtkReceiverStatus").text, "Connecting automatically...")
            receiver.reconnecting = false
            receiver.hasReceiver = true
            receiver.activeEndpoint = "/dev/ttyACM0"
            receiver.detectedReceiver = "u-blox"
            verify(view.visible)
            verify(shown(find(view, "rtkReceiverEndpoint")))
            verify(shown(find(view, "rtkDetectedReceiver")))
            verify(!shown(find(view, "rtkReceiverIdentity")), "the identity shows only once the receiver is ready")
            receiver.receiverIdentity = "ZED-F9P HPG 1.32"
            verify(!shown(find(view, "rtkReceiverIdentity")))
            receiver.facts.telemetryAvailable = true
            verify(shown(find(view, "rtkReceiverIdentity")))
        }

        // Values the receiver does not report hide their rows.
        function test_factRows_data() {
            return [
                { tag: "fix unknown", fact: "fixType", value: 0, row: "rtkFixType", shown: false },
                { tag: "fix 3D", fact: "fixType", value: 3, row: "rtkFixType", shown: true },
                { tag: "satellites unknown", fact: "numSatellites", value: -1, row: "rtkSatellitesInView", shown: false },
                { tag: "no satellites", fact: "numSatellites", value: 0, row: "rtkSatellitesInView", shown: true },
                { tag: "used unknown", fact: "numSatellitesUsed", value: -1, row: "rtkSatellitesUsed", shown: false },
                { tag: "used 12", fact: "numSatellitesUsed", value: 12, row: "rtkSatellitesUsed", shown: true },
                { tag: "jamming unknown", fact: "jammingState", value: 0, row: "rtkJamming", shown: false },
                { tag: "jamming ok", fact: "jammingState", value: 1, row: "rtkJamming", shown: true },
                { tag: "spoofing unknown", fact: "spoofingState", value: 0, row: "rtkSpoofing", shown: false },
                { tag: "spoofing indicated", fact: "spoofingState", value: 2, row: "rtkSpoofing", shown: true },
                { tag: "antenna unknown", fact: "antennaState", value: 0, row: "rtkAntenna", shown: false },
                { tag: "antenna open", fact: "antennaState", value: 2, row: "rtkAntenna", shown: true },
            ]
        }

        function test_factRows(data) {
            const receiver = makeReceiver({ hasReceiver: true })
            receiver.facts.telemetryAvailable = true
            receiver.facts[data.fact].rawValue = data.value
            const view = createTemporaryObject(statusComponent, harness, { receiver: receiver })
            const row = find(view, data.row)
            compare(shown(row), data.shown)
            if (data.shown) {
                compare(row.label, receiver.facts[data.fact].shortDescription)
                compare(row.labelText, receiver.facts[data.fact].enumOrValueString)
            }
            receiver.facts.telemetryAvailable = false
            verify(!shown(row), "nothing of a receiver that is not ready")
        }

        function test_surveyRows() {
            const receiver = makeReceiver({ hasReceiver: true, activeBaseMode: 0 })
            const facts = receiver.facts
            facts.telemetryAvailable = true
            facts.active.rawValue = true
            facts.currentDuration.rawValue = 42
            facts.currentAccuracy.rawValue = 3.5
            const view = createTemporaryObject(statusComponent, harness, { receiver: receiver })
            const duration = find(view, "rtkSurveyDuration")
            const accuracy = find(view, "rtkSurveyAccuracy")
            verify(shown(duration))
            compare(duration.label, "Duration")
            compare(duration.labelText, "42 s")
            verify(shown(accuracy))
            compare(accuracy.label, "Current Accuracy")
            facts.valid.rawValue = true
            compare(accuracy.label, "Accuracy")
            receiver.activePresentation = { reportsSurveyDuration: true, acceptedObservationTime: true }
            compare(duration.label, "Accepted observation time")
            receiver.activePresentation = { reportsSurveyDuration: false }
            verify(!shown(duration))
            facts.currentAccuracy.rawValue = 0
            verify(!shown(accuracy))
            receiver.activeBaseMode = 1
            facts.currentAccuracy.rawValue = 3.5
            verify(!shown(accuracy), "a fixed base has no survey")
        }

        // A finished survey offers its position once; saving it changes the prompt and hides the button.
        function test_surveySave() {
            const receiver = makeReceiver({ hasReceiver: true, activeBaseMode: 0 })
            const facts = receiver.facts
            const manager = createTemporaryObject(managerComponent, harness, { facts: facts })
            facts.telemetryAvailable = true
            facts.active.rawValue = true
            facts.canSaveCurrentBasePosition = true
            const view = createTemporaryObject(statusComponent, harness, { receiver: receiver, gpsManager: manager })
            const prompt = find(view, "rtkSurveyCompletePrompt")
            const button = find(view, "rtkSurveySaveButton")
            verify(!shown(prompt), "the survey still runs")
            verify(!shown(button))
            facts.active.rawValue = false
            verify(shown(prompt))
            compare(prompt.text, "Survey complete. Save this position to start the base from it next time.")
            verify(shown(button))
            waitForRendering(view)
            mouseClick(button)
            compare(manager.saves, 1)
            compare(prompt.text, "Survey position saved. Select Fixed position to start from it next time.")
            verify(!shown(button))
            facts.canSaveCurrentBasePosition = false
            verify(!shown(prompt))
        }

        // ---- settings panel ----------------------------------------------------------------

        function test_connectButton_data() {
            return [
                { tag: "idle, can connect", hasReceiver: false, reconnecting: false, canConnect: true, text: "Connect", enabled: true, connects: 1, disconnects: 0 },
                { tag: "idle, cannot connect", hasReceiver: false, reconnecting: false, canConnect: false, text: "Connect", enabled: false, connects: 0, disconnects: 0 },
                { tag: "connected", hasReceiver: true, reconnecting: false, canConnect: false, text: "Disconnect", enabled: true, connects: 0, disconnects: 1 },
                { tag: "reconnecting", hasReceiver: false, reconnecting: true, canConnect: true, text: "Disconnect", enabled: true, connects: 0, disconnects: 1 },
            ]
        }

        function test_connectButton(data) {
            const receiver = makeReceiver({ hasReceiver: data.hasReceiver, reconnecting: data.reconnecting, canConnect: data.canConnect })
            const view = createTemporaryObject(settingsComponent, harness, { receiver: receiver })
            const button = find(view, "rtkConnectButton")
            compare(button.text, data.text)
            compare(button.enabled, data.enabled)
            waitForRendering(view)
            mouseClick(button)
            compare(receiver.connects, data.connects)
            compare(receiver.disconnects, data.disconnects)
        }

        // While connected only the auto-connect switch stays usable.
        function test_lockedWhileActive() {
            const receiver = makeReceiver()
            const view = createTemporaryObject(settingsComponent, harness, { receiver: receiver })
            const controls = ["rtkReceiverRole", "rtkManufacturer", "rtkConnectionType", "rtkSerialDevice", "rtkSerialBaudRate",
                              "rtkSurveyMode", "rtkFixedMode", "rtkCompactRtcm", "rtkPersistentChangesCheckBox"]
            for (const name of controls) {
                const control = find(view, name)
                verify(control, name)
                verify(control.enabled, name + " editable while idle")
            }
            receiver.hasReceiver = true
            for (const name of controls) {
                verify(!find(view, name).enabled, name + " locked while connected")
            }
            verify(find(view, "rtkAutoConnect").enabled)
            receiver.hasReceiver = false
            receiver.reconnecting = true
            verify(!find(view, "rtkReceiverRole").enabled)
            verify(find(view, "rtkAutoConnect").enabled)
            receiver.reconnecting = false
            verify(find(view, "rtkReceiverRole").enabled)
        }

        function test_roleRows() {
            const receiver = makeReceiver()
            const view = createTemporaryObject(settingsComponent, harness, { receiver: receiver })
            verify(shown(find(view, "rtkManufacturer")))
            verify(shown(find(view, "rtkCompactRtcm")))
            verify(shown(find(view, "rtkEditableNote")))
            verify(!shown(find(view, "rtkForwardReceiverRtcm")))
            harness._rtk.receiverRole.rawValue = 1
            verify(!view.configuredBase)
            verify(shown(find(view, "rtkForwardReceiverRtcm")))
            verify(!shown(find(view, "rtkManufacturer")))
            verify(!shown(find(view, "rtkCompactRtcm")))
            verify(!shown(find(view, "rtkEditableNote")))
        }

        // The connection rows follow the connection the receiver will use.
        function test_connectionRows() {
            const receiver = makeReceiver()
            const view = createTemporaryObject(settingsComponent, harness, { receiver: receiver })
            verify(shown(find(view, "rtkSerialDevice")))
            verify(!shown(find(view, "rtkTcpHost")))
            compare(find(view, "rtkSerialDevice").model[0], "Any RTK receiver on USB")
            harness._rtk.autoConnect.rawValue = false
            compare(find(view, "rtkSerialDevice").model, ["<none available>"])
            receiver.effectiveConnectionType = 1
            verify(shown(find(view, "rtkTcpHost")))
            verify(shown(find(view, "rtkTcpPort")))
            verify(!shown(find(view, "rtkSerialDevice")))
            receiver.effectiveConnectionType = 2
            const explanation = find(view, "rtkUdpExplanation")
            verify(shown(explanation))
            verify(!explanation.warning)
            receiver.connectionSupported = false
            verify(explanation.warning)
            compare(explanation.text, "A configured base needs a serial or TCP connection. UDP only receives data.")
        }

        function test_baseModes() {
            const receiver = makeReceiver()
            const view = createTemporaryObject(settingsComponent, harness, { receiver: receiver })
            const fixedMode = find(view, "rtkFixedMode")
            compare(find(view, "rtkSurveyMode").text, "Survey-In")
            compare(fixedMode.text, "Fixed position")
            verify(!shown(find(view, "rtkAveragingMode")))
            verify(shown(find(view, "rtkSurveyInSliders")))
            verify(!shown(find(view, "rtkFixedPosition")))
            waitForRendering(view)
            mouseClick(fixedMode)
            compare(harness._rtk.useFixedBasePosition.rawValue, 1)
            verify(shown(find(view, "rtkFixedPosition")))
            verify(shown(find(view, "rtkFixedAccuracy")))
            verify(!shown(find(view, "rtkBaseModeUnsupported")))
            receiver.baseModeSupported = false
            verify(shown(find(view, "rtkBaseModeUnsupported")))
        }

        // Automatic detection puts the Quectel prefix before the Quectel notes.
        function test_automaticManufacturer() {
            const receiver = makeReceiver()
            receiver.presentation = { automatic: true, rtkBase: true, surveyIn: true, persistentConfiguration: true,
                                      restartOnConnect: true, surveyMaySavePosition: true }
            const view = createTemporaryObject(settingsComponent, harness, { receiver: receiver })
            const prefix = "Applies only if a Quectel receiver is identified. "
            compare(find(view, "rtkPersistentChangesCheckBox").text, "Allow flash save and restart if a Quectel receiver is identified")
            verify(find(view, "rtkPersistentConfigurationWarning").text.startsWith(prefix))
            verify(find(view, "rtkSurveySavesPosition").text.startsWith(prefix))
            verify(find(view, "rtkPersistentConsentWarning").text.startsWith(prefix))
            verify(shown(find(view, "rtkAutomaticExplanation")))
            receiver.presentation = { specificReceiver: true, rtkBase: true, persistentConfiguration: true, restartOnConnect: true }
            compare(find(view, "rtkPersistentChangesCheckBox").text, "Allow flash save and restart")
            verify(find(view, "rtkPersistentConfigurationWarning").text.startsWith("Without permission"))
        }

        // The permission is given for the configuration on show and goes with the panel.
        function test_flashSavePermission() {
            const receiver = makeReceiver()
            const view = createTemporaryObject(settingsComponent, harness, { receiver: receiver })
            const box = find(view, "rtkPersistentChangesCheckBox")
            verify(!box.checked)
            waitForRendering(view)
            mouseClick(box)
            verify(receiver.persistentChangesAllowed)
            receiver.persistentChangesAllowed = false
            verify(!box.checked, "the box follows the receiver withdrawing the permission")
            mouseClick(box)
            verify(receiver.persistentChangesAllowed)
            view.destroy()
            tryVerify(() => !receiver.persistentChangesAllowed)
        }

        // Pictures (<build>/screenshots/gps/gnss_receiver_<palette>.png) of a base in survey-in.
        function test_screenshots() {
            harness._rtk.serialDevice.rawValue = "/dev/ttyACM0"
            const receiver = makeReceiver({ hasReceiver: true, activeBaseMode: 0, statusText: "Survey-In active",
                                            activeEndpoint: "/dev/ttyACM0", detectedReceiver: "u-blox",
                                            receiverIdentity: "ZED-F9P HPG 1.32",
                                            serialPortEntries: ports(["/dev/ttyACM0", "/dev/ttyUSB0"]) })
            const facts = receiver.facts
            facts.telemetryAvailable = true
            facts.fixType.rawValue = 3
            facts.fixType.enumOrValueString = "3D Lock"
            facts.numSatellites.rawValue = 24
            facts.numSatellitesUsed.rawValue = 19
            facts.jammingState.rawValue = 1
            facts.active.rawValue = true
            facts.currentDuration.rawValue = 96
            facts.currentAccuracy.rawValue = 1.8
            facts.currentAccuracy.valueString = "1.8"
            for (const dark of [false, true]) {
                gnss.setDarkPalette(dark)
                const scene = createTemporaryObject(sceneComponent, harness, { receiver: receiver })
                verify(scene)
                waitForRendering(scene)
                grabImage(scene).save(gnss.screenshotDir + "/gnss_receiver_" + (dark ? "dark" : "light") + ".png")
                scene.destroy()
                wait(0)
            }
            gnss.setDarkPalette(false)
        }

        // ---- over the real receiver controller -----------------------------------------------

        // The controller's port entries reach the chooser: the port a MAVLink link holds is "(in use)".
        function test_realReceiverPorts() {
            gnss.reset()
            gnss.configureReceiver(2, 0, true)
            const view = createTemporaryObject(settingsComponent, harness, { receiver: gnss.receiver })
            compare(find(view, "rtkSerialDevice").model,
                    ["Any RTK receiver on USB", "/dev/ttyACM0 – u-blox GNSS receiver", "/dev/ttyACM1 – PX4 FMU (in use)"])
            const baud = find(view, "rtkSerialBaudRate")
            compare(baud.model[0], "Auto")
            verify(baud.model.indexOf("115200") > 0)
            const button = find(view, "rtkConnectButton")
            compare(button.text, "Connect")
            verify(button.enabled)
        }

        function test_realReceiverConfigurations() {
            gnss.reset()
            harness._rtk.receiverRole.rawValue = 2
            gnss.configureReceiver(2, 2, false)
            const view = createTemporaryObject(settingsComponent, harness, { receiver: gnss.receiver })
            verify(!find(view, "rtkConnectButton").enabled, "a configured base cannot listen on UDP")
            verify(find(view, "rtkUdpExplanation").warning)
            verify(!shown(find(view, "rtkSerialDevice")))

            harness._rtk.receiverRole.rawValue = 1
            gnss.configureReceiver(1, 0, false)
            verify(find(view, "rtkConnectButton").enabled)
            verify(shown(find(view, "rtkSerialDevice")))
            verify(find(view, "rtkSerialBaudRate").model.indexOf("Auto") < 0, "a passive receiver's rate is never detected")
            verify(shown(find(view, "rtkForwardReceiverRtcm")))
        }

        // The real controller keeps the permission until the panel that gave it goes.
        function test_realReceiverFlashSaveClearedWithPanel() {
            gnss.reset()
            gnss.configureReceiver(2, 0, false)
            const receiver = gnss.receiver
            const view = createTemporaryObject(settingsComponent, harness, { receiver: receiver })
            const box = find(view, "rtkPersistentChangesCheckBox")
            verify(shown(box))
            waitForRendering(view)
            mouseClick(box)
            verify(receiver.persistentChangesAllowed)
            view.destroy()
            tryVerify(() => !receiver.persistentChangesAllowed)
        }

        // A finished survey saved through the station's GPS manager becomes the fixed base position.
        function test_surveySavedThroughGpsManager() {
            const real = Aerivon.gpsManager.receiver.facts
            const receiver = makeReceiver({ hasReceiver: true, activeBaseMode: 0 })
            // The session state comes from the stand-in; the survey and its saving are the real ones.
            const facts = createTemporaryObject(realFactsComponent, harness, { real: real })
            harness._rtk.fixedBasePositionLatitude.rawValue = 0
            harness._rtk.fixedBasePositionAccuracy.rawValue = 0
            const view = createTemporaryObject(statusComponent, harness, { receiver: receiver, facts: facts })
            const button = find(view, "rtkSurveySaveButton")
            verify(!shown(button))
            gnss.finishStationSurvey()
            verify(real.canSaveCurrentBasePosition)
            verify(shown(button))
            waitForRendering(view)
            mouseClick(button)
            verify(real.currentBasePositionSaved)
            fuzzyCompare(harness._rtk.fixedBasePositionLatitude.rawValue, 47.1, 1e-9)
            fuzzyCompare(harness._rtk.fixedBasePositionLongitude.rawValue, 8.5, 1e-9)
            fuzzyCompare(harness._rtk.fixedBasePositionAltitude.rawValue, 480, 1e-3)
            fuzzyCompare(harness._rtk.fixedBasePositionAccuracy.rawValue, 2.5, 1e-6)
            compare(find(view, "rtkSurveyCompletePrompt").text, "Survey position saved. Select Fixed position to start from it next time.")
            verify(!shown(button))
        }

        function test_errorMessage() {
            const receiver = makeReceiver({ errorMessage: "Disconnect the current receiver before connecting another." })
            const view = createTemporaryObject(settingsComponent, harness, { receiver: receiver })
            const note = find(view, "rtkErrorMessage")
            verify(shown(note))
            compare(note.text, receiver.errorMessage)
            view.showErrorMessage = false
            verify(!shown(note))
        }
    }
}
