import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// Flashing firmware onto an autopilot board or a SiK radio: pick the serial port, press Flash,
// replug the board into its bootloader, choose the firmware, follow erase, program and verify.
// The page's FirmwareUpgradeController does the work; links do not connect on their own while
// the page is open.
SetupPage {
    id: page

    objectName: "firmwareUpgradePage"
    pageName: qsTr("Firmware")
    pageDescription: ""
    // The choice dialog has its own advanced settings: the page's box is unticked and hidden while it is open.
    showAdvanced: _activeVehicle !== null && _activeVehicle.apmFirmware === true && !_firmwareDialogOpen

    property bool _firmwareDialogOpen: false

    readonly property var _activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _firmwareSettings: Aerivon.settingsManager ? Aerivon.settingsManager.firmwareUpgradeSettings : null
    readonly property int _defaultFirmwareTypePX4: 12
    readonly property int _defaultFirmwareTypeAPM: 3
    readonly property int _boardTypePixhawk: 0
    readonly property int _boardTypeSiKRadio: 1
    readonly property color _warningColor: _palette.warningText

    MOXPalette { id: _palette }

    pageComponent: Component {
        ColumnLayout {
            id: content
            objectName: "firmwareUpgrade_content"

            readonly property var firmwareController: controller
            readonly property var firmwareDialogFactory: firmwareDialogFactory

            width: page.availableWidth
            spacing: ScreenTools.defaultFontPixelHeight / 2

            property bool flashStarted: false
            property bool cancellable: true
            property string selectedSystemLocation: ""
            property string selectedDisplayName: ""
            property int lastKnownCount: 0
            property bool defaultIsPX4: true

            function _highlight(text) {
                return "<font color=\"" + page._warningColor.toString() + "\">" + text + "</font>"
            }

            // The log is rich text: anything from outside (port descriptions, names) goes in escaped.
            function _escaped(text) {
                return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;")
            }

            function appendLog(text) {
                statusTextArea.append(text)
            }

            function setupPageCompleted() {
                controller.startBoardSearch()
                defaultIsPX4 = page._firmwareSettings ? page._firmwareSettings.defaultFirmwareType.rawValue === page._defaultFirmwareTypePX4 : true
                lastKnownCount = 0
            }

            function _setAutoDisconnect() {
                if (page._activeVehicle && page._activeVehicle.vehicleLinkManager) {
                    page._activeVehicle.vehicleLinkManager.autoDisconnect = true
                }
            }

            // With a single recognised board the closed port list names it by what the board is.
            function _shortPortText(ports, index) {
                if (index < 0 || index >= ports.length || _recognisedCount() !== 1) {
                    return ""
                }
                const port = ports[index]
                const description = port.description ? port.description : ""
                const boardName = port.boardName ? port.boardName : ""
                if (description !== "" && boardName !== "") {
                    return description + " [" + boardName + "]"
                }
                if (boardName !== "") {
                    return boardName
                }
                return description !== "" ? description : (port.displayName ? port.displayName : "")
            }

            function _recognisedCount() {
                let count = 0
                for (const port of controller.availablePorts) {
                    if (port.boardType === page._boardTypePixhawk || port.boardType === page._boardTypeSiKRadio) {
                        count++
                    }
                }
                return count
            }

            function updatePortSelection() {
                if (flashStarted || portCombo.popup.visible) {
                    return
                }
                const ports = controller.availablePorts
                const count = _recognisedCount()
                if (count > 1 && lastKnownCount <= 1) {
                    appendLog(_highlight(qsTr("Multiple devices detected. Make sure to select the correct one from the list.")))
                }
                lastKnownCount = count
                if (ports.length === 0) {
                    portCombo.currentIndex = -1
                    selectedSystemLocation = ""
                    return
                }
                if (selectedSystemLocation !== "") {
                    for (let i = 0; i < ports.length; i++) {
                        if (ports[i].systemLocation === selectedSystemLocation
                                && (ports[i].boardType === page._boardTypePixhawk || ports[i].boardType === page._boardTypeSiKRadio)) {
                            portCombo.currentIndex = i
                            return
                        }
                    }
                }
                let index = ports.findIndex(p => p.boardType === page._boardTypePixhawk)
                if (index < 0) {
                    index = ports.findIndex(p => p.boardType === page._boardTypeSiKRadio)
                }
                portCombo.currentIndex = index
                selectedSystemLocation = index >= 0 ? ports[index].systemLocation : ""
            }

            FirmwareUpgradeController {
                id: controller
                progressBar: progressBar
                statusLog: statusTextArea.textArea

                onAvailablePortsChanged: content.updatePortSelection()
                onBoardGone: {
                    if (content.flashStarted) {
                        content.appendLog(content._highlight(qsTr("Device disconnected — waiting for it to reappear in bootloader mode...")))
                    }
                }
                onBoardFound: {
                    if (content.flashStarted) {
                        content.appendLog(content._highlight(qsTr("Found device")) + ": " + content._escaped(controller.boardType) + " (" + content._escaped(controller.boardPort) + ")")
                        content._setAutoDisconnect()
                    }
                }
                // A board already in its bootloader is opened at once: only one running its
                // firmware has to be plugged in again.
                onBoardNeedsReplug: {
                    if (content.flashStarted) {
                        content.appendLog(content._highlight(qsTr("Now unplug your device and plug it back in to enter bootloader mode.")))
                    }
                }
                onShowFirmwareSelectDlg: firmwareDialogFactory.open()
                onShowRadioFlashConfirmDlg: radioConfirmFactory.open()
                // Cancel stays usable while the board erases: the board is then left in its bootloader.
                onEraseStarted: content.cancellable = true
                onError: {
                    content.appendLog(qsTr("If upgrade failed, make sure to connect ") + content._highlight(qsTr("directly"))
                                      + qsTr(" to a powered USB port on your computer, not through a USB hub. ")
                                      + qsTr("Also make sure you are only powered via USB ") + content._highlight(qsTr("not battery")) + ".")
                    content.flashStarted = false
                    content.cancellable = true
                }
                onFlashComplete: {
                    content.flashStarted = false
                    content.cancellable = true
                }
            }

            RowLayout {
                objectName: "firmwareUpgrade_portRow"
                Layout.fillWidth: true
                visible: !page.advanced
                spacing: ScreenTools.defaultFontPixelWidth

                MOXComboBox {
                    id: portCombo
                    objectName: "firmwareUpgrade_portCombo"
                    Layout.fillWidth: true
                    visible: !content.flashStarted
                    enabled: controller.availablePorts.length > 0
                    model: controller.availablePorts
                    textRole: "displayName"
                    alternateText: content._shortPortText(controller.availablePorts, currentIndex)
                    onActivated: (index) => {
                        content.selectedSystemLocation = index >= 0 ? controller.availablePorts[index].systemLocation : ""
                    }
                }
                MOXLabel {
                    objectName: "firmwareUpgrade_flashingLabel"
                    Layout.fillWidth: true
                    visible: content.flashStarted
                    text: qsTr("Flashing - %1").arg(content.selectedDisplayName)
                }
                MOXButton {
                    objectName: "firmwareUpgrade_flashButton"
                    text: qsTr("Flash")
                    visible: !content.flashStarted
                    enabled: content.selectedSystemLocation !== ""
                    onClicked: {
                        const ports = controller.availablePorts
                        const index = ports.findIndex(p => p.systemLocation === content.selectedSystemLocation)
                        content.selectedDisplayName = portCombo.alternateText !== "" ? portCombo.alternateText
                                                                                    : (index >= 0 ? ports[index].displayName : content.selectedSystemLocation)
                        content.flashStarted = true
                        content.cancellable = true
                        content._setAutoDisconnect()
                        controller.flashPort(content.selectedSystemLocation)
                    }
                }
                MOXButton {
                    objectName: "firmwareUpgrade_cancelButton"
                    text: qsTr("Cancel")
                    visible: content.flashStarted
                    enabled: content.cancellable
                    onClicked: {
                        controller.cancel()
                        content.flashStarted = false
                        content.cancellable = true
                        content.selectedDisplayName = ""
                        content.appendLog(content._highlight(qsTr("Cancelled. Select a port and press Flash to try again.")))
                    }
                }
            }

            MOXProgressBar {
                id: progressBar
                objectName: "firmwareUpgrade_progressBar"
                Layout.fillWidth: true
                visible: !page.advanced
                from: 0
                to: 1
            }

            MOXButton {
                objectName: "firmwareUpgrade_chibiosBootloaderButton"
                text: qsTr("Flash ChibiOS Bootloader")
                visible: page.advanced
                onClicked: {
                    if (page._activeVehicle && typeof page._activeVehicle.flashBootloader === "function") {
                        page._activeVehicle.flashBootloader()
                    }
                }
            }

            // Every attempt adds to the log: it follows its newest line and scrolls.
            MOXLogArea {
                id: statusTextArea
                objectName: "firmwareUpgrade_statusLog"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.max(ScreenTools.defaultFontPixelHeight * 16, page.availableHeight - y - ScreenTools.defaultFontPixelHeight)
                wrapMode: TextEdit.WordWrap
                textFormat: TextEdit.RichText
                textColor: logPalette.textPrimary
                color: logPalette.windowInset
                text: qsTr("%1 can upgrade the firmware on Pixhawk devices and SiK Radios.").arg(Aerivon.appName)
            }

            MOXPalette { id: logPalette; colorGroupEnabled: true }

            Connections {
                target: Aerivon.multiVehicleManager
                function onActiveVehicleChanged() {
                    if (!Aerivon.multiVehicleManager.activeVehicle && !content.flashStarted) {
                        content.appendLog(content._highlight(qsTr("Plug in your device")) + qsTr(" via USB, then select it below and press ")
                                          + content._highlight(qsTr("Flash")) + ".")
                    }
                }
            }

            MOXPopupDialogFactory {
                id: radioConfirmFactory
                dialogComponent: radioConfirmComponent
            }

            Component {
                id: radioConfirmComponent
                MOXPopupDialog {
                    id: radioDialog
                    objectName: "firmwareUpgrade_radioConfirmDialog"
                    title: qsTr("Firmware Setup")
                    buttons: Dialog.Ok | Dialog.Cancel

                    // Without a firmware server (the default) the radio is flashed from a file.
                    readonly property bool _serverFirmware: controller.radioFirmwareOnServer()

                    onAccepted: {
                        if (_serverFirmware && radioServerChoice.checked) {
                            controller.confirmRadioFlash()
                            return
                        }
                        preventClose = true
                        radioFileDialog.openForLoad()
                    }
                    onRejected: {
                        content.appendLog(content._highlight(qsTr("Upgrade cancelled")))
                        controller.cancel()
                        content.flashStarted = false
                    }
                    ColumnLayout {
                        width: ScreenTools.defaultFontPixelWidth * 60
                        spacing: ScreenTools.defaultFontPixelHeight / 2
                        MOXLabel {
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            textFormat: Text.PlainText
                            text: radioDialog._serverFirmware ? qsTr("Flash new firmware onto the radio %1:").arg(controller.boardType)
                                                              : qsTr("No firmware server is set for SiK radios. Press Ok to choose a firmware file (.ihx) for the radio %1.").arg(controller.boardType)
                        }
                        MOXRadioButton {
                            id: radioServerChoice
                            objectName: "firmwareUpgrade_radioServerChoice"
                            visible: radioDialog._serverFirmware
                            checked: radioDialog._serverFirmware
                            text: qsTr("Stable SiK firmware from the firmware server")
                        }
                        MOXRadioButton {
                            objectName: "firmwareUpgrade_radioFileChoice"
                            visible: radioDialog._serverFirmware
                            checked: !radioDialog._serverFirmware
                            text: qsTr("A firmware file")
                        }
                    }
                    MOXFileDialog {
                        id: radioFileDialog
                        title: qsTr("Select Firmware File")
                        nameFilters: [qsTr("Radio Firmware Files (*.ihx)"), qsTr("All Files (*)")]
                        folder: Aerivon.settingsManager ? Aerivon.settingsManager.appSettings.logSavePath : ""
                        onAcceptedForLoad: (file) => {
                            controller.flashFirmwareUrl(file)
                            close()
                            radioDialog.close()
                        }
                    }
                }
            }

            MOXPopupDialogFactory {
                id: firmwareDialogFactory
                dialogComponent: firmwareDialogComponent
            }

            Component {
                id: firmwareDialogComponent

                MOXPopupDialog {
                    id: firmwareDialog
                    objectName: "firmwareUpgrade_firmwareDialog"
                    title: qsTr("Firmware Setup")
                    buttons: Dialog.Ok | Dialog.Cancel

                    readonly property bool _apmSupported: Aerivon.apmFirmwareSupported
                    property bool _showStackChoice: !controller.singleFirmwareMode && _apmSupported
                    property int _selectedBuildType: FirmwareUpgradeController.StableFirmware
                    property string _warningText: ""

                    function _px4VersionText() {
                        let version = controller.px4StableVersion
                        if (advancedBox.checked) {
                            version = _selectedBuildType === FirmwareUpgradeController.StableFirmware ? controller.px4StableVersion
                                    : (_selectedBuildType === FirmwareUpgradeController.BetaFirmware ? controller.px4BetaVersion : "")
                        }
                        return qsTr("PX4 Pro ") + version
                    }

                    function _resetVersionCombo() {
                        _warningText = ""
                        versionCombo.currentIndex = 0
                        _selectedBuildType = FirmwareUpgradeController.StableFirmware
                        controller.selectedFirmwareBuildType = _selectedBuildType
                    }

                    // Shown through the application's message dialog; the choice stays open behind it.
                    function _message(text) {
                        preventClose = true
                        Aerivon.showMessageDialog(page, title, text, Dialog.Ok)
                    }

                    // The placeholder row put first when several builds suit the board and none is the
                    // obvious one: it has no address, and choosing it means no board type was chosen.
                    function _isBoardTypeChooserRow(index) {
                        return index === 0 && controller.apmFirmwareNames.length > 1 && controller.apmFirmwareUrls[0] === ""
                    }

                    Component.onCompleted: {
                        page.advanced = false
                        page._firmwareDialogOpen = true
                        if (!_apmSupported && page._firmwareSettings) {
                            page._firmwareSettings.defaultFirmwareType.rawValue = page._defaultFirmwareTypePX4
                        }
                    }

                    onClosed: page._firmwareDialogOpen = false
                    Component.onDestruction: page._firmwareDialogOpen = false

                    Connections {
                        target: controller
                        function onError() {
                            firmwareDialog.close()
                        }
                        function onApmFirmwareNamesChanged() {
                            apmNamesCombo.currentIndex = controller.apmFirmwareNamesBestIndex
                        }
                    }

                    onRejected: {
                        content.appendLog(content._highlight(qsTr("Upgrade cancelled")))
                        controller.cancel()
                        content.flashStarted = false
                        firmwareDialog.close()
                    }

                    onAccepted: {
                        if (controller.singleFirmwareMode) {
                            if (_selectedBuildType === FirmwareUpgradeController.CustomFirmware) {
                                preventClose = true
                                fileDialog.openForLoad()
                                return
                            }
                            controller.flashSingleFirmwareMode(_selectedBuildType)
                            firmwareDialog.close()
                            return
                        }
                        const apm = apmRadio.checked
                        const stack = apm ? FirmwareUpgradeController.AutoPilotStackAPM : FirmwareUpgradeController.AutoPilotStackPX4
                        let vehicleType = FirmwareUpgradeController.DefaultVehicleFirmware
                        if (apm && _selectedBuildType !== FirmwareUpgradeController.CustomFirmware) {
                            if (controller.apmFirmwareNames.length === 0) {
                                _message(qsTr("Either firmware list is still downloading, or no firmware is available for current selection."))
                                return
                            }
                            if (apmNamesCombo.currentIndex < 0 || _isBoardTypeChooserRow(apmNamesCombo.currentIndex)) {
                                _message(qsTr("You must choose a board type."))
                                return
                            }
                            const url = controller.apmFirmwareUrls[apmNamesCombo.currentIndex]
                            if (url === "") {
                                _message(qsTr("No firmware was found for the current selection."))
                                return
                            }
                            controller.flashFirmwareUrl(url)
                            firmwareDialog.close()
                            return
                        }
                        if (apm && page._firmwareSettings) {
                            vehicleType = page._firmwareSettings.apmVehicleType.rawValue
                        }
                        if (_selectedBuildType === FirmwareUpgradeController.CustomFirmware) {
                            preventClose = true
                            fileDialog.openForLoad()
                            return
                        }
                        controller.flash(stack, _selectedBuildType, vehicleType)
                        firmwareDialog.close()
                    }

                    ColumnLayout {
                        width: ScreenTools.defaultFontPixelWidth * 60
                        spacing: ScreenTools.defaultFontPixelHeight / 2

                        MOXLabel {
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            text: firmwareDialog._showStackChoice ? qsTr("Detected Pixhawk board. You can select from the following flight stacks:")
                                                                  : qsTr("Press Ok to upgrade your vehicle.")
                        }

                        MOXRadioButton {
                            id: px4Radio
                            objectName: "firmwareUpgrade_px4Radio"
                            visible: firmwareDialog._showStackChoice
                            checked: content.defaultIsPX4 || !firmwareDialog._apmSupported
                            font.bold: checked
                            text: firmwareDialog._px4VersionText()
                            onClicked: {
                                if (page._firmwareSettings) {
                                    page._firmwareSettings.defaultFirmwareType.rawValue = page._defaultFirmwareTypePX4
                                }
                                firmwareDialog._resetVersionCombo()
                            }
                        }
                        MOXLabel {
                            objectName: "firmwareUpgrade_px4NoCatalogue"
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            visible: px4Radio.checked && !controller.px4ReleasesServerConfigured
                            color: _palette.textSecondary
                            text: qsTr("No PX4 release server is set in the firmware settings, so no version names are listed. Under Advanced settings a firmware file can be chosen.")
                        }
                        MOXRadioButton {
                            id: apmRadio
                            objectName: "firmwareUpgrade_apmRadio"
                            visible: firmwareDialog._showStackChoice
                            checked: !px4Radio.checked
                            font.bold: checked
                            text: qsTr("ArduPilot")
                            onClicked: {
                                px4Radio.checked = false
                                if (page._firmwareSettings) {
                                    page._firmwareSettings.defaultFirmwareType.rawValue = page._defaultFirmwareTypeAPM
                                }
                                firmwareDialog._resetVersionCombo()
                            }
                        }

                        RowLayout {
                            visible: apmRadio.checked && firmwareDialog._showStackChoice
                            FactComboBox {
                                fact: page._firmwareSettings ? page._firmwareSettings.apmChibiOS : null
                                indexModel: false
                            }
                            FactComboBox {
                                fact: page._firmwareSettings ? page._firmwareSettings.apmVehicleType : null
                                indexModel: false
                            }
                        }

                        MOXComboBox {
                            id: apmNamesCombo
                            objectName: "firmwareUpgrade_apmNamesCombo"
                            Layout.fillWidth: true
                            visible: apmRadio.checked && !controller.downloadingFirmwareList && controller.apmFirmwareNames.length > 0
                            model: controller.apmFirmwareNames
                            currentIndex: controller.apmFirmwareNamesBestIndex
                        }

                        MOXLabel {
                            visible: controller.downloadingFirmwareList
                            text: qsTr("Downloading list of available firmwares...")
                        }
                        MOXLabel {
                            objectName: "firmwareUpgrade_apmNoFirmware"
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            visible: !controller.downloadingFirmwareList && firmwareDialog._apmSupported && apmRadio.checked
                                     && controller.apmFirmwareNames.length === 0
                            text: controller.apmFirmwareServerConfigured
                                  ? qsTr("No Firmware Available")
                                  : qsTr("No ArduPilot firmware server is set in the firmware settings, so no firmware builds are listed. Under Advanced settings a firmware file can be chosen.")
                        }

                        MOXCheckBox {
                            id: advancedBox
                            objectName: "firmwareUpgrade_advancedBox"
                            text: qsTr("Advanced settings")
                            checked: false
                            onClicked: firmwareDialog._resetVersionCombo()
                        }

                        MOXLabel {
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            visible: advancedBox.checked
                            text: controller.singleFirmwareMode ? qsTr("Select the standard version or one from the file system (previously downloaded):")
                                                                : qsTr("Select which version of the above flight stack you would like to install:")
                        }

                        MOXComboBox {
                            id: versionCombo
                            objectName: "firmwareUpgrade_versionCombo"
                            Layout.fillWidth: true
                            visible: advancedBox.checked
                            textRole: "text"
                            model: controller.singleFirmwareMode
                                   ? [ { text: qsTr("Standard Version"), firmwareType: FirmwareUpgradeController.StableFirmware },
                                       { text: qsTr("Custom firmware file..."), firmwareType: FirmwareUpgradeController.CustomFirmware } ]
                                   : [ { text: qsTr("Standard Version (stable)"), firmwareType: FirmwareUpgradeController.StableFirmware },
                                       { text: qsTr("Beta Testing (beta)"), firmwareType: FirmwareUpgradeController.BetaFirmware },
                                       { text: qsTr("Developer Build (master)"), firmwareType: FirmwareUpgradeController.DeveloperFirmware },
                                       { text: qsTr("Custom firmware file..."), firmwareType: FirmwareUpgradeController.CustomFirmware } ]
                            onActivated: (index) => {
                                const type = model[index].firmwareType
                                firmwareDialog._selectedBuildType = type
                                controller.selectedFirmwareBuildType = type
                                if (type === FirmwareUpgradeController.BetaFirmware) {
                                    firmwareDialog._warningText = qsTr("WARNING: BETA FIRMWARE. ")
                                            + qsTr("This firmware version is ONLY intended for beta testers. ")
                                            + qsTr("Although it has received FLIGHT TESTING, it represents actively changed code. ")
                                            + qsTr("Do NOT use for normal operation.")
                                } else if (type === FirmwareUpgradeController.DeveloperFirmware) {
                                    firmwareDialog._warningText = qsTr("WARNING: CONTINUOUS BUILD FIRMWARE. ")
                                            + qsTr("This firmware has NOT BEEN FLIGHT TESTED. ")
                                            + qsTr("It is only intended for DEVELOPERS. ")
                                            + qsTr("Run bench tests without props first. ")
                                            + qsTr("Do NOT fly this without additional safety precautions. ")
                                            + qsTr("Follow the forums actively when using it.")
                                } else {
                                    firmwareDialog._warningText = ""
                                }
                                if (type === FirmwareUpgradeController.CustomFirmware) {
                                    fileDialog.openForLoad()
                                }
                            }
                        }

                        MOXLabel {
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            visible: firmwareDialog._warningText !== ""
                            color: page._warningColor
                            text: firmwareDialog._warningText
                        }

                    }

                    MOXFileDialog {
                        id: fileDialog
                        title: qsTr("Select Firmware File")
                        nameFilters: [qsTr("Firmware Files (*.px4 *.apj *.bin *.ihx)"), qsTr("All Files (*)")]
                        folder: Aerivon.settingsManager ? Aerivon.settingsManager.appSettings.logSavePath : ""
                        onAcceptedForLoad: (file) => {
                            controller.flashFirmwareUrl(file)
                            close()
                            firmwareDialog.close()
                        }
                    }
                }
            }
        }
    }
}
