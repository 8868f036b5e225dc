import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// The full-window offline tile-set editor. For a new set (`addNewSet()`) the area the live map
// shows becomes the set's area: the user pans and zooms, chooses the map type and the zoom range,
// and starts the download. For an existing set (`showInfo()`) the map shows the set's rectangle
// and a panel shows its figures, renames it, resumes or cancels its download and deletes it.
// Closing (Ok, Cancel, Close, Download, Delete) destroys the editor.
Item {
    id: editor

    objectName: "offlineMapEditor"

    /// The set shown; null while adding a new set.
    property var tileSet: null
    property var mapEngineManager: Aerivon.mapEngineManager
    /// The map type the estimate, the download and the map use ("<provider> <type>").
    property string mapType: _defaultMapType()
    /// True while the map's view is the area of a new set (the estimate follows it).
    property bool isMapInteractive: false
    property bool _showPreview: true
    /// The zoom range of a new set (the add-set panel's sliders).
    property int minZoom: 1
    property int maxZoom: 1

    readonly property int mapMinZoom: 1
    readonly property int mapMaxZoom: 20
    readonly property var _flightMapSettings: Aerivon.settingsManager.flightMapSettings
    readonly property var _offlineMapsSettings: Aerivon.settingsManager.offlineMapsSettings
    readonly property bool tooManyTiles: mapEngineManager !== null && mapEngineManager.tileCount > Number(_offlineMapsSettings.maxTilesForDownload.rawValue)
    readonly property bool isSatelliteMap: mapType.indexOf("Satellite") > -1 || mapType.indexOf("Hybrid") > -1
    readonly property color mapTextColor: isSatelliteMap ? "white" : "black"
    readonly property bool _isDefaultSet: tileSet !== null && tileSet.defaultSet
    readonly property alias map: editorMap
    readonly property alias addSetPanel: addSetLoader.item

    signal closed()

    function _defaultMapType() {
        return _flightMapSettings.mapProvider.rawValue + " " + _flightMapSettings.mapType.rawValue
    }

    /// Closes and destroys the editor.
    function close() {
        closed()
        editor.destroy()
    }

    // The map shows the active type whose name is the editor's map type.
    function applyMapType() {
        const type = editorMap.mapTypeByName(mapType)
        if (type) {
            editorMap.activeMapType = type
        }
        handleChanges()
    }

    // The estimate of the view from its top-left to its bottom-right pixel (new sets only).
    function handleChanges() {
        if (!isMapInteractive || !mapEngineManager || editorMap.width <= 0 || editorMap.height <= 0) {
            return
        }
        const topLeft = editorMap.toCoordinate(Qt.point(0, 0), false)
        const bottomRight = editorMap.toCoordinate(Qt.point(Math.round(editorMap.width) - 1, Math.round(editorMap.height) - 1), false)
        if (!topLeft.isValid || !bottomRight.isValid) {
            return
        }
        mapEngineManager.updateForCurrentView(topLeft.longitude, topLeft.latitude, bottomRight.longitude, bottomRight.latitude,
                                              minZoom, maxZoom, mapType)
    }

    function _resetView() {
        editorMap.center = Aerivon.flightMapPosition
        editorMap.zoomLevel = Aerivon.flightMapZoom
    }

    /// Opens the editor for a new set over the current map view.
    function addNewSet() {
        isMapInteractive = true
        mapType = _defaultMapType()
        _resetView()
        addSetLoader.active = true
        handleChanges()
    }

    /// Opens the editor on `tileSet`: its rectangle on the map and its figures in the info panel.
    function showInfo() {
        isMapInteractive = false
        addSetLoader.active = false
        if (tileSet && !tileSet.defaultSet) {
            mapType = tileSet.mapTypeStr
            editorMap.center = midPoint(tileSet.topleftLat, tileSet.bottomRightLat, tileSet.topleftLon, tileSet.bottomRightLon)
            setBounds.topLeft = QtPositioning.coordinate(tileSet.topleftLat, tileSet.topleftLon)
            setBounds.bottomRight = QtPositioning.coordinate(tileSet.bottomRightLat, tileSet.bottomRightLon)
            setBounds.visible = true
            editorMap.fitViewportToVisibleMapItems()
        }
        infoPanel.visible = true
    }

    /// The great-circle midpoint of two corners, in degrees.
    function midPoint(lat1, lat2, lon1, lon2) {
        const toRad = Math.PI / 180
        const dLon = (lon2 - lon1) * toRad
        const phi1 = lat1 * toRad
        const phi2 = lat2 * toRad
        const bx = Math.cos(phi2) * Math.cos(dLon)
        const by = Math.cos(phi2) * Math.sin(dLon)
        const lat = Math.atan2(Math.sin(phi1) + Math.sin(phi2), Math.sqrt((Math.cos(phi1) + bx) * (Math.cos(phi1) + bx) + by * by))
        const lon = lon1 * toRad + Math.atan2(by, Math.cos(phi1) + bx)
        return QtPositioning.coordinate(lat / toRad, lon / toRad)
    }

    /// Asks before deleting the set. Deleting the default set removes the tiles cached while
    /// browsing; the offline sets keep theirs.
    function confirmDelete() {
        const text = _isDefaultSet
                ? qsTr("This will delete the map tiles cached while browsing. The tile sets you have created yourself are kept.\n\nIs this really what you want?")
                : qsTr("Delete %1 and all its tiles.\n\nIs this really what you want?").arg(tileSet.name)
        Aerivon.showMessageDialog(editor, qsTr("Confirm Delete"), text, Dialog.Yes | Dialog.No, function() {
            editor.mapEngineManager.deleteTileSet(editor.tileSet)
            Qt.callLater(editor.close)
        })
    }

    onMapTypeChanged: applyMapType()
    onMinZoomChanged: handleChanges()
    onMaxZoomChanged: handleChanges()

    Component.onCompleted: {
        // A reload replaces the listed set objects, so the list is not reloaded under a set
        // that is being shown.
        if (mapEngineManager && !tileSet) {
            mapEngineManager.loadTileSets()
        }
        _resetView()
        applyMapType()
    }

    Connections {
        target: editor.mapEngineManager
        ignoreUnknownSignals: true
        function onErrorMessageChanged() {
            Aerivon.showMessageDialog(editor, qsTr("Error Message"), editor.mapEngineManager.errorMessage, Dialog.Close)
        }
        function onFetchElevationChanged() { editor.handleChanges() }
    }

    FlightMap {
        id: editorMap
        objectName: "offlineMapEditor_map"
        anchors.fill: parent
        mapName: "OfflineMap"
        followMapSettings: false
        planView: true
        allowGCSLocationCenter: true
        allowVehicleLocationCenter: false
        minimumZoomLevel: editor.mapMinZoom
        maximumZoomLevel: editor.mapMaxZoom

        onCenterChanged: editor.handleChanges()
        onZoomLevelChanged: editor.handleChanges()
        onWidthChanged: editor.handleChanges()
        onHeightChanged: editor.handleChanges()

        // The set's area.
        MapRectangle {
            id: setBounds
            objectName: "offlineMapEditor_bounds"
            visible: false
            color: Qt.rgba(1, 0, 0, 0.05)
            border.color: "red"
            border.width: 2
        }
    }

    MapScale {
        objectName: "offlineMapEditor_scale"
        mapControl: editorMap
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: ScreenTools.defaultFontPixelWidth
    }

    CenterMapDropButton {
        objectName: "offlineMapEditor_centerMap"
        visible: editor.isMapInteractive
        map: editorMap
        showMission: false
        showAllItems: false
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: ScreenTools.defaultFontPixelWidth
    }

    // ---- An existing set -----------------------------------------------------------------------

    Rectangle {
        id: infoPanel
        objectName: "offlineMapEditor_infoPanel"

        readonly property bool _showResume: !editor._isDefaultSet && editor.tileSet !== null && !editor.tileSet.complete && !editor.tileSet.downloading
        readonly property bool _showCancel: !editor._isDefaultSet && editor.tileSet !== null && !editor.tileSet.complete && editor.tileSet.downloading
        readonly property real _buttonWidth: ScreenTools.defaultFontPixelWidth * ((_showResume || _showCancel) ? 6 : 10)

        visible: false
        anchors.right: parent.right
        anchors.rightMargin: ScreenTools.defaultFontPixelWidth
        anchors.verticalCenter: parent.verticalCenter
        width: infoColumn.implicitWidth + ScreenTools.defaultFontPixelWidth * 2
        height: infoColumn.implicitHeight + ScreenTools.defaultFontPixelHeight
        radius: ScreenTools.defaultBorderRadius
        color: Qt.rgba(Aerivon.globalPalette.window.r, Aerivon.globalPalette.window.g, Aerivon.globalPalette.window.b, 0.85)

        // The map under the panel does not take its clicks.
        MouseArea { anchors.fill: parent; preventStealing: true; onWheel: (wheel) => wheel.accepted = true }

        ColumnLayout {
            id: infoColumn
            anchors.centerIn: parent
            spacing: ScreenTools.defaultFontPixelHeight / 2

            // The default set: the tiles cached while browsing.
            MOXLabel {
                visible: editor._isDefaultSet
                text: editor.tileSet ? editor.tileSet.name : ""
                font.pointSize: ScreenTools.largeFontPointSize
            }
            MOXLabel {
                visible: editor._isDefaultSet
                text: qsTr("System Wide Tile Cache")
            }

            MOXTextField {
                id: nameField
                objectName: "offlineMapEditor_nameField"
                visible: !editor._isDefaultSet
                Layout.fillWidth: true
                Layout.minimumWidth: ScreenTools.defaultFontPixelWidth * 24
                text: editor.tileSet ? editor.tileSet.name : ""
                onTextChanged: renameError.visible = false
            }
            MOXLabel {
                visible: !editor._isDefaultSet
                text: editor.tileSet ? "(" + editor.tileSet.mapTypeStr + ")" : ""
            }
            // Sets are told apart by their names: another set's name is not taken.
            MOXLabel {
                id: renameError
                objectName: "offlineMapEditor_renameDuplicate"
                visible: false
                text: qsTr("Tile set with this name already exists")
                color: Aerivon.globalPalette.errorText
            }

            GridLayout {
                id: figures
                columns: 2
                columnSpacing: ScreenTools.defaultFontPixelWidth
                rowSpacing: 0

                readonly property var _set: editor.tileSet
                readonly property bool _own: _set !== null && !editor._isDefaultSet
                readonly property bool _showZoom: _own && _set.mapTypeStr !== Aerivon.elevationProviderName
                readonly property bool _showUnique: _own && _set.uniqueTileCount > 0
                readonly property bool _showDownloaded: _own && !_set.complete
                readonly property bool _showErrors: _showDownloaded && _set.errorCount > 0

                MOXLabel { visible: editor._isDefaultSet; text: qsTr("Size:") }
                MOXLabel { visible: editor._isDefaultSet; objectName: "offlineMapEditor_defaultSize"; text: figures._set ? figures._set.savedTileSizeStr : "" }
                MOXLabel { visible: editor._isDefaultSet; text: qsTr("Tile Count:") }
                MOXLabel { visible: editor._isDefaultSet; objectName: "offlineMapEditor_defaultCount"; text: figures._set ? figures._set.savedTileCountStr : "" }

                MOXLabel { visible: figures._showZoom; text: qsTr("Zoom Levels:") }
                MOXLabel { visible: figures._showZoom; objectName: "offlineMapEditor_zoomLevels"; text: figures._set ? figures._set.minZoom + " - " + figures._set.maxZoom : "" }

                MOXLabel { visible: figures._own; text: qsTr("Total:") }
                MOXLabel {
                    visible: figures._own
                    objectName: "offlineMapEditor_total"
                    text: figures._set ? figures._set.totalTileCountStr + " (" + figures._set.totalTilesSizeStr + ")" : ""
                }

                MOXLabel { visible: figures._showUnique; text: qsTr("Unique:") }
                MOXLabel {
                    visible: figures._showUnique
                    text: figures._set ? figures._set.uniqueTileCountStr + " (" + figures._set.uniqueTileSizeStr + ")" : ""
                }

                MOXLabel { visible: figures._showDownloaded; text: qsTr("Downloaded:") }
                MOXLabel {
                    visible: figures._showDownloaded
                    objectName: "offlineMapEditor_downloaded"
                    text: figures._set ? figures._set.savedTileCountStr + " (" + figures._set.savedTileSizeStr + ")" : ""
                }

                MOXLabel { visible: figures._showErrors; text: qsTr("Error Count:") }
                MOXLabel { visible: figures._showErrors; objectName: "offlineMapEditor_errorCount"; text: figures._set ? figures._set.errorCountStr : "" }
            }

            RowLayout {
                spacing: ScreenTools.defaultFontPixelWidth

                MOXButton {
                    objectName: "offlineMapEditor_resume"
                    Layout.preferredWidth: Math.max(infoPanel._buttonWidth, implicitWidth)
                    visible: infoPanel._showResume
                    text: qsTr("Resume Download")
                    wrapMode: Text.WordWrap
                    onClicked: editor.tileSet.resumeDownloadTask()
                }
                MOXButton {
                    objectName: "offlineMapEditor_cancelDownload"
                    Layout.preferredWidth: Math.max(infoPanel._buttonWidth, implicitWidth)
                    visible: infoPanel._showCancel
                    text: qsTr("Cancel Download")
                    wrapMode: Text.WordWrap
                    onClicked: editor.tileSet.cancelDownloadTask()
                }
                MOXButton {
                    objectName: "offlineMapEditor_delete"
                    Layout.preferredWidth: Math.max(infoPanel._buttonWidth, implicitWidth)
                    text: qsTr("Delete")
                    enabled: editor.tileSet !== null && editor.tileSet.savedTileSize > 0
                    onClicked: editor.confirmDelete()
                }
                MOXButton {
                    objectName: "offlineMapEditor_ok"
                    Layout.preferredWidth: Math.max(infoPanel._buttonWidth, implicitWidth)
                    visible: !editor._isDefaultSet
                    text: qsTr("Ok")
                    enabled: nameField.text.trim() !== ""
                    onClicked: {
                        const newName = nameField.text.trim()
                        if (editor.tileSet && newName !== "" && newName !== editor.tileSet.name) {
                            if (editor.mapEngineManager.findName(newName)) {
                                renameError.visible = true
                                return
                            }
                            editor.mapEngineManager.renameTileSet(editor.tileSet, newName)
                        }
                        editor.close()
                    }
                }
                MOXButton {
                    objectName: "offlineMapEditor_close"
                    Layout.preferredWidth: Math.max(infoPanel._buttonWidth, implicitWidth)
                    text: editor._isDefaultSet ? qsTr("Close") : qsTr("Cancel")
                    onClicked: editor.close()
                }
            }
        }
    }

    // ---- A new set -----------------------------------------------------------------------------

    Loader {
        id: addSetLoader
        anchors.fill: parent
        active: false
        sourceComponent: addSetComponent
    }

    Component {
        id: addSetComponent

        Item {
            id: addSet

            readonly property alias nameField: setName
            readonly property alias downloadButton: downloadButton
            readonly property alias duplicateMessage: nameError
            readonly property alias minZoomSlider: minZoomSlider
            readonly property alias maxZoomSlider: maxZoomSlider
            property bool _ready: false

            // Only the panels take input; the map around them stays interactive.
            anchors.fill: parent

            // The zoom previews: the map's centre at the lowest and the highest zoom of the set.
            Column {
                objectName: "offlineMapEditor_previews"
                anchors.left: parent.left
                anchors.leftMargin: ScreenTools.defaultFontPixelWidth
                anchors.verticalCenter: parent.verticalCenter
                spacing: ScreenTools.defaultFontPixelHeight / 2
                visible: editor._showPreview

                Repeater {
                    model: [{ zoom: editor.minZoom, text: qsTr("Min Zoom: %1") }, { zoom: editor.maxZoom, text: qsTr("Max Zoom: %1") }]

                    Rectangle {
                        id: previewFrame
                        required property var modelData
                        required property int index
                        objectName: "offlineMapEditor_preview" + index
                        width: editor.width / 4
                        height: editor.height / 4
                        border.color: editor.mapTextColor
                        border.width: 1
                        color: "transparent"

                        FlightMap {
                            id: previewMap
                            objectName: "offlineMapEditor_previewMap"
                            anchors.fill: parent
                            anchors.margins: 1
                            mapName: "OfflineMapPreview" + previewFrame.index
                            followMapSettings: false
                            planView: true
                            allowGCSLocationCenter: false
                            allowVehicleLocationCenter: false
                            panEnabled: false
                            flickEnabled: false
                            zoomEnabled: false
                            pinchEnabled: false
                            center: editorMap.center
                            zoomLevel: previewFrame.modelData.zoom
                            activeMapType: mapTypeByName(editor.mapType)
                        }
                        MOXLabel {
                            anchors.left: parent.left
                            anchors.top: parent.top
                            anchors.margins: ScreenTools.defaultFontPixelWidth / 2
                            text: previewFrame.modelData.text.arg(previewFrame.modelData.zoom)
                            color: editor.mapTextColor
                        }
                        MapScale {
                            mapControl: previewMap
                            anchors.left: parent.left
                            anchors.bottom: parent.bottom
                            anchors.margins: ScreenTools.defaultFontPixelWidth / 2
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: editor._showPreview = false
                        }
                    }
                }
            }

            MOXButton {
                objectName: "offlineMapEditor_showPreviews"
                anchors.left: parent.left
                anchors.leftMargin: ScreenTools.defaultFontPixelWidth
                anchors.bottom: parent.bottom
                anchors.bottomMargin: ScreenTools.defaultFontPixelHeight * 3
                visible: !editor._showPreview
                text: qsTr("Show zoom previews")
                onClicked: editor._showPreview = true
            }

            Rectangle {
                objectName: "offlineMapEditor_addSetPanel"
                anchors.right: parent.right
                anchors.rightMargin: ScreenTools.defaultFontPixelWidth
                anchors.verticalCenter: parent.verticalCenter
                width: ScreenTools.defaultFontPixelWidth * (ScreenTools.isTinyScreen ? 24 : 28)
                height: Math.min(parent.height - ScreenTools.defaultFontPixelHeight * 2, addColumn.implicitHeight + ScreenTools.defaultFontPixelHeight)
                radius: ScreenTools.defaultBorderRadius
                color: Qt.rgba(Aerivon.globalPalette.window.r, Aerivon.globalPalette.window.g, Aerivon.globalPalette.window.b, 0.85)

                // The panel absorbs input: nothing reaches the map under it.
                MouseArea { anchors.fill: parent; preventStealing: true; onWheel: (wheel) => wheel.accepted = true }

                MOXFlickable {
                    id: addFlickable
                    anchors.fill: parent
                    anchors.margins: ScreenTools.defaultFontPixelWidth
                    // Scrolls up and down only: the fields take the panel's width (they ran past
                    // its right edge with the content as wide as they would have liked).
                    contentWidth: width
                    contentHeight: addColumn.implicitHeight
                    clip: true

                    ColumnLayout {
                        id: addColumn
                        width: addFlickable.width
                        spacing: ScreenTools.defaultFontPixelHeight / 2

                        MOXLabel {
                            Layout.alignment: Qt.AlignHCenter
                            text: qsTr("Add New Set")
                            font.pointSize: ScreenTools.mediumFontPointSize
                        }

                        MOXLabel { text: qsTr("Name:") }
                        MOXTextField {
                            id: setName
                            objectName: "offlineMapEditor_newName"
                            Layout.fillWidth: true
                            text: editor.mapEngineManager ? editor.mapEngineManager.getUniqueName() : ""
                            onTextChanged: nameError.visible = false
                        }

                        MOXLabel { text: qsTr("Map type:"); visible: !ScreenTools.isShortScreen }
                        MOXComboBox {
                            id: mapCombo
                            objectName: "offlineMapEditor_mapType"
                            Layout.fillWidth: true
                            model: editor.mapEngineManager ? editor.mapEngineManager.mapList : []
                            onActivated: (index) => editor.mapType = model[index]
                            Component.onCompleted: {
                                const index = model.indexOf(editor.mapType)
                                if (index < 0) {
                                    console.warn("Active map name not in combo", editor.mapType)
                                } else {
                                    currentIndex = index
                                }
                            }
                        }

                        MOXCheckBox {
                            objectName: "offlineMapEditor_fetchElevation"
                            text: qsTr("Fetch elevation data")
                            checked: editor.mapEngineManager ? editor.mapEngineManager.fetchElevation : false
                            onClicked: editor.mapEngineManager.fetchElevation = checked
                        }

                        MOXLabel { text: qsTr("Min/Max Zoom Levels") }
                        MOXSlider {
                            id: minZoomSlider
                            objectName: "offlineMapEditor_minZoom"
                            Layout.fillWidth: true
                            from: editor.mapMinZoom
                            to: editor.mapMaxZoom
                            stepSize: 1
                            snapMode: Slider.SnapAlways
                            displayValue: true
                            onValueChanged: {
                                if (!addSet._ready) {
                                    return
                                }
                                if (value > maxZoomSlider.value) {
                                    maxZoomSlider.value = value
                                }
                                editor.minZoom = value
                                editor._offlineMapsSettings.minZoomLevelDownload.rawValue = value
                            }
                        }
                        MOXSlider {
                            id: maxZoomSlider
                            objectName: "offlineMapEditor_maxZoom"
                            Layout.fillWidth: true
                            from: editor.mapMinZoom
                            to: editor.mapMaxZoom
                            stepSize: 1
                            snapMode: Slider.SnapAlways
                            displayValue: true
                            onValueChanged: {
                                if (!addSet._ready) {
                                    return
                                }
                                if (value < minZoomSlider.value) {
                                    minZoomSlider.value = value
                                }
                                editor.maxZoom = value
                                editor._offlineMapsSettings.maxZoomLevelDownload.rawValue = value
                            }
                        }

                        GridLayout {
                            columns: 2
                            columnSpacing: ScreenTools.defaultFontPixelWidth
                            rowSpacing: 0
                            MOXLabel { text: qsTr("Tile Count:") }
                            MOXLabel {
                                objectName: "offlineMapEditor_tileCount"
                                text: editor.mapEngineManager ? editor.mapEngineManager.tileCountStr : ""
                            }
                            MOXLabel { text: qsTr("Est Size:") }
                            MOXLabel {
                                objectName: "offlineMapEditor_tileSize"
                                text: editor.mapEngineManager ? editor.mapEngineManager.tileSizeStr : ""
                            }
                        }

                        MOXLabel {
                            objectName: "offlineMapEditor_tooManyTiles"
                            visible: editor.tooManyTiles
                            text: qsTr("Too many tiles")
                            color: Aerivon.globalPalette.errorText
                        }
                        MOXLabel {
                            id: nameError
                            objectName: "offlineMapEditor_duplicateName"
                            Layout.fillWidth: true
                            visible: false
                            wrapMode: Text.WordWrap
                            text: qsTr("Tile set with this name already exists")
                            color: Aerivon.globalPalette.errorText
                        }

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: ScreenTools.defaultFontPixelWidth
                            MOXButton {
                                id: downloadButton
                                objectName: "offlineMapEditor_download"
                                Layout.fillWidth: true
                                text: qsTr("Download")
                                enabled: !editor.tooManyTiles && setName.text.trim() !== ""
                                onClicked: {
                                    const name = setName.text.trim()
                                    if (editor.mapEngineManager.findName(name)) {
                                        nameError.visible = true
                                        return
                                    }
                                    editor.mapEngineManager.startDownload(name, editor.mapType)
                                    editor.close()
                                }
                            }
                            MOXButton {
                                objectName: "offlineMapEditor_cancel"
                                Layout.fillWidth: true
                                text: qsTr("Cancel")
                                onClicked: editor.close()
                            }
                        }
                    }
                }
            }

            Connections {
                target: editor.mapEngineManager
                ignoreUnknownSignals: true
                function onTileSetsChanged() { setName.text = editor.mapEngineManager.getUniqueName() }
            }

            // The sliders start at the stored zoom levels; only later moves are stored.
            Component.onCompleted: {
                const low = Number(editor._offlineMapsSettings.minZoomLevelDownload.rawValue)
                const high = Number(editor._offlineMapsSettings.maxZoomLevelDownload.rawValue)
                minZoomSlider.value = low
                maxZoomSlider.value = high
                editor.minZoom = minZoomSlider.value
                editor.maxZoom = maxZoomSlider.value
                _ready = true
                editor.handleChanges()
            }
        }
    }
}
