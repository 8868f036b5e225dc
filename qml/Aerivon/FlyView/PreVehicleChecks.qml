import QtQuick
import Aerivon.Controls

// Checks that can be done before any vehicle connects. Empty here; a vendor build supplies its
// own groups by replacing this file.
PreFlightCheckModel {
}
