import QtQuick
import "../Common"

// The RTK correction sources of the connected aircraft. Opens in its empty state until the tool is added.
DroviEmptyPage {
    objectName: "drovi_rtkSourcesView"
    title: qsTr("RTK correction sources")
}
