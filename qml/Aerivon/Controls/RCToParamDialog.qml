import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.FactControls

// Binds a radio tuning channel to a vehicle parameter (PARAM_MAP_RC). The values are the
// controller's facts, validated like every other fact entry before anything is sent.
MOXPopupDialog {
    id: root

    property var tuningFact: null
    readonly property alias controller: controller

    title: qsTr("RC To Param")
    buttons: Dialog.Cancel | Dialog.Ok
    acceptButtonEnabled: controller.ready

    RCToParamDialogController {
        id: controller
        tuningFact: root.tuningFact
    }

    onAccepted: {
        const vehicle = Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
        if (!vehicle || typeof vehicle.sendParamMapRC !== "function") {
            console.warn("RC To Param: no vehicle that takes PARAM_MAP_RC")
            return
        }
        vehicle.sendParamMapRC(root.tuningFact.name, Number(controller.scale.rawValue), Number(controller.center.rawValue),
                               tuningIdCombo.currentIndex, Number(controller.min.rawValue), Number(controller.max.rawValue))
    }

    ColumnLayout {
        width: ScreenTools.defaultFontPixelWidth * 50
        spacing: ScreenTools.defaultFontPixelHeight / 2

        MOXLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("Bind an RC Channel to a parameter value. Tuning IDs can be mapped to an RC Channel from Radio Setup page.")
        }
        MOXLabel { visible: !controller.ready; text: qsTr("Waiting on parameter update from Vehicle.") }

        GridLayout {
            columns: 2
            enabled: controller.ready
            columnSpacing: ScreenTools.defaultFontPixelWidth * 2

            MOXLabel { text: qsTr("Parameter") }
            MOXLabel { text: root.tuningFact ? root.tuningFact.name : "" }
            MOXLabel { text: qsTr("Tuning ID") }
            MOXComboBox { id: tuningIdCombo; model: ["1", "2", "3"]; currentIndex: 0 }
            MOXLabel { text: qsTr("Scale") }
            FactTextField { fact: controller.scale }
            MOXLabel { text: qsTr("Center Value") }
            FactTextField { fact: controller.center }
            MOXLabel { text: qsTr("Min Value") }
            FactTextField { fact: controller.min }
            MOXLabel { text: qsTr("Max Value") }
            FactTextField { fact: controller.max }
        }

        MOXLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("Double check that all values are correct prior to confirming dialog.")
        }
    }
}
