import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The toolbar across the top of the plan view: the application button (views and tools), the
// plan view's own buttons (the children given to this item) and the mission transfer progress
// along the bottom edge. In the light theme a transfer also shows "Syncing Mission" over the
// whole bar until clicked away.
Item {
    id: control
    objectName: "planViewToolBar"

    /// The plan being edited (its mission controller reports the transfer progress).
    property var planMasterController: null
    /// The plan view's toolbar buttons.
    default property alias indicators: indicatorRow.data

    signal toolbarButtonClicked()

    readonly property real _progress: planMasterController && planMasterController.missionController
                                      ? planMasterController.missionController.progressPct : 0
    readonly property bool _transferring: _progress > 0 && _progress < 1
    /// Work with the vehicle whose progress is not told (the reading of its plan as it connects,
    /// a transfer before its first item): a bar that runs along the edge.
    readonly property bool _waiting: !_transferring && !!planMasterController
                                     && (planMasterController.awaitingVehiclePlan || planMasterController.syncInProgress)
    // The finished transfer's bar stays a while.
    property bool _lingering: false
    readonly property bool _progressShown: _transferring || _lingering
    property bool _overlayDismissed: false

    height: ScreenTools.toolbarHeight

    on_TransferringChanged: {
        if (_transferring) {
            progressHideTimer.stop()
            _lingering = false
            // A new transfer shows the overlay again.
            _overlayDismissed = false
        } else {
            _lingering = visible && _progress >= 1
            if (_lingering) {
                progressHideTimer.restart()
            }
        }
    }
    onVisibleChanged: {
        if (!visible) {
            progressHideTimer.stop()
            _lingering = false
        }
    }

    Connections {
        target: Aerivon.multiVehicleManager
        function onActiveVehicleChanged() { control._overlayDismissed = false }
    }

    Timer {
        id: progressHideTimer
        interval: 3000
        onTriggered: control._lingering = false
    }

    MOXPalette { id: toolbarPalette }

    // The toolbar is opaque to the pointer. The logo answers taps with a tap handler, which
    // leaves the press to whatever lies beneath; without this a tap on it also clicked the map
    // under the toolbar (and added a waypoint while a tool was armed).
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => { wheel.accepted = true }
    }

    Rectangle {
        anchors.fill: parent
        color: toolbarPalette.windowTransparent
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: "black"
        visible: Aerivon.globalPalette.globalTheme === MOXPalette.Light
    }

    MOXFlickable {
        anchors.fill: parent
        contentWidth: Math.max(width, contentRow.implicitWidth)
        flickableDirection: Flickable.HorizontalFlick

        RowLayout {
            id: contentRow
            height: parent.height
            spacing: ScreenTools.defaultFontPixelWidth * 2

            Image {
                objectName: "toolbar_moxLogo"
                Layout.leftMargin: ScreenTools.defaultFontPixelWidth
                Layout.preferredHeight: control.height * 0.7
                Layout.preferredWidth: Layout.preferredHeight
                source: "/res/MOXLogoFull.svg"
                sourceSize.height: height
                fillMode: Image.PreserveAspectFit
                MouseArea { anchors.fill: parent; onClicked: mainWindow.showToolSelectDialog() }
            }

            RowLayout {
                id: indicatorRow
                Layout.fillHeight: true
                Layout.rightMargin: ScreenTools.defaultFontPixelWidth
                spacing: ScreenTools.defaultFontPixelWidth
            }
        }
    }

    // Transfer progress along the bottom edge.
    Rectangle {
        objectName: "planViewToolBar_progress"
        anchors.bottom: parent.bottom
        height: 4
        width: control._progress * parent.width
        color: toolbarPalette.colorGreen
        visible: control._progressShown
    }

    Item {
        objectName: "planViewToolBar_busy"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 4
        clip: true
        visible: control._waiting && control.visible
        Rectangle {
            id: busySegment
            width: parent.width / 5
            height: parent.height
            color: toolbarPalette.colorGreen
            NumberAnimation on x {
                running: busySegment.parent.visible
                loops: Animation.Infinite
                from: -busySegment.width
                to: busySegment.parent.width
                duration: 1500
            }
        }
    }

    // Light theme: the transfer over the whole bar.
    Rectangle {
        objectName: "planViewToolBar_syncOverlay"
        anchors.fill: parent
        color: toolbarPalette.window
        visible: control._progressShown && !control._overlayDismissed && Aerivon.globalPalette.globalTheme === MOXPalette.Light

        ColumnLayout {
            anchors.centerIn: parent
            spacing: 0
            MOXLabel {
                Layout.alignment: Qt.AlignHCenter
                text: control._progress >= 1 ? qsTr("Done") : qsTr("Syncing Mission")
                font.pointSize: ScreenTools.largeFontPointSize
            }
            MOXLabel {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Click anywhere to hide")
                font.pointSize: ScreenTools.smallFontPointSize
            }
        }
        TapHandler { onTapped: control._overlayDismissed = true }
    }
}
