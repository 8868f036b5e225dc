import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Aerivon
import Aerivon.Controls
import MOX

// A tab list of PX4 tuning pages with one loader: the page of the tab left is destroyed before the
// page of the tab chosen is made, so the new page's tuning telemetry mode is the one that stays
// (a tuning page switches the telemetry off when it goes).
ColumnLayout {
    id: root

    /// [{ buttonText, tuningPage }]: tuningPage is the QML file of the tab's page (a controller tab,
    /// or a kind's page of all tabs, shown inside).
    property var model: []
    property real availableWidth: width
    property real availableHeight: height
    property int currentIndex: 0

    FactPanelController { id: controller }

    MOXTabBar {
        id: tabs
        Layout.fillWidth: true
        currentIndex: root.currentIndex
        onCurrentIndexChanged: root.currentIndex = currentIndex
        Repeater {
            model: root.model
            MOXTabButton {
                objectName: "pidTuning_tab_" + modelData.buttonText.replace(/ /g, "")
                text: modelData.buttonText
            }
        }
    }

    Loader {
        id: loader
        objectName: "pidTuning_loader"
        Layout.fillWidth: true
        readonly property real availableWidth: root.availableWidth
        readonly property real availableHeight: Math.max(0, root.availableHeight - tabs.height - root.spacing)
        readonly property var _entry: root.currentIndex >= 0 && root.currentIndex < root.model.length ? root.model[root.currentIndex] : null
        readonly property string _page: _entry ? _entry.tuningPage : ""

        function _showPage() {
            // Destroy the old page first, then make the new one.
            source = ""
            if (_page !== "") {
                setSource(_page, { availableWidth: availableWidth, availableHeight: availableHeight })
            }
        }
        on_PageChanged: _showPage()
        Component.onCompleted: _showPage()
        // The page follows the space it is given (a window made smaller, say).
        onLoaded: {
            item.availableWidth = Qt.binding(function() { return loader.availableWidth })
            item.availableHeight = Qt.binding(function() { return loader.availableHeight })
        }
    }
}
