import QtQuick
import MOX

// Text drawn straight on a map, outlined so it stays readable on any imagery.
MOXLabel {
    property var map: null

    MOXMapPalette { id: mapPalette; lightColors: !!map && map.isSatelliteMap === true }

    color: mapPalette.text
    style: Text.Outline
    styleColor: mapPalette.textOutline
}
