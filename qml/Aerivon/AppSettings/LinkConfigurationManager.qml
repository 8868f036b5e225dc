import QtQuick
import QtQuick.Dialogs
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The list of saved links: connect, disconnect, edit, delete, add, and restore the most recent
// successful connection.
MOXGroupBox {
    id: control

    objectName: "linkConfigurationManager"
    heading: qsTr("Links")

    property var linkManager: Aerivon.linkManager

    // Opens the editor on `editingConfig`; `storedConfig` is the configuration it replaces on
    // Save, or null for a new link.
    function openEditor(editingConfig, storedConfig) {
        if (!editingConfig) {
            return null
        }
        return editorFactory.open({ editingConfig: editingConfig, storedConfig: storedConfig, linkManager: linkManager })
    }

    function editLink(config) {
        return openEditor(linkManager.startConfigurationEditing(config), config)
    }

    function addLink() {
        let config = null
        if (ScreenTools.isSerialAvailable) {
            config = linkManager.createConfiguration(LinkConfiguration.TypeSerial, "")
        }
        if (!config) {
            config = linkManager.createConfiguration(LinkConfiguration.TypeUdp, "")
        }
        return openEditor(config, null)
    }

    function restoreRecent() {
        return openEditor(linkManager.createRecentConnectionDraft(), null)
    }

    function confirmDelete(config) {
        Aerivon.showMessageDialog(control, qsTr("Delete Link"), qsTr("Are you sure you want to delete '%1'?").arg(config.name),
                                  Dialog.Ok | Dialog.Cancel, function() { control.linkManager.removeConfiguration(config) })
    }

    function toggleConnection(config) {
        if (config.linkActive) {
            linkManager.disconnectLinkConfiguration(config)
        } else {
            linkManager.createConnectedLink(config)
        }
    }

    RowLayout {
        objectName: "recentConnectionRow"
        Layout.fillWidth: true
        visible: control.linkManager && control.linkManager.recentConnectionDescription !== ""
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            MOXLabel { text: qsTr("Recent successful connection") }
            MOXLabel {
                Layout.fillWidth: true
                elide: Text.ElideRight
                font.pointSize: ScreenTools.smallFontPointSize
                text: control.linkManager ? control.linkManager.recentConnectionDescription : ""
            }
        }
        MOXButton {
            objectName: "restoreRecentConnection"
            text: qsTr("Use settings")
            onClicked: control.restoreRecent()
        }
    }

    Repeater {
        model: control.linkManager ? control.linkManager.linkConfigurations : null

        RowLayout {
            id: linkRow
            objectName: "linkRow_" + (object ? object.name : "")
            Layout.fillWidth: true
            visible: object && !object.dynamic
            spacing: ScreenTools.defaultFontPixelWidth

            readonly property var config: object

            MOXLabel { Layout.fillWidth: true; text: linkRow.config ? linkRow.config.name : "" }
            MOXColoredImage {
                id: editIcon
                objectName: "linkEdit_" + (linkRow.config ? linkRow.config.name : "")
                Layout.preferredHeight: ScreenTools.minTouchPixels * 0.75
                Layout.preferredWidth: height
                height: ScreenTools.minTouchPixels * 0.75
                source: "/res/pencil.svg"
                color: Aerivon.globalPalette.textPrimary
                enabled: linkRow.config && !linkRow.config.link
                opacity: enabled ? 1 : 0.4
                MouseArea { anchors.fill: parent; enabled: editIcon.enabled; onClicked: control.editLink(linkRow.config) }
            }
            MOXColoredImage {
                objectName: "linkDelete_" + (linkRow.config ? linkRow.config.name : "")
                Layout.preferredHeight: ScreenTools.minTouchPixels * 0.75
                Layout.preferredWidth: height
                height: ScreenTools.minTouchPixels * 0.75
                source: "/res/TrashDelete.svg"
                color: Aerivon.globalPalette.textPrimary
                MouseArea { anchors.fill: parent; onClicked: control.confirmDelete(linkRow.config) }
            }
            MOXButton {
                objectName: "linkConnect_" + (linkRow.config ? linkRow.config.name : "")
                text: linkRow.config && linkRow.config.linkActive ? qsTr("Disconnect") : qsTr("Connect")
                onClicked: control.toggleConnection(linkRow.config)
            }
        }
    }

    LabelledButton {
        objectName: "addNewLink"
        Layout.fillWidth: true
        label: qsTr("Add New Link")
        buttonText: qsTr("Add")
        onClicked: control.addLink()
    }

    MOXPopupDialogFactory {
        id: editorFactory
        dialogComponent: LinkEditorDialog {}
    }
}
