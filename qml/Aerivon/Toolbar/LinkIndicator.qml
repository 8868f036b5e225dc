import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The vehicle's link: the primary link's name and the share of messages lost, red while the
// link is lost. A click lists every link of the vehicle with its state.
RowLayout {
    id: control
    objectName: "toolbar_linkIndicator"

    property var activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _links: activeVehicle ? activeVehicle.vehicleLinkManager : null
    readonly property bool showIndicator: _links !== null && _links !== undefined
    readonly property bool communicationLost: _links ? _links.communicationLost === true : false
    readonly property real _lossPercent: activeVehicle ? Number(activeVehicle.mavlinkLossPercent) : NaN

    spacing: ScreenTools.defaultFontPixelWidth / 2

    MOXPalette { id: linkPalette }

    MOXColoredImage {
        Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 1.8
        Layout.preferredWidth: Layout.preferredHeight
        source: "/qmlimages/TelemRSSI.svg"
        color: control.communicationLost ? linkPalette.colorRed : linkPalette.textPrimary
        sourceSize.height: height
    }

    ColumnLayout {
        spacing: 0
        MOXLabel {
            objectName: "linkIndicator_name"
            text: control.communicationLost ? qsTr("Lost") : (control._links ? control._links.primaryLinkName : "")
            color: control.communicationLost ? linkPalette.colorRed : linkPalette.textPrimary
        }
        MOXLabel {
            objectName: "linkIndicator_loss"
            text: isFinite(control._lossPercent) ? qsTr("%1% loss").arg(control._lossPercent.toFixed(0)) : "--"
            font.pointSize: ScreenTools.smallFontPointSize
        }
    }

    // Takes the press for itself, so the map under the toolbar never sees the tap.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: mainWindow.showIndicatorDrawer(linkPage, control)
    }

    Component {
        id: linkPage

        GridLayout {
            columns: 2
            columnSpacing: ScreenTools.defaultFontPixelWidth * 2
            readonly property var links: control._links

            MOXLabel { Layout.columnSpan: 2; font.bold: true; text: qsTr("Vehicle Links") }
            MOXLayoutRepeater {
                model: links ? links.linkNames : []
                delegate: MOXLabel {
                    required property string modelData
                    required property int index
                    Layout.columnSpan: 2
                    text: modelData + (links.linkStatuses[index] ? " " + links.linkStatuses[index] : "")
                          + (modelData === links.primaryLinkName ? " (" + qsTr("primary") + ")" : "")
                }
            }
            MOXLabel { text: qsTr("Messages received") }
            MOXLabel { text: control.activeVehicle ? control.activeVehicle.mavlinkReceivedCount : "" }
            MOXLabel { text: qsTr("Messages lost") }
            MOXLabel { text: control.activeVehicle ? control.activeVehicle.mavlinkLossCount : "" }
        }
    }
}
