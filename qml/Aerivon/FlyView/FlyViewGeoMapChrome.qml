import QtQuick
import QtQuick.Controls
import MOX
import Aerivon.Controls

// The GeoMap engine's diagnostics over the fly view: the surface's patch statistics at the
// bottom left and, down the right edge, surface analysis, the render statistics and the
// per-second performance capture (whose file is named in the overlay once it is written).
Item {
    id: root

    // The hosted GeoMap view.
    property var geoMap: null
    // Where the right-edge buttons start (below the fly view's top-right panel) and how far the
    // overlay keeps from the bottom (above the picture-in-picture and the joystick).
    property real topMargin: 0
    property real bottomMargin: 0

    property string _captureFile: ""

    readonly property real _margin: ScreenTools.defaultFontPixelWidth * 0.75

    Rectangle {
        objectName: "flyViewGeoMapDebugOverlay"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.leftMargin: root._margin
        anchors.bottomMargin: root.bottomMargin
        width: overlayText.implicitWidth + ScreenTools.defaultFontPixelWidth
        height: overlayText.implicitHeight + ScreenTools.defaultFontPixelHeight / 2
        color: Qt.rgba(0, 0, 0, 0.5)
        readonly property alias text: overlayText.text

        Text {
            id: overlayText
            anchors.centerIn: parent
            color: "white"
            font.family: ScreenTools.fixedFontFamily
            font.pointSize: ScreenTools.smallFontPointSize
            text: {
                if (!root.geoMap) {
                    return ""
                }
                const lines = [qsTr("patches: %1  pending: %2  max zoom: %3").arg(root.geoMap.patchCount)
                                                                             .arg(root.geoMap.pendingCount)
                                                                             .arg(root.geoMap.maxZoomLevel)]
                if (root.geoMap.modelStats) {
                    lines.push(root.geoMap.modelStats)
                }
                if (root._captureFile !== "") {
                    lines.push(root._captureFile)
                }
                return lines.join("\n")
            }
        }
    }

    Column {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.rightMargin: root._margin
        anchors.topMargin: root.topMargin
        spacing: root._margin

        MOXButton {
            objectName: "flyViewGeoMapAnalyzeButton"
            text: qsTr("Analyze")
            onClicked: if (root.geoMap) root.geoMap.analyzeSurface()
        }
        MOXButton {
            objectName: "flyViewGeoMapStatsButton"
            text: qsTr("Stats")
            checkable: true
            checked: root.geoMap !== null && root.geoMap.renderStats
            onClicked: if (root.geoMap) root.geoMap.renderStats = !root.geoMap.renderStats
        }
        MOXButton {
            objectName: "flyViewGeoMapRecordButton"
            readonly property bool _capturing: root.geoMap !== null && root.geoMap.perfCapturing
            text: _capturing ? qsTr("Stop") : qsTr("Record")
            onClicked: {
                if (!root.geoMap) {
                    return
                }
                if (_capturing) {
                    root._captureFile = root.geoMap.stopPerfCapture()
                } else {
                    root._captureFile = ""
                    root.geoMap.startPerfCapture()
                }
            }
        }
    }
}
