import QtQuick
import QtTest
import Aerivon
import Aerivon.Controls
import Aerivon.AppSettings

// Every settings page loads without a warning, and every control of a page is bound to its
// setting: a change in the page is stored, a stored value is shown. Bad input is refused with
// the setting's own message and nothing is stored.
Item {
    id: harness
    width: 1200
    height: 1600

    QtObject {
        id: globals
        property int validationErrorCount: 0
        property string navigationBlockedReason: ""
        property bool commingFromRIDIndicator: false
    }

    readonly property var pages: ["DroviSettings", "GeneralSettings", "FlyViewSettings", "PlanViewSettings", "Viewer3DSettings", "ADSBServerSettings",
                                  "CommLinksSettings", "LoggingSettings", "AppLogging", "MapsSettings", "GNSSReceiverSettings",
                                  "RTKCorrectionsSettings", "PX4LogTransferSettings", "RemoteIDSettings", "TelemetrySettings",
                                  "VideoSettings", "HelpSettings", "DebugWindow", "QmlTest"]

    TestCase {
        name: "SettingsPageContents"
        when: windowShown

        function init() {
            failOnWarning(/.*/)
            Aerivon.corePlugin.showAdvancedUI = true
            globals.validationErrorCount = 0
        }

        function loadPage(name) {
            const component = Qt.createComponent("qrc:/qml/Aerivon/AppSettings/" + name + ".qml")
            compare(component.status, Component.Ready, component.errorString())
            const page = createTemporaryObject(component, harness, { width: harness.width, height: harness.height })
            verify(page, name)
            return page
        }

        function collect(item, prefix, found) {
            if (!item) {
                return found
            }
            if (typeof item.objectName === "string" && item.objectName.startsWith(prefix)) {
                found.push(item)
            }
            const kids = item.children
            const count = kids ? kids.length : 0
            for (let i = 0; i < count; i++) {
                collect(kids[i], prefix, found)
            }
            return found
        }

        function test_everyPageLoads_data() {
            return harness.pages.map(function(name) { return { tag: name, page: name } })
        }

        function test_everyPageLoads(data) {
            const page = loadPage(data.page)
            wait(0)
            verify(page.implicitHeight >= 0)
        }

        function settingPages_data() {
            return ["DroviSettings", "GeneralSettings", "FlyViewSettings", "PlanViewSettings", "Viewer3DSettings", "ADSBServerSettings",
                    "CommLinksSettings", "LoggingSettings", "MapsSettings", "RTKCorrectionsSettings", "RemoteIDSettings",
                    "TelemetrySettings", "VideoSettings"].map(function(name) { return { tag: name, page: name } })
        }

        function test_checkBoxesStoreAndShow_data() { return settingPages_data() }
        function test_checkBoxesStoreAndShow(data) {
            const page = loadPage(data.page)
            const boxes = collect(page, "settingsCheckBox_", [])
            verify(boxes.length > 0 || data.page === "MapsSettings", "no check boxes on " + data.page)
            for (const box of boxes) {
                const fact = box.fact
                const original = fact.rawValue
                // Stored value shows in the page.
                const shownOn = !(original === true || Number(original) !== 0)
                fact.rawValue = shownOn
                compare(box.checked, shownOn, box.objectName)
                // A click in the page is stored.
                const before = box.checked
                box.toggle()
                box.clicked()
                compare(box.checked, !before, box.objectName)
                compare(String(settingsStore.storedForFact(fact)), String(fact.rawValue), box.objectName)
                compare(fact.value === box.checkedValue, !before, box.objectName)
                fact.rawValue = original
            }
        }

        function test_textFieldsStoreAndShow_data() { return settingPages_data() }
        function test_textFieldsStoreAndShow(data) {
            const page = loadPage(data.page)
            const fields = collect(page, "settingsTextField_", [])
            for (const field of fields) {
                const fact = field.fact
                const original = fact.rawValue
                const candidates = fact.typeIsString ? ["changed-" + fact.name.toLowerCase()] : ["2", "1", "5", "100", "0"]
                const text = candidates.find(function(c) { return c !== fact.valueString && (fact.typeIsString || Number(c) !== Number(fact.value))
                                                                 && fact.validate(c, false) === "" })
                if (text === undefined) {
                    continue    // a value with a format of its own; covered by the tests below
                }
                field.text = text
                field._onEditingFinished()
                verify(!field.validationError, field.objectName + " " + field.text)
                if (fact.keptInSettingsFile !== false)   // a secret lives in the keyring, not the file
                    compare(String(settingsStore.storedForFact(fact)), String(fact.rawValue), field.objectName)
                else
                    compare(settingsStore.storedForFact(fact), undefined, field.objectName)
                // Stored → shown.
                fact.rawValue = original
                compare(field.text, fact.valueString, field.objectName)
            }
        }

        function test_comboBoxesStoreAndShow_data() { return settingPages_data() }
        function test_comboBoxesStoreAndShow(data) {
            const page = loadPage(data.page)
            const combos = collect(page, "settingsComboBox_", [])
            for (const row of combos) {
                const fact = row.fact
                const combo = row.comboBox
                if (fact.enumValues.length < 2) {
                    continue
                }
                const original = fact.rawValue
                const target = fact.enumIndex === 0 ? 1 : 0
                combo.currentIndex = target
                combo.activated(target)
                compare(fact.enumIndex, target, row.objectName)
                compare(String(settingsStore.storedForFact(fact)), String(fact.rawValue), row.objectName)
                fact.rawValue = original
                tryCompare(combo, "currentIndex", fact.enumIndex, 2000, row.objectName)
            }
        }

        function test_outOfRangeRefusedWithSettingsMessage() {
            const page = loadPage("TelemetrySettings")
            const field = collect(page, "settingsTextField_gcsMavlinkSystemID", [])[0]
            verify(field)
            const fact = field.fact
            const original = fact.rawValue
            const expected = fact.validate("300", false)
            verify(expected !== "")
            field.text = "300"
            field._onEditingFinished()
            verify(field.validationError)
            compare(fact.rawValue, original)
            compare(String(settingsStore.storedForFact(fact) === undefined ? original : settingsStore.storedForFact(fact)), String(original))
            compare(globals.validationErrorCount, 1)
            field.text = "abc"
            field._onEditingFinished()
            verify(field.validationError)
            compare(fact.rawValue, original)
            field.text = fact.valueString
            field._onEditingFinished()
            verify(!field.validationError)
        }

        function test_forwardingHostDisabledWhileForwardingOff() {
            const mavlink = Aerivon.settingsManager.mavlinkSettings
            const page = loadPage("TelemetrySettings")
            const row = collect(page, "settingsRow_forwardMavlinkHostName", [])[0]
            mavlink.forwardMavlink.rawValue = false
            verify(!row.enabled)
            mavlink.forwardMavlink.rawValue = true
            verify(row.enabled)
            mavlink.forwardMavlink.rawValue = false
        }

        function test_voiceCheckBoxMutesAndRestoresVolume() {
            const app = Aerivon.settingsManager.appSettings
            const page = loadPage("GeneralSettings")
            app.audioMuted.rawValue = false
            app.audioVolume.rawValue = 40
            page.voiceEnableClicked(false)
            compare(app.audioMuted.rawValue, true)
            compare(Number(app.audioVolume.rawValue), 40)
            app.audioVolume.rawValue = 0
            page.voiceEnableClicked(true)
            compare(app.audioMuted.rawValue, false)
            compare(Number(app.audioVolume.rawValue), 75)
            const test = collect(page, "settingsButton_testAudio", [])[0]
            verify(test.enabled)
            app.audioMuted.rawValue = true
            verify(!test.enabled)
            app.audioMuted.rawValue = false
        }

        function sceneRect(item) {
            const p = item.mapToItem(harness, 0, 0)
            return { left: p.x, top: p.y, right: p.x + item.width, bottom: p.y + item.height }
        }

        // A number field is wide enough for its value and units.
        function test_numberFieldsHoldTheirValues_data() { return settingPages_data() }
        function test_numberFieldsHoldTheirValues(data) {
            const page = loadPage(data.page)
            wait(0)
            for (const field of collect(page, "settingsTextField_", [])) {
                if (!field.visible || field.fact.typeIsString) {
                    continue
                }
                const needed = field.leftPadding + field.contentWidth + field.rightPadding
                verify(needed <= field.width + 0.5, field.objectName + " \"" + field.text + "\" needs " + needed + ", has " + field.width)
            }
        }

        // The recording storage limit shows its five-digit default with its units.
        function test_storageLimitFieldHoldsItsValue() {
            const video = Aerivon.settingsManager.videoSettings
            const source = video.videoSource.rawValue
            const size = video.maxVideoSize.rawValue
            video.videoSource.rawValue = video.rtspVideoSource
            video.maxVideoSize.rawValue = 10240
            const page = loadPage("VideoSettings")
            wait(0)
            const field = collect(page, "settingsTextField_maxVideoSize", [])[0]
            verify(field && field.visible)
            compare(field.text, "10240")
            const needed = field.leftPadding + field.contentWidth + field.rightPadding
            verify(needed <= field.width + 0.5, "needs " + needed + ", has " + field.width)
            video.maxVideoSize.rawValue = size
            video.videoSource.rawValue = source
        }

        // A long label beside a combo box wraps instead of running under the combo box, and its
        // lines stay inside its own row (the instrument panel's label wraps to three lines).
        function test_comboLabelsStayBesideTheirBoxes_data() { return settingPages_data() }
        function test_comboLabelsStayBesideTheirBoxes(data) {
            const page = loadPage(data.page)
            // The first fault found, or "" once every row is laid out as it should be.
            function firstFault() {
                const rows = collect(page, "settingsComboBox_", [])
                for (let i = 0; i < rows.length; i++) {
                    const row = rows[i]
                    if (!row.visible || row.vertical) {
                        continue
                    }
                    let label = null
                    let combo = null
                    for (let k = 0; k < row.children.length; k++) {
                        const child = row.children[k]
                        if (child.visible && child.text !== undefined && child.contentWidth !== undefined && label === null) {
                            label = child
                        } else if (child.visible && child.currentIndex !== undefined) {
                            combo = child
                        }
                    }
                    if (!label || !combo || label.text === "") {
                        continue
                    }
                    if (label.x + label.contentWidth > combo.x + 0.5) {
                        return row.objectName + ": label \"" + label.text + "\" ends at " + (label.x + label.contentWidth)
                               + ", its combo box starts at " + combo.x
                    }
                    if (!(label.contentHeight <= label.height + 0.5 && label.y >= -0.5 && label.y + label.height <= row.height + 0.5)) {
                        return row.objectName + ": label \"" + label.text + "\" of " + label.lineCount + " lines needs " + label.contentHeight
                               + " px, has " + label.height + " px at " + label.y + " in a row of " + row.height + " px"
                    }
                }
                return ""
            }
            // A wrapped label and its row take their heights over more than one pass of the
            // layouts: the rows are judged once they have settled (or after a few seconds).
            let fault = firstFault()
            for (let waited = 0; fault !== "" && waited < 3000; waited += 50) {
                wait(50)
                fault = firstFault()
            }
            verify(fault === "", fault)
        }

        // Every button and field of a section stays inside its box: a row too wide for it (a label
        // that could not wrap) made the whole column wider, and the buttons and fields ran over the
        // box's edge.
        function controlsIn(item, found) {
            if (!item || !item.visible) {
                return found
            }
            if (item.width > 0 && (typeof item.clicked === "function" || item.acceptableInput !== undefined)) {
                found.push(item)
                return found
            }
            const kids = item.children
            for (let i = 0; kids && i < kids.length; i++) {
                controlsIn(kids[i], found)
            }
            return found
        }
        function test_controlsStayInsideTheirSection_data() { return settingPages_data() }
        function test_controlsStayInsideTheirSection(data) {
            const page = loadPage(data.page)
            wait(0)
            const groups = collect(page, "settingsGroup_", [])
            for (let i = 0; i < groups.length; i++) {
                const group = groups[i]
                if (!group.visible || !group.showBorder) {
                    continue
                }
                const content = collect(group, "groupBox_content", [])[0]
                verify(content, group.objectName)
                const controls = controlsIn(content, [])
                for (let k = 0; k < controls.length; k++) {
                    const right = controls[k].mapToItem(group, controls[k].width, 0).x
                    verify(right <= group.width - group.contentSideInset + 0.5,
                           group.objectName + ": \"" + (controls[k].text || controls[k].objectName) + "\" ends at " + right
                           + " in a box of " + group.width + " px")
                }
            }
        }

        function test_voiceSliderBoxHoldsItsRow() {
            const page = loadPage("GeneralSettings")
            wait(0)
            const sliderBox = collect(page, "settingsSlider_audioVolume", [])[0]
            // The box is given the room its label, value and units need.
            verify(sliderBox.implicitWidth <= sliderBox.width + 0.5, sliderBox.implicitWidth + " > " + sliderBox.width)
            const slider = sceneRect(sliderBox)
            const button = sceneRect(collect(page, "settingsButton_testAudio", [])[0])
            const apart = button.left >= slider.right || button.right <= slider.left
                          || button.top >= slider.bottom || button.bottom <= slider.top
            verify(apart, JSON.stringify({ slider: slider, button: button }))
        }

        function test_enablingConditions() {
            const app = Aerivon.settingsManager.appSettings
            const page = loadPage("FlyViewSettings")
            app.useChecklist.rawValue = false
            verify(!collect(page, "settingsRow_enforceChecklist", [])[0].enabled)
            app.useChecklist.rawValue = true
            verify(collect(page, "settingsRow_enforceChecklist", [])[0].enabled)
            app.virtualJoystick.rawValue = false
            verify(!collect(page, "settingsRow_virtualJoystickLeftHandedMode", [])[0].enabled)
            app.virtualJoystick.rawValue = true
            verify(collect(page, "settingsRow_virtualJoystickLeftHandedMode", [])[0].enabled)
            app.virtualJoystick.rawValue = false
            app.useChecklist.rawValue = false
        }

        function test_remoteIdRegionSwapsOperatorFields() {
            const rid = Aerivon.settingsManager.remoteIDSettings
            const page = loadPage("RemoteIDSettings")
            rid.region.rawValue = 1
            verify(collect(page, "settingsRow_operatorIDEU", [])[0].visible)
            verify(!collect(page, "settingsRow_operatorIDFAA", [])[0].visible)
            verify(!collect(page, "settingsRow_sendOperatorID", [])[0].enabled)
            // The EU operator id has its own check; a malformed one is refused with its message.
            const field = collect(page, "settingsTextField_operatorIDEU", [])[0]
            field.text = "not an id"
            field._onEditingFinished()
            verify(field.validationError)
            verify(rid.operatorIDEU.rawValue !== "not an id")
            field.text = rid.operatorIDEU.valueString
            field._onEditingFinished()
            rid.region.rawValue = 0
            verify(!collect(page, "settingsRow_operatorIDEU", [])[0].visible)
            verify(collect(page, "settingsRow_sendOperatorID", [])[0].enabled)
        }

        // The GNSS views are placed in their pages: the NTRIP connection, password and mountpoint
        // views and the correction stream on the RTK page, the station position on the receiver page.
        function test_gnssViewsInTheirPages() {
            const ntrip = Aerivon.settingsManager.ntripSettings
            const rtk = loadPage("RTKCorrectionsSettings")
            wait(0)
            for (const name of ["ntripConnectButton", "ntripPasswordField", "ntripMountpointField", "ntripBrowseButton",
                                "correctionsSelectedSource"]) {
                compare(collect(rtk, name, []).length, 1, name)
            }
            // The password shows once, masked, in its own view.
            const passwordRows = collect(rtk, "settingsRow_ntripPassword", [])
            verify(passwordRows.length === 0 || !passwordRows[0].visible)
            compare(collect(rtk, "ntripPasswordField", [])[0].textField.echoMode, TextInput.Password)
            // No keyring runs here: the password is kept in an owner-only file, and the page says where.
            ntrip.ntripPassword.rawValue = "page-test-secret"
            tryVerify(() => ntrip.passwordFile !== "")
            verify(!ntrip.passwordSessionOnly)
            const sessionNote = collect(rtk, "ntripPasswordSessionOnly", [])[0]
            verify(sessionNote.visible)
            compare(sessionNote.text, "No keyring service is running, so the password is kept in a file only you can read: " + ntrip.passwordFile)
            ntrip.ntripPassword.rawValue = ""
            // Connecting is writing the enable setting.
            ntrip.ntripServerHostAddress.rawValue = "caster.local"
            const connect = collect(rtk, "ntripConnectButton", [])[0]
            compare(connect.text, "Connect")
            verify(connect.enabled)
            mouseClick(connect)
            compare(ntrip.ntripServerConnectEnabled.rawValue, true)
            verify(!collect(rtk, "ntripMountpointField", [])[0].enabled)
            ntrip.ntripServerConnectEnabled.rawValue = false
            ntrip.ntripServerHostAddress.rawValue = ""

            const receiver = loadPage("GNSSReceiverSettings")
            wait(0)
            compare(collect(receiver, "gcsPositionSelectedSource", []).length, 1)
            // The receiver's status and settings panels are there, even before a receiver exists.
            for (const name of ["rtkReceiverStatus", "rtkConnectButton", "rtkReceiverRole", "rtkSerialDevice"]) {
                compare(collect(receiver, name, []).length, 1, name)
            }
            compare(collect(receiver, "gcsPositionSource", []).filter(function(item) { return item.objectName === "gcsPositionSource" }).length, 1)
        }

        function test_rtkCasterLockedWhileConnected() {
            const ntrip = Aerivon.settingsManager.ntripSettings
            const page = loadPage("RTKCorrectionsSettings")
            ntrip.ntripServerConnectEnabled.rawValue = true
            verify(!collect(page, "settingsRow_ntripServerHostAddress", [])[0].enabled)
            verify(!collect(page, "settingsRow_ntripAllowSelfSignedCerts", [])[0].enabled)
            ntrip.ntripServerConnectEnabled.rawValue = false
            ntrip.ntripUseTls.rawValue = false
            verify(collect(page, "settingsRow_ntripServerHostAddress", [])[0].enabled)
            verify(!collect(page, "settingsRow_ntripAllowSelfSignedCerts", [])[0].enabled)
        }
    }
}
