import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The camera and speed settings an item carries (a waypoint, or the mission start): each block
// is shown only where its section is offered.
ColumnLayout {
    id: root

    property var cameraSection: null
    property var speedSection: null

    readonly property int _action: cameraSection ? Number(cameraSection.cameraAction.rawValue) : 0

    spacing: ScreenTools.defaultFontPixelHeight / 4

    SectionHeader {
        Layout.fillWidth: true
        text: qsTr("Camera")
        visible: root.cameraSection !== null && root.cameraSection.available
    }
    ColumnLayout {
        objectName: "sectionEditors_camera"
        Layout.fillWidth: true
        visible: root.cameraSection !== null && root.cameraSection.available
        spacing: ScreenTools.defaultFontPixelHeight / 4

        LabelledFactComboBox {
            Layout.fillWidth: true
            label: qsTr("Action")
            fact: root.cameraSection ? root.cameraSection.cameraAction : null
            indexModel: false
            stackWhenNarrow: true
            availableWidth: root.width
        }
        LabelledFactTextField {
            Layout.fillWidth: true
            label: qsTr("Photo interval")
            fact: root.cameraSection ? root.cameraSection.cameraPhotoIntervalTime : null
            visible: root._action === CameraSection.TakePhotosIntervalTime
        }
        LabelledFactTextField {
            Layout.fillWidth: true
            label: qsTr("Photo distance")
            fact: root.cameraSection ? root.cameraSection.cameraPhotoIntervalDistance : null
            visible: root._action === CameraSection.TakePhotoIntervalDistance
        }
        MOXCheckBox {
            text: qsTr("Gimbal")
            checked: root.cameraSection ? root.cameraSection.specifyGimbal : false
            onClicked: root.cameraSection.specifyGimbal = checked
        }
        LabelledFactTextField {
            Layout.fillWidth: true
            label: qsTr("Pitch")
            fact: root.cameraSection ? root.cameraSection.gimbalPitch : null
            visible: root.cameraSection !== null && root.cameraSection.specifyGimbal
        }
        LabelledFactTextField {
            Layout.fillWidth: true
            label: qsTr("Yaw")
            fact: root.cameraSection ? root.cameraSection.gimbalYaw : null
            visible: root.cameraSection !== null && root.cameraSection.specifyGimbal
        }
        MOXCheckBox {
            text: qsTr("Camera mode")
            visible: root.cameraSection !== null && root.cameraSection.cameraModeSupported
            checked: root.cameraSection ? root.cameraSection.specifyCameraMode : false
            onClicked: root.cameraSection.specifyCameraMode = checked
        }
        FactComboBox {
            Layout.fillWidth: true
            fact: root.cameraSection ? root.cameraSection.cameraMode : null
            indexModel: false
            visible: root.cameraSection !== null && root.cameraSection.specifyCameraMode
        }
    }

    SectionHeader {
        Layout.fillWidth: true
        text: qsTr("Vehicle speed")
        visible: root.speedSection !== null && root.speedSection.available
    }
    RowLayout {
        objectName: "sectionEditors_speed"
        Layout.fillWidth: true
        visible: root.speedSection !== null && root.speedSection.available
        MOXCheckBox {
            text: qsTr("Flight speed")
            checked: root.speedSection ? root.speedSection.specifyFlightSpeed : false
            onClicked: root.speedSection.specifyFlightSpeed = checked
        }
        FactTextField {
            Layout.fillWidth: true
            fact: root.speedSection ? root.speedSection.flightSpeed : null
            enabled: root.speedSection !== null && root.speedSection.specifyFlightSpeed
        }
    }
}
