import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import "Indicators.js" as Indicators

// The ESCs of the active vehicle while it reports ESC status: the number of motors online and
// "OK" or "ERR". The page lists every motor.
Item {
    id: control
    objectName: "toolbar_escIndicator"

    property var activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _escs: activeVehicle ? activeVehicle.escs : null
    readonly property int _groupCount: _escs ? _escs.count : 0
    readonly property var _first: _groupCount > 0 ? _escs.get(0) : null
    readonly property bool showIndicator: _first !== null
    readonly property int motorCount: _first ? Number(_first.count.rawValue) : 0
    readonly property int onlineMask: _first ? Number(_first.info.rawValue) : 0
    readonly property var _failureFlags: {
        const flags = []
        for (let i = 0; i < _groupCount; i++) {
            const group = _escs.get(i)
            flags.push(group ? Number(group.failureFlags.rawValue) : 0)
        }
        return flags
    }
    readonly property var summary: Indicators.escSummary(motorCount, onlineMask, _failureFlags)

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    MOXPalette { id: escPalette }

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: ScreenTools.defaultFontPixelWidth / 2
        MOXColoredImage {
            width: ScreenTools.defaultFontPixelHeight * 1.8
            height: width
            anchors.verticalCenter: parent.verticalCenter
            source: "/qmlimages/EscIndicator.svg"
            color: control.summary.healthy ? escPalette.colorGreen : escPalette.colorRed
            sourceSize.height: height
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            MOXLabel { text: control.summary.online }
            MOXLabel {
                objectName: "toolbar_escStatusText"
                text: control.summary.healthy ? qsTr("OK") : qsTr("ERR")
                color: control.summary.healthy ? escPalette.colorGreen : escPalette.colorRed
            }
        }
    }

    // Takes the press for itself, so the map under the toolbar never sees the tap.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: mainWindow.showIndicatorDrawer(escPage, control)
    }

    Component {
        id: escPage
        ColumnLayout {
            spacing: ScreenTools.defaultFontPixelHeight / 2
            readonly property int healthyCount: {
                let n = 0
                for (let i = 0; i < control._groupCount; i++) {
                    if (((control.onlineMask >>> i) & 1) === 1 && control._failureFlags[i] === 0) {
                        n++
                    }
                }
                return n
            }
            MOXLabel { font.bold: true; text: qsTr("ESC Status Overview") }
            MOXLabel { text: qsTr("Healthy Motors") + ": " + healthyCount + "/" + control.motorCount }
            MOXLabel {
                text: {
                    let errors = 0
                    for (let i = 0; i < control._groupCount; i++) {
                        errors += Number(control._escs.get(i).errorCount.rawValue) || 0
                    }
                    return qsTr("Total Errors") + ": " + errors
                }
            }
            MOXLayoutRepeater {
                model: control._groupCount
                delegate: Rectangle {
                    required property int index
                    readonly property var group: control._escs.get(index)
                    readonly property bool healthy: ((control.onlineMask >>> index) & 1) === 1 && control._failureFlags[index] === 0
                    Layout.preferredWidth: motorGrid.implicitWidth + ScreenTools.defaultFontPixelWidth * 2
                    Layout.preferredHeight: motorGrid.implicitHeight + ScreenTools.defaultFontPixelHeight
                    color: "transparent"
                    border.width: 1
                    border.color: healthy ? escPalette.colorGreen : escPalette.colorRed
                    GridLayout {
                        id: motorGrid
                        anchors.centerIn: parent
                        columns: 2
                        columnSpacing: ScreenTools.defaultFontPixelWidth * 2
                        MOXLabel { Layout.columnSpan: 2; font.bold: true; text: qsTr("Motor %1 %2").arg(index + 1).arg(healthy ? "" : qsTr("- OFFLINE")) }
                        MOXLabel { text: qsTr("RPM") }
                        MOXLabel { text: group ? group.rpm.rawValue : "" }
                        MOXLabel { text: qsTr("Temp") }
                        MOXLabel { text: group ? (Number(group.temperature.rawValue) === 32767 ? qsTr("N/A") : group.temperature.rawValue + " " + group.temperature.units) : "" }
                        MOXLabel { text: qsTr("Voltage") }
                        MOXLabel { text: group ? group.voltage.valueString + " " + group.voltage.units : "" }
                        MOXLabel { text: qsTr("Current") }
                        MOXLabel { text: group ? group.current.valueString + " " + group.current.units : "" }
                        MOXLabel { text: qsTr("Errors") }
                        MOXLabel { text: group ? group.errorCount.rawValue : "" }
                    }
                }
            }
        }
    }
}
