import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Full-window drawer in which one tool at a time is loaded (settings, analyze, vehicle setup).
Rectangle {
    id: drawer

    objectName: "mainView_toolDrawer"

    property string toolTitle
    property alias toolSource: toolLoader.source
    property string toolIcon
    readonly property alias loader: toolLoader
    readonly property bool _showsSettings: String(toolSource) === "qrc:/qml/Aerivon/Controls/AppSettings.qml"

    signal backRequested()
    signal toolSelectRequested()

    color: Aerivon.globalPalette.window
    visible: false

    onVisibleChanged: if (!visible) toolLoader.source = ""

    // Absorbs every press, release and wheel event.
    DeadMouseArea { anchors.fill: parent }

    Rectangle {
        id: toolBar
        width: parent.width
        height: ScreenTools.toolbarHeight
        color: Aerivon.globalPalette.toolbarBackground

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Aerivon.globalPalette.borderSubtle
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: ScreenTools.defaultFontPixelWidth
            anchors.rightMargin: ScreenTools.defaultFontPixelWidth
            spacing: ScreenTools.defaultFontPixelWidth

            MOXToolBarButton {
                objectName: "toolbar_settingsBackToFly"
                visible: drawer._showsSettings
                icon.source: "/InstrumentValueIcons/arrow-simple-left.svg"
                text: qsTr("Back to main view")
                Layout.fillHeight: true
                onClicked: drawer.backRequested()
            }
            MOXToolBarButton {
                objectName: "toolbar_moxLogo"
                logo: true
                icon.source: "/res/MOXLogoFull.svg"
                Layout.fillHeight: true
                onClicked: drawer.toolSelectRequested()
            }
            MOXLabel {
                objectName: "toolDrawer_title"
                Layout.fillWidth: true
                text: drawer.toolTitle
                font.pointSize: ScreenTools.largeFontPointSize
                elide: Text.ElideRight
            }
        }
    }

    Loader {
        id: toolLoader
        anchors.top: toolBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    // A tool whose module is not part of this build.
    ColumnLayout {
        anchors.centerIn: toolLoader
        visible: toolLoader.status === Loader.Error
        spacing: ScreenTools.defaultFontPixelHeight / 2
        MOXColoredImage {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: ScreenTools.defaultFontPixelHeight * 4
            Layout.preferredHeight: Layout.preferredWidth
            source: drawer.toolIcon
            color: Aerivon.globalPalette.textSecondary
        }
        MOXLabel {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("%1 is not available yet").arg(drawer.toolTitle)
            font.pointSize: ScreenTools.mediumFontPointSize
            color: Aerivon.globalPalette.textSecondary
        }
    }
}
