import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Aerivon.Controls
import MOX

import "PX4SensorsOrientation.js" as Orientation

// The large picture of the calibration: the vehicle on the side to use, turning while a compass
// side is being rotated, with its tag, caption and a ✓ or ! over a faded picture after the end.
// The 3D view needs a hardware renderer; the software renderer shows the side's still picture.
Item {
    id: stage

    property string side: "level"
    property bool rotating: false
    property string instruction: ""
    property bool active: false
    property string tag: ""
    property string caption: ""
    property string mark: ""
    property string vehicleKind: ""

    readonly property bool _noRenderer: GraphicsInfo.api === GraphicsInfo.Null || GraphicsInfo.api === GraphicsInfo.Unknown
    readonly property bool _software: GraphicsInfo.api === GraphicsInfo.Software

    MOXPalette { id: stagePalette }

    Item {
        id: picture
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: captionColumn.top
        opacity: stage.mark !== "" ? 0.3 : 1

        Image {
            objectName: "sensorsStage_still"
            anchors.fill: parent
            visible: stage._software
            fillMode: Image.PreserveAspectFit
            sourceSize.height: height
            source: visible ? Orientation.imageSource(stage.side, stage.rotating) : ""
        }
        Loader {
            objectName: "sensorsStage_view"
            anchors.fill: parent
            active: !stage._software && !stage._noRenderer
            visible: active
            sourceComponent: SensorsVehicleView {
                side: stage.side
                rotating: stage.rotating
                vehicleKind: stage.vehicleKind
            }
        }
    }
    MOXLabel {
        objectName: "sensorsStage_mark"
        anchors.centerIn: picture
        visible: stage.mark !== ""
        text: stage.mark === "ok" ? "✓" : "!"
        font.pointSize: ScreenTools.largeFontPointSize * 2.5
        color: stage.mark === "ok" ? stagePalette.colorGreen : stagePalette.colorRed
    }
    MOXChip {
        anchors.top: parent.top
        anchors.left: parent.left
        visible: stage.tag !== ""
        text: stage.tag
    }
    ColumnLayout {
        id: captionColumn
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            BusyIndicator { visible: stage.instruction !== ""; running: visible; implicitWidth: ScreenTools.defaultFontPixelHeight; implicitHeight: implicitWidth }
            MOXLabel {
                objectName: "sensorsStage_caption"
                font.bold: true
                text: stage.instruction !== "" ? qsTr("%1 - %2").arg(stage.caption).arg(stage.instruction) : stage.caption
            }
        }
    }
}
