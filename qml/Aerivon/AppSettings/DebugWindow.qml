import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import MOX
import Aerivon.Controls

// Developer page: the platform, screen and font metrics the layout depends on.
Rectangle {
    id: page

    objectName: "settingsPage_Debug"
    color: Aerivon.globalPalette.window

    readonly property color _textColor: Aerivon.globalPalette.textPrimary

    Text {
        id: measure
        visible: false
        text: "X"
        font.family: ScreenTools.normalFontFamily
        font.pointSize: ScreenTools.defaultFontPointSize
    }

    readonly property var rows: [
        [qsTr("Qt Platform:"), Qt.platform.os],
        [qsTr("Default font width:"), measure.contentWidth],
        [qsTr("Default font height:"), measure.contentHeight],
        [qsTr("Default font pixel size:"), measure.font.pixelSize],
        [qsTr("Default font point size:"), measure.font.pointSize],
        [qsTr("QML Screen Desktop:"), Screen.desktopAvailableWidth + " x " + Screen.desktopAvailableHeight],
        [qsTr("QML Screen Size:"), Screen.width + " x " + Screen.height],
        [qsTr("QML Pixel Density:"), Screen.pixelDensity.toFixed(4)],
        [qsTr("QML Pixel Ratio:"), Screen.devicePixelRatio],
        [qsTr("Default Point:"), ScreenTools.defaultFontPointSize],
        [qsTr("Computed Font Height:"), ScreenTools.defaultFontPixelHeight],
        [qsTr("Computed Screen Height:"), (Screen.height / Screen.pixelDensity * Screen.devicePixelRatio).toFixed(0)],
        [qsTr("Computed Screen Width:"), (Screen.width / Screen.pixelDensity * Screen.devicePixelRatio).toFixed(0)],
        [qsTr("Desktop Available Width:"), Screen.desktopAvailableWidth],
        [qsTr("Desktop Available Height:"), Screen.desktopAvailableHeight]
    ]

    GridLayout {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 20
        columns: 3
        columnSpacing: 20

        MOXLayoutRepeater {
            model: page.rows.length * 3
            Text {
                readonly property int row: Math.floor(index / 3)
                readonly property int column: index % 3
                color: page._textColor
                font.family: ScreenTools.normalFontFamily
                font.pointSize: column === 2 ? 10 + row * 0.5 : ScreenTools.defaultFontPointSize
                text: column === 0 ? page.rows[row][0]
                                   : column === 1 ? String(page.rows[row][1])
                                                  : qsTr("Font Point Size %1").arg(10 + row * 0.5)
            }
        }
    }

    Rectangle {
        id: square
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 10
        width: 100
        height: 100
        color: page._textColor
        Text { anchors.centerIn: parent; text: "100x100"; color: Aerivon.globalPalette.window }
    }
    Column {
        anchors.right: square.left
        anchors.bottom: square.bottom
        Repeater {
            model: [10, 70, 130, 190, 250, 310]
            Rectangle {
                width: 100
                height: 100 / 6
                color: Qt.hsla(modelData / 360, 0.85, 0.5, 1)
                Text {
                    anchors.centerIn: parent
                    text: String(parent.color)
                    color: "#202020"
                    font.pointSize: measure.font.pointSize * 0.75
                }
            }
        }
    }
}
