import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// What a main view shows until its own module provides the real content: a plain map canvas
// with a tool bar, so the window has its proper shape.
Rectangle {
    id: placeholder

    property string viewTitle
    property string iconSource
    property string hint
    // Width along the right edge that the view covers with a panel of its own: the hint banner
    // centres itself in the space left of it.
    property real hintRightInset: 0
    // True when the view draws its own content (a map) underneath: the placeholder then keeps
    // only its tool bar and shows the hint as a small banner at the bottom.
    property bool contentBehind: false

    // The vehicle the station talks to now (never the offline planning vehicle).
    readonly property var activeVehicle: {
        const manager = Aerivon.multiVehicleManager
        const vehicle = manager ? manager.activeVehicle : null
        return vehicle && !vehicle.isOfflineEditingVehicle ? vehicle : null
    }
    readonly property bool vehicleConnected: activeVehicle !== null

    color: contentBehind ? "transparent" : (Aerivon.globalPalette.globalTheme === MOXPalette.Light ? "#dfe4e8" : "#1a1f24")

    // A faint graticule in place of map tiles.
    Canvas {
        id: grid
        anchors.fill: parent
        visible: !placeholder.contentBehind
        property color lineColor: Aerivon.globalPalette.globalTheme === MOXPalette.Light ? "#c9d0d6" : "#252b31"
        onLineColorChanged: requestPaint()
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.strokeStyle = lineColor
            ctx.lineWidth = 1
            const step = ScreenTools.defaultFontPixelHeight * 6
            for (let x = step; x < width; x += step) {
                ctx.beginPath(); ctx.moveTo(x + 0.5, 0); ctx.lineTo(x + 0.5, height); ctx.stroke()
            }
            for (let y = step; y < height; y += step) {
                ctx.beginPath(); ctx.moveTo(0, y + 0.5); ctx.lineTo(width, y + 0.5); ctx.stroke()
            }
        }
    }

    Rectangle {
        id: viewToolBar
        width: parent.width
        height: ScreenTools.toolbarHeight
        color: Aerivon.globalPalette.windowPanel

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Aerivon.globalPalette.borderSubtle
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: ScreenTools.defaultFontPixelWidth
            anchors.rightMargin: ScreenTools.defaultFontPixelWidth * 2
            spacing: ScreenTools.defaultFontPixelWidth * 2

            MOXToolBarButton {
                objectName: "toolbar_moxLogo"
                logo: true
                icon.source: "/res/MOXLogoFull.svg"
                Layout.fillHeight: true
                onClicked: mainWindow.showToolSelectDialog()
            }
            MOXLabel {
                text: placeholder.viewTitle
                font.pointSize: ScreenTools.largeFontPointSize
            }
            Item { Layout.fillWidth: true }
            FixStatusDot {
                statusColor: placeholder.vehicleConnected ? Aerivon.globalPalette.colorGreen : Aerivon.globalPalette.colorGrey
            }
            MOXLabel {
                objectName: "toolbar_connectionStatus"
                text: placeholder.vehicleConnected ? qsTr("Connected: vehicle %1").arg(placeholder.activeVehicle.id)
                                                   : qsTr("Disconnected")
                color: placeholder.vehicleConnected ? Aerivon.globalPalette.textPrimary : Aerivon.globalPalette.textSecondary
            }
        }
    }

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.horizontalCenterOffset: -placeholder.hintRightInset / 2
        anchors.verticalCenter: placeholder.contentBehind ? undefined : parent.verticalCenter
        anchors.bottom: placeholder.contentBehind ? parent.bottom : undefined
        anchors.bottomMargin: ScreenTools.defaultFontPixelHeight * 2
        width: hintColumn.implicitWidth + ScreenTools.defaultFontPixelHeight * 2
        height: hintColumn.implicitHeight + ScreenTools.defaultFontPixelHeight * 2
        radius: ScreenTools.defaultFontPixelHeight / 2
        color: Aerivon.globalPalette.windowTransparent
        border.color: Aerivon.globalPalette.borderSubtle

        ColumnLayout {
            id: hintColumn
            anchors.centerIn: parent
            spacing: ScreenTools.defaultFontPixelHeight / 2
            MOXColoredImage {
                visible: !placeholder.contentBehind
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: ScreenTools.defaultFontPixelHeight * 3
                Layout.preferredHeight: Layout.preferredWidth
                source: placeholder.iconSource
                color: Aerivon.globalPalette.textSecondary
            }
            MOXLabel {
                visible: !placeholder.contentBehind
                Layout.alignment: Qt.AlignHCenter
                text: placeholder.viewTitle
                font.pointSize: ScreenTools.mediumFontPointSize
            }
            MOXLabel {
                objectName: "viewPlaceholder_hint"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 50
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: placeholder.hint
                color: Aerivon.globalPalette.textSecondary
            }
        }
    }
}
