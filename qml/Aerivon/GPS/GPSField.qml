pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// One labelled slot of a GNSS panel: the label above, the controls declared inside the field in
// the middle, and an optional note below. Label-above keeps the panels usable in the narrow
// indicator drawer.
ColumnLayout {
    id: field

    // Shown above the controls.
    property string label: ""
    // Shown below the controls; hidden while empty.
    property string note: ""
    // The controls of the slot, in declaration order.
    default property alias controls: slot.data

    spacing: ScreenTools.defaultFontPixelHeight / 4
    Layout.fillWidth: true
    Layout.minimumWidth: 0

    GPSNoteLabel {
        objectName: "gpsFieldLabel"
        text: field.label
        visible: text !== ""
    }
    ColumnLayout {
        id: slot
        spacing: field.spacing
        Layout.fillWidth: true
        Layout.minimumWidth: 0
    }
    GPSNoteLabel {
        objectName: "gpsFieldNote"
        text: field.note
        visible: text !== ""
    }
}
