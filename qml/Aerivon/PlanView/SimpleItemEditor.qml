import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The editor of one simple mission item: its command, its altitude and the parameter fields
// that its command's metadata describes for the plan's vehicle, or all seven raw parameters,
// and the camera and speed settings of a waypoint.
ColumnLayout {
    id: root

    required property var missionItem

    property bool showAdvanced: false
    readonly property var _vehicle: missionItem && missionItem.masterController ? missionItem.masterController.controllerVehicle : null
    readonly property bool _hasAdvanced: missionItem && (missionItem.textFieldFactsAdvanced.count > 0
                                                         || missionItem.nanFactsAdvanced.count > 0
                                                         || missionItem.comboboxFactsAdvanced.count > 0)

    // Value fields beside their labels take a good part of a narrow panel, so that a raw
    // coordinate shows whole.
    readonly property real _valueFieldWidth: Math.round(width * 0.55)

    spacing: ScreenTools.defaultFontPixelHeight / 4

    MOXPopupDialogFactory {
        id: commandDialogFactory
        dialogComponent: Component { MissionCommandDialog { } }
    }

    MOXButton {
        objectName: "simpleItemEditor_command"
        Layout.fillWidth: true
        text: root.missionItem.commandName + "  \u25BE"
        onClicked: commandDialogFactory.open({
            vehicle: root._vehicle,
            missionItem: root.missionItem,
            map: ({ center: Aerivon.flightMapPosition }),
            flyThroughCommandsAllowed: true
        })
    }
    MOXLabel {
        Layout.fillWidth: true
        text: root.missionItem.commandDescription
        wrapMode: Text.WordWrap
        color: Aerivon.globalPalette.textSecondary
        font.pointSize: ScreenTools.smallFontPointSize
    }

    // Altitude and its frame.
    RowLayout {
        Layout.fillWidth: true
        visible: root.missionItem.specifiesAltitude
        AltFrameCombo {
            altitudeFrame: root.missionItem.altitudeFrame
            vehicle: root._vehicle
            onAltitudeFrameChanged: if (root.missionItem.altitudeFrame !== altitudeFrame) root.missionItem.altitudeFrame = altitudeFrame
        }
        FactTextField {
            objectName: "simpleItemEditor_altitude"
            Layout.fillWidth: true
            fact: root.missionItem.altitude
        }
    }

    // The parameter fields of the command.
    MOXLayoutRepeater {
        model: root.missionItem.comboboxFacts
        LabelledFactComboBox {
            required property var object
            Layout.fillWidth: true
            label: object.name
            fact: object
            indexModel: false
            stackWhenNarrow: true
            availableWidth: root.width
        }
    }
    MOXLayoutRepeater {
        model: root.missionItem.textFieldFacts
        LabelledFactTextField {
            required property var object
            Layout.fillWidth: true
            label: object.name
            fact: object
            textFieldPreferredWidth: root._valueFieldWidth
        }
    }
    MOXLayoutRepeater {
        model: root.missionItem.nanFacts
        NaNFactField {
            required property var object
            Layout.fillWidth: true
            fact: object
        }
    }

    MOXCheckBox {
        objectName: "simpleItemEditor_showAdvanced"
        text: qsTr("Advanced settings")
        visible: root._hasAdvanced
        checked: root.showAdvanced
        onClicked: root.showAdvanced = checked
    }
    ColumnLayout {
        Layout.fillWidth: true
        visible: root.showAdvanced && root._hasAdvanced
        MOXLayoutRepeater {
            model: root.missionItem.comboboxFactsAdvanced
            LabelledFactComboBox {
                required property var object
                Layout.fillWidth: true
                label: object.name
                fact: object
                indexModel: false
                stackWhenNarrow: true
                availableWidth: root.width
            }
        }
        MOXLayoutRepeater {
            model: root.missionItem.textFieldFactsAdvanced
            LabelledFactTextField {
                required property var object
                Layout.fillWidth: true
                label: object.name
                fact: object
                textFieldPreferredWidth: root._valueFieldWidth
            }
        }
        MOXLayoutRepeater {
            model: root.missionItem.nanFactsAdvanced
            NaNFactField {
                required property var object
                Layout.fillWidth: true
                fact: object
            }
        }
    }

    MOXCheckBox {
        objectName: "simpleItemEditor_rawEdit"
        text: qsTr("Edit raw values")
        enabled: root.missionItem.friendlyEditAllowed
        checked: root.missionItem.rawEdit
        onClicked: root.missionItem.rawEdit = checked
    }

    SectionEditors {
        Layout.fillWidth: true
        cameraSection: root.missionItem.cameraSection
        speedSection: root.missionItem.speedSection
    }
}
