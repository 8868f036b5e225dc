import QtQuick
import MOX

// The editor of one mission item, loaded from the file the item names (editorQml), so that
// every kind of item, patterns included, brings its own editor. Loading is synchronous: an
// editor is never destroyed while still loading. No item: nothing loaded.
Loader {
    id: root

    property var missionItem: null
    property real availableWidth: width

    asynchronous: false
    // An unloaded editor takes no room in a layout.
    visible: item !== null

    function _reload() {
        if (missionItem && missionItem.editorQml) {
            setSource(missionItem.editorQml, { missionItem: missionItem })
        } else {
            source = ""
        }
    }

    onMissionItemChanged: _reload()
    Component.onCompleted: _reload()
}
