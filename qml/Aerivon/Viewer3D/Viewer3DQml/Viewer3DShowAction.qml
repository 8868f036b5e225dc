import QtQuick

import MOX

// The fly view's tool-strip button between the map and the 3D view; shown while the 3D viewer is
// enabled in its settings.
ToolStripAction {
    objectName: "flyToolStrip_viewer3DButton"

    readonly property bool _is3DViewOpen: MOXViewer3DManager.displayMode === MOXViewer3DManager.View3D
    readonly property var _viewer3DSettings: Aerivon.settingsManager ? Aerivon.settingsManager.viewer3DSettings : null
    readonly property bool _viewer3DEnabled: _viewer3DSettings ? _viewer3DSettings.enabled.rawValue === true : false

    iconSource: _is3DViewOpen ? "/qmlimages/PaperPlane.svg" : "/qml/Aerivon/Viewer3D/City3DMapIcon.svg"
    text: _is3DViewOpen ? qsTr("Fly") : qsTr("3D View")
    visible: _viewer3DEnabled

    onTriggered: MOXViewer3DManager.setDisplayMode(_is3DViewOpen ? MOXViewer3DManager.Map : MOXViewer3DManager.View3D)
}
