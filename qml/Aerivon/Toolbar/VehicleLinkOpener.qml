import QtQuick
import QtQuick.Controls
import MOX
import Aerivon.Controls
import "VehicleText.js" as VehicleText

// Opens a link from text a vehicle sent (a message, a health description). A parameter link
// opens the editor of that parameter of the vehicle's default component; a web address opens in
// the browser only after the operator has seen it and agreed; anything else is refused.
Item {
    id: control

    property var vehicle: null

    visible: false

    // Returns what was done with the link: "param", "confirm" or "refused".
    function openLink(link) {
        const target = VehicleText.classifyLink(link)
        if (target.kind === "param") {
            const parameters = vehicle ? vehicle.parameterManager : null
            if (parameters && parameters.parameterExists(-1, target.name)) {
                editorFactory.open({ fact: parameters.getParameter(-1, target.name), title: qsTr("Edit Parameter") })
            } else {
                Aerivon.showMessageDialog(control, qsTr("Edit Parameter"),
                                          qsTr("The vehicle has no parameter %1.").arg(VehicleText.escapeHtml(target.name)), Dialog.Ok)
            }
            return "param"
        }
        if (target.kind === "web") {
            Aerivon.showMessageDialog(control, qsTr("Open Link"),
                                      qsTr("The vehicle's text links to:<br><b>%1</b><br><br>Open this address in the web browser?").arg(VehicleText.escapeHtml(target.url)),
                                      Dialog.Yes | Dialog.No, function() { Qt.openUrlExternally(target.url) })
            return "confirm"
        }
        Aerivon.showMessageDialog(control, qsTr("Link Not Opened"),
                                  qsTr("Only web addresses (http and https) from a vehicle are opened."), Dialog.Ok)
        return "refused"
    }

    MOXPopupDialogFactory {
        id: editorFactory
        parent: control.Window.window ? control.Window.window.contentItem : control
        dialogComponent: Component { ParameterEditorDialog { } }
    }
}
