import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// "Map overview": fit the map to every aircraft or to the complete route. A choice closes the
// dialog only when the fit happened.
MOXPopupDialog {
    id: root
    objectName: "drovi_mapOverviewDialog"

    property var navigation: null

    title: qsTr("Map overview")
    buttons: Dialog.Close

    // Aircraft positions change all the time; the count is refreshed while the dialog shows.
    property int _aircraftCount: 0
    function _refresh() {
        _aircraftCount = navigation ? navigation.fitFunctions.vehicleCoordinates().length : 0
    }
    onAboutToShow: _refresh()
    Timer {
        interval: 1000
        repeat: true
        running: root.visible
        onTriggered: root._refresh()
    }

    ColumnLayout {
        spacing: ScreenTools.defaultFontPixelHeight / 2

        MOXButton {
            objectName: "drovi_fitAllAircraft"
            Layout.fillWidth: true
            text: qsTr("All aircraft (%1)").arg(root._aircraftCount)
            enabled: root._aircraftCount > 0
            onClicked: if (root.navigation && root.navigation.fitAllAircraft()) root.close()
        }
        MOXButton {
            objectName: "drovi_fitCompleteRoute"
            Layout.fillWidth: true
            text: qsTr("Complete route")
            enabled: root.navigation !== null && root.navigation.routeStart.isValid
            onClicked: if (root.navigation && root.navigation.fitCompleteRoute()) root.close()
        }
        MOXLabel {
            objectName: "drovi_mapOverviewNote"
            Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 40
            wrapMode: Text.WordWrap
            readonly property bool _geoMap: root.navigation !== null && root.navigation.map !== null
                                            && root.navigation.map.geoMap !== undefined && root.navigation.map.geoMap !== null
            text: _geoMap ? qsTr("Overview uses a top-down map. Following pauses for 10 seconds.")
                          : qsTr("Following pauses for 10 seconds.")
        }
    }
}
