import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// "Import device configuration": pasted text, a JSON or CSV file, or a photo of a QR code become
// a preview; Apply hands the previewed values to the connection form through `applied`. The
// dialog holds the id of its latest request, so closing it cancels only that request.
MOXPopupDialog {
    id: dialog
    objectName: "drovi_mqttImportDialog"

    // The connection's bridge controller (it holds the import) and whether it is running.
    required property var connectionImport
    property bool connectionActive: false

    // Emitted with the taken values ("options", "username", "password").
    signal applied(var values)

    property string _requestId: connectionImport ? connectionImport.importRequestId() : ""
    readonly property bool _busy: !!connectionImport && connectionImport.importBusy
    readonly property var _preview: connectionImport ? connectionImport.importPreview : ({})
    readonly property string _token: _preview && _preview.token ? _preview.token : ""
    readonly property var _options: _preview && _preview.options ? _preview.options : ({})
    readonly property var _image: _preview && _preview.image ? _preview.image : null
    readonly property bool _hasLocalSettings: !!_preview && !!_preview.localSettings && Object.keys(_preview.localSettings).length > 0

    title: qsTr("Import device configuration")
    buttons: Dialog.Close

    onConnectionActiveChanged: if (connectionActive) dialog.close()
    onClosed: if (connectionImport) connectionImport.cancelImportRequest(_requestId)

    // A chosen path as a local file URL; every path segment escaped, so '#' or '?' in a file
    // name cannot become a fragment or query.
    function _fileUrl(path) {
        const text = String(path)
        if (text.startsWith("file:")) {
            return text
        }
        return "file://" + text.split("/").map(encodeURIComponent).join("/")
    }

    function _remember() {
        _requestId = connectionImport.importRequestId()
    }

    function _apply() {
        const values = connectionImport.takeImport(_token)
        if (values.options !== undefined) {
            dialog.applied(values)
            dialog.close()
        }
    }

    ColumnLayout {
        width: Math.min(dialog.maxContentAvailableWidth, ScreenTools.defaultFontPixelWidth * 70)
        spacing: ScreenTools.defaultFontPixelHeight / 2

        MOXLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("Paste one JSON object or one CSV record (server, port, receive topic, send topic), or load it from a file or a QR-code image. Nothing is applied until you press Apply.")
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 6
            TextArea {
                id: textArea
                objectName: "drovi_mqttImportText"
                wrapMode: TextEdit.WrapAnywhere
                placeholderText: qsTr("Device configuration")
                onTextChanged: {
                    dialog.connectionImport.cancelImport()
                    dialog._remember()
                }
            }
        }

        RowLayout {
            spacing: ScreenTools.defaultFontPixelWidth
            MOXButton {
                objectName: "drovi_mqttImportLoadFile"
                text: qsTr("Load file")
                enabled: !dialog._busy
                onClicked: configurationFileDialog.openForLoad()
            }
            MOXButton {
                objectName: "drovi_mqttImportReadImage"
                text: qsTr("Read QR-code image")
                enabled: !dialog._busy
                onClicked: imageFileDialog.openForLoad()
            }
            MOXButton {
                objectName: "drovi_mqttImportPreview"
                text: qsTr("Preview configuration")
                enabled: !dialog._busy
                onClicked: {
                    dialog.connectionImport.prepareImportText(textArea.text)
                    dialog._remember()
                }
            }
        }

        MOXLabel {
            objectName: "drovi_mqttImportBusy"
            visible: dialog._busy
            text: qsTr("Reading the QR-code image…")
        }
        MOXLabel {
            objectName: "drovi_mqttImportError"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            visible: text !== ""
            text: dialog.connectionImport ? dialog.connectionImport.importError : ""
            color: Aerivon.globalPalette.warningText
        }

        GridLayout {
            objectName: "drovi_mqttImportPreviewGrid"
            Layout.fillWidth: true
            visible: dialog._token !== ""
            columns: 2
            columnSpacing: ScreenTools.defaultFontPixelWidth
            rowSpacing: 0

            MOXLabel { text: qsTr("Source") }
            MOXLabel { Layout.fillWidth: true; elide: Text.ElideMiddle; text: dialog._preview.source || "" }
            MOXLabel { text: qsTr("Format") }
            MOXLabel { text: dialog._preview.format || "" }
            MOXLabel { text: qsTr("Server") }
            MOXLabel { Layout.fillWidth: true; elide: Text.ElideRight; text: (dialog._options.host || "") + ":" + (dialog._options.port || "") }
            MOXLabel { text: qsTr("Aircraft → MOX topic") }
            MOXLabel { Layout.fillWidth: true; elide: Text.ElideRight; text: dialog._options.subscribeTopic || "" }
            MOXLabel { text: qsTr("MOX → Aircraft topic") }
            MOXLabel { Layout.fillWidth: true; elide: Text.ElideRight; text: dialog._options.publishTopic || "" }
            MOXLabel { text: qsTr("TLS") }
            MOXLabel { text: dialog._options.tls ? qsTr("On") : qsTr("Off") }
            MOXLabel { text: qsTr("Client ID") }
            MOXLabel { Layout.fillWidth: true; elide: Text.ElideRight; text: dialog._options.clientId ? dialog._options.clientId : qsTr("Automatic") }
            MOXLabel { text: qsTr("Additional CA") }
            MOXLabel { Layout.fillWidth: true; elide: Text.ElideMiddle; text: dialog._options.caFile ? dialog._options.caFile : qsTr("System certificates") }
            MOXLabel { visible: dialog._image !== null; text: qsTr("Image") }
            MOXLabel {
                visible: dialog._image !== null
                text: dialog._image ? qsTr("%1 × %2 %3").arg(dialog._image.width).arg(dialog._image.height).arg(String(dialog._image.format).toUpperCase()) : ""
            }
            MOXLabel { text: qsTr("User name") }
            MOXLabel { text: dialog._preview.hasUsername ? qsTr("Provided") : qsTr("Not provided") }
            MOXLabel { text: qsTr("Password") }
            MOXLabel { text: dialog._preview.hasPassword ? qsTr("Provided") : qsTr("Not provided") }
        }
        MOXLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            visible: dialog._token !== "" && !!dialog._preview.defaultTls
            text: qsTr("The configuration does not set TLS: the connection will use TLS with server verification.")
        }
        MOXLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            visible: dialog._token !== "" && dialog._hasLocalSettings
            text: qsTr("The configuration names local UDP settings of an older set-up. They are not used: the connection makes its own local link.")
        }

        MOXButton {
            objectName: "drovi_mqttImportApply"
            text: qsTr("Apply")
            enabled: dialog._token !== "" && !dialog.connectionActive && !dialog._busy
            onClicked: dialog._apply()
        }
    }

    MOXFileDialog {
        id: configurationFileDialog
        title: qsTr("Load file")
        nameFilters: [qsTr("Device configuration (*.json *.csv *.txt)")]
        onAcceptedForLoad: (file) => {
            dialog.connectionImport.prepareImportFile(dialog._fileUrl(file))
            dialog._remember()
        }
    }
    MOXFileDialog {
        id: imageFileDialog
        title: qsTr("Read QR-code image")
        nameFilters: [qsTr("QR-code images (*.png *.jpg *.jpeg *.bmp)")]
        onAcceptedForLoad: (file) => {
            dialog.connectionImport.prepareImportImage(dialog._fileUrl(file))
            dialog._remember()
        }
    }
}
