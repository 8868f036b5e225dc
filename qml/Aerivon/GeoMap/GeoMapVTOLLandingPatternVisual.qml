import QtQuick
import Aerivon.GeoMap

// The VTOL landing pattern: the shared landing visuals with the touchdown marker labelled "Land";
// a VTOL landing has no landing area or glide slope to draw.
GeoMapLandingPatternVisuals {
    landingLabel: qsTr("Land")
}
