import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Offline tile sets: the list of sets with their status, adding and editing sets in the
// full-window tile-set editor, and import and export of sets.
MOXGroupBox {
    id: control

    objectName: "offlineMapSettings"
    heading: qsTr("Offline Maps")
    headingDescription: qsTr("Download map tiles for use when offline")

    property var mapEngineManager: Aerivon.mapEngineManager
    readonly property var _app: Aerivon.settingsManager.appSettings
    readonly property var _options: Aerivon.corePlugin ? Aerivon.corePlugin.options : null
    // The engine's ImportAction values: none, importing, exporting, done.
    readonly property int _actionImporting: 1
    readonly property int _actionExporting: 2
    readonly property bool _busy: mapEngineManager ? (mapEngineManager.importAction === _actionImporting
                                                      || mapEngineManager.importAction === _actionExporting) : false
    readonly property string _editorUrl: "qrc:/qml/Aerivon/AppSettings/OfflineMapEditor.qml"
    property var _editor: null

    Component.onCompleted: if (mapEngineManager) mapEngineManager.loadTileSets()

    Connections {
        target: control.mapEngineManager
        ignoreUnknownSignals: true
        function onErrorMessageChanged() {
            // An open editor shows the message itself.
            if (!control._editor) {
                Aerivon.showMessageDialog(control, qsTr("Error Message"), control.mapEngineManager.errorMessage, Dialog.Close)
            }
        }
    }

    // Opens the tile-set editor over the whole main window (a set to inspect, or none to add).
    function openEditor(tileSet) {
        const component = Qt.createComponent(_editorUrl)
        if (component.status !== Component.Ready) {
            console.warn("Offline map editor:", component.errorString())
            return null
        }
        const host = typeof mainWindow !== "undefined" && mainWindow && mainWindow.contentItem ? mainWindow.contentItem : control
        const editor = component.createObject(host, { tileSet: tileSet, z: 1000 })
        if (!editor) {
            return null
        }
        editor.anchors.fill = host
        _editor = editor
        editor.closed.connect(function() { control._editor = null })
        if (tileSet) {
            editor.showInfo()
        } else {
            editor.addNewSet()
        }
        return editor
    }

    MOXLabel {
        visible: !control.mapEngineManager
        text: qsTr("Offline tile sets are not available in this build.")
        font.pointSize: ScreenTools.smallFontPointSize
    }

    Repeater {
        model: control.mapEngineManager ? control.mapEngineManager.tileSets : null
        OfflineMapInfo {
            Layout.fillWidth: true
            tileSet: object
            enabled: object && !object.deleting
            onClicked: control.openEditor(object)
        }
    }

    LabelledButton {
        objectName: "offlineMaps_add"
        Layout.fillWidth: true
        label: qsTr("Add New Set")
        buttonText: qsTr("Add")
        enabled: control.mapEngineManager && !control._busy
        onClicked: control.openEditor(null)
    }
    LabelledButton {
        objectName: "offlineMaps_import"
        Layout.fillWidth: true
        visible: control._options !== null && control._options.showOfflineMapImport
        label: qsTr("Import Map Tiles")
        buttonText: qsTr("Import")
        enabled: control.mapEngineManager && !control._busy
        onClicked: {
            control.mapEngineManager.importAction = 0
            importDialogFactory.open()
        }
    }
    LabelledButton {
        objectName: "offlineMaps_export"
        Layout.fillWidth: true
        visible: control._options !== null && control._options.showOfflineMapExport
        label: qsTr("Export Map Tiles")
        buttonText: qsTr("Export")
        enabled: control.mapEngineManager && !control._busy
        onClicked: exportDialogFactory.open()
    }
    RowLayout {
        visible: control._busy
        MOXLabel {
            font.bold: true
            text: control.mapEngineManager && control.mapEngineManager.importAction === control._actionExporting ? qsTr("Exporting") : qsTr("Importing")
        }
        ProgressBar {
            Layout.fillWidth: true
            from: 0
            to: 100
            value: control.mapEngineManager ? control.mapEngineManager.actionProgress : 0
        }
    }

    MOXFileDialog {
        id: fileDialog
        folder: control._app.missionSavePath
        defaultSuffix: control._app.tilesetFileExtension
        nameFilters: [qsTr("Tile Sets (*.%1)").arg(control._app.tilesetFileExtension)]
        onAcceptedForSave: (file) => control.mapEngineManager.exportSets(file)
        onAcceptedForLoad: (file) => control.mapEngineManager.importSets(file)
    }

    MOXPopupDialogFactory { id: exportDialogFactory; dialogComponent: exportDialogComponent }
    MOXPopupDialogFactory { id: importDialogFactory; dialogComponent: importDialogComponent }

    Component {
        id: exportDialogComponent
        MOXPopupDialog {
            title: qsTr("Export Selected Tile Sets")
            buttons: Dialog.Ok | Dialog.Cancel
            onAccepted: {
                fileDialog.title = qsTr("Export Tiles")
                fileDialog.openForSave()
            }
            ColumnLayout {
                MOXLayoutRepeater {
                    model: control.mapEngineManager ? control.mapEngineManager.tileSets : null
                    MOXCheckBox {
                        text: object.name
                        checked: object.selected
                        onClicked: object.selected = checked
                    }
                }
            }
        }
    }

    Component {
        id: importDialogComponent
        MOXPopupDialog {
            title: qsTr("Import TileSets")
            buttons: Dialog.Ok | Dialog.Cancel
            onAccepted: {
                fileDialog.title = qsTr("Import Tiles")
                fileDialog.openForLoad()
            }
            ColumnLayout {
                MOXRadioButton {
                    text: qsTr("Append to existing sets")
                    checked: !control.mapEngineManager.importReplace
                    onClicked: control.mapEngineManager.importReplace = false
                }
                MOXRadioButton {
                    text: qsTr("Replace existing sets")
                    checked: control.mapEngineManager.importReplace
                    onClicked: control.mapEngineManager.importReplace = true
                }
            }
        }
    }
}
