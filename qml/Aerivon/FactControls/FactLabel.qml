import QtQuick
import Aerivon.Controls

MOXLabel {
    property var fact: null
    property bool showUnits: true

    text: fact ? fact.valueString + (showUnits && fact.units !== "" ? " " + fact.units : "") : ""
}
