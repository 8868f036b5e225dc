import QtQuick
import QtQuick.Layouts
import MOX

// A vertical dimension mark with its height: a bar, a tick, the height as a map label, a tick
// and a bar, in the map's text colour.
ColumnLayout {
    id: control

    property var map: null
    property string heightText: "30 ft"

    spacing: 0

    MOXMapPalette { id: mapPalette; lightColors: !!control.map && control.map.isSatelliteMap === true }

    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: ScreenTools.defaultFontPixelWidth
        Layout.preferredHeight: 2
        color: mapPalette.text
    }
    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 2
        Layout.preferredHeight: ScreenTools.defaultFontPixelWidth * 3
        color: mapPalette.text
    }
    MOXMapLabel {
        Layout.alignment: Qt.AlignHCenter
        objectName: "heightIndicatorText"
        map: control.map
        text: control.heightText
    }
    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 2
        Layout.preferredHeight: ScreenTools.defaultFontPixelWidth * 3
        color: mapPalette.text
    }
    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: ScreenTools.defaultFontPixelWidth
        Layout.preferredHeight: 2
        color: mapPalette.text
    }
}
