import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Photo and video control of a vehicle's current camera: zoom, the photo/video mode, the capture
// buttons with record time and photo count, storage and battery, camera tracking and the
// settings. Shown while the camera captures video or photos, supports tracking or has a video
// stream; a half-transparent card that swallows clicks.
Rectangle {
    id: control
    objectName: "photoVideoControl"

    property var vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    property var cameraManager: vehicle && vehicle.cameraManager ? vehicle.cameraManager : null
    property var camera: cameraManager ? cameraManager.currentCameraInstance : null

    // Camera enumerations (the values of the camera control interface).
    readonly property int _camModePhoto: 0
    readonly property int _camModeVideo: 1
    readonly property int _camModeSurvey: 2
    readonly property int _captureVideoDisabled: 0
    readonly property int _captureVideoCapturing: 2
    readonly property int _capturePhotosDisabled: 0
    readonly property int _capturePhotosIdle: 1
    readonly property int _capturePhotosMultiple: 3
    readonly property int _storageReady: 2

    readonly property bool hasCamera: camera !== null && camera !== undefined
    readonly property bool showControl: hasCamera && (camera.capturesVideo === true || camera.capturesPhotos === true
                                                      || camera.hasTracking === true || camera.hasVideoStream === true)
    readonly property bool _hasModes: hasCamera && camera.hasModes === true
    readonly property bool inPhotoMode: hasCamera && (camera.cameraMode === _camModePhoto || camera.cameraMode === _camModeSurvey)
    readonly property bool recording: hasCamera && camera.captureVideoState === _captureVideoCapturing
    readonly property bool photoCapturing: hasCamera && camera.capturePhotosState !== _capturePhotosIdle && camera.capturePhotosState !== _capturePhotosDisabled
    readonly property bool showVideoButton: hasCamera && (_hasModes ? !inPhotoMode : camera.capturesVideo === true)
    readonly property bool showPhotoButton: hasCamera && (_hasModes ? inPhotoMode : (camera.hasVideoStream === true || camera.capturesPhotos === true))
    readonly property int _cameraCount: cameraManager && cameraManager.cameras ? cameraManager.cameras.count : 0
    readonly property int triggerCount: vehicle && vehicle.cameraTriggerPoints ? vehicle.cameraTriggerPoints.count : 0
    readonly property real _margin: ScreenTools.defaultFontPixelWidth

    // The mode selector's rules: leave photo mode only while no photo is being taken, and video
    // mode only while not recording.
    function selectVideoMode() {
        if (hasCamera && (!inPhotoMode || !photoCapturing)) {
            camera.setCameraModeVideo()
        }
    }
    function selectPhotoMode() {
        if (hasCamera && (inPhotoMode || !recording)) {
            camera.setCameraModePhoto()
        }
    }
    // Stops an interval capture in progress; takes a photo while idle; does nothing during a
    // single capture.
    function photoButtonClicked() {
        if (!hasCamera) {
            return
        }
        if (camera.capturePhotosState === _capturePhotosMultiple) {
            camera.stopTakePhoto()
        } else if (camera.capturePhotosState === _capturePhotosIdle) {
            camera.takePhoto()
        }
    }
    function trackingButtonClicked() {
        if (!hasCamera) {
            return
        }
        const enable = !camera.trackingEnabled
        camera.trackingEnabled = enable
        if (!enable) {
            camera.stopTracking()
        }
    }

    visible: showControl
    implicitWidth: mainRow.implicitWidth + 2 * _margin
    implicitHeight: mainRow.implicitHeight + 2 * _margin
    width: implicitWidth
    height: implicitHeight
    radius: ScreenTools.defaultBorderRadius
    color: Qt.rgba(pvPalette.window.r, pvPalette.window.g, pvPalette.window.b, 0.5)

    MOXPalette { id: pvPalette }

    MouseArea { anchors.fill: parent; hoverEnabled: true; onWheel: (wheel) => wheel.accepted = true }

    // The controls are built only while the card is shown: hidden (no camera, or another card
    // shows the camera), nothing of them follows the camera.
    Loader {
        id: mainRow
        anchors.centerIn: parent
        active: control.visible
        sourceComponent: mainRowComponent
    }

    Component {
        id: mainRowComponent
        RowLayout {
            spacing: control._margin

            ColumnLayout {
                visible: control.hasCamera && control.camera.hasZoom === true
                MOXLabel { text: qsTr("Zoom"); Layout.alignment: Qt.AlignHCenter }
                MOXSlider {
                    objectName: "photoVideoControl_zoomSlider"
                    orientation: Qt.Vertical
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 6
                    from: 0
                    to: 100
                    value: control.hasCamera ? Number(control.camera.zoomLevel) : 0
                    onMoved: if (control.hasCamera) control.camera.zoomLevel = value
                }
            }

            ColumnLayout {
                spacing: ScreenTools.defaultFontPixelHeight / 4

                MOXLabel {
                    objectName: "photoVideoControl_cameraName"
                    Layout.alignment: Qt.AlignHCenter
                    visible: control._cameraCount > 1
                    text: control.hasCamera && control.camera.modelName ? control.camera.modelName : ""
                }

                // Video | photo pill.
                Rectangle {
                    objectName: "photoVideoControl_modeSelector"
                    Layout.alignment: Qt.AlignHCenter
                    visible: control._hasModes
                    width: ScreenTools.defaultFontPixelHeight * 4
                    height: ScreenTools.defaultFontPixelHeight * 1.5
                    radius: height / 2
                    color: pvPalette.windowInset
                    Row {
                        anchors.fill: parent
                        Repeater {
                            model: [{ photo: false, icon: "/qmlimages/camera_video.svg" }, { photo: true, icon: "/InstrumentValueIcons/camera.svg" }]
                            Rectangle {
                                required property var modelData
                                width: parent.width / 2
                                height: parent.height
                                radius: height / 2
                                color: modelData.photo === control.inPhotoMode ? pvPalette.colorGreen : "transparent"
                                MOXColoredImage {
                                    anchors.centerIn: parent
                                    width: parent.height * 0.7
                                    height: width
                                    source: modelData.icon
                                    color: pvPalette.textPrimary
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    onClicked: parent.modelData.photo ? control.selectPhotoMode() : control.selectVideoMode()
                                }
                            }
                        }
                    }
                }

                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: control._margin

                    // Video capture.
                    ColumnLayout {
                        visible: control.showVideoButton
                        MOXLabel { visible: control.showPhotoButton; text: qsTr("Video"); Layout.alignment: Qt.AlignHCenter }
                        Rectangle {
                            objectName: "photoVideoControl_videoCaptureButton"
                            Layout.alignment: Qt.AlignHCenter
                            width: ScreenTools.defaultFontPixelHeight * 2.5
                            height: width
                            radius: width / 2
                            color: "transparent"
                            border.color: pvPalette.textPrimary
                            border.width: 2
                            enabled: control.hasCamera && control.camera.captureVideoState !== control._captureVideoDisabled
                            opacity: enabled ? 1 : 0.5
                            Rectangle {
                                anchors.centerIn: parent
                                width: parent.width * (control.recording ? 0.45 : 0.75)
                                height: width
                                radius: control.recording ? width * 0.15 : width / 2
                                color: pvPalette.videoCaptureButtonColor
                            }
                            MouseArea {
                                anchors.fill: parent
                                enabled: parent.enabled
                                onClicked: control.camera.toggleVideoRecording()
                            }
                        }
                        Rectangle {
                            Layout.alignment: Qt.AlignHCenter
                            implicitWidth: recordTime.implicitWidth + control._margin
                            implicitHeight: recordTime.implicitHeight
                            radius: height / 4
                            color: control.recording ? "red" : "transparent"
                            MOXLabel {
                                id: recordTime
                                objectName: "photoVideoControl_recordTime"
                                anchors.centerIn: parent
                                text: control.recording && control.hasCamera && control.camera.recordTimeStr ? control.camera.recordTimeStr : "00:00:00"
                            }
                        }
                    }

                    // Photo capture.
                    ColumnLayout {
                        visible: control.showPhotoButton
                        MOXLabel { visible: control.showVideoButton; text: qsTr("Photo"); Layout.alignment: Qt.AlignHCenter }
                        Rectangle {
                            objectName: "photoVideoControl_photoCaptureButton"
                            Layout.alignment: Qt.AlignHCenter
                            width: ScreenTools.defaultFontPixelHeight * 2.5
                            height: width
                            radius: width / 2
                            color: "transparent"
                            border.color: pvPalette.textPrimary
                            border.width: 2
                            enabled: control.hasCamera && control.camera.capturePhotosState !== control._capturePhotosDisabled
                            opacity: enabled ? 1 : 0.5
                            Rectangle {
                                anchors.centerIn: parent
                                width: parent.width * 0.75
                                height: width
                                radius: width / 2
                                color: control.photoCapturing ? pvPalette.colorOrange : pvPalette.photoCaptureButtonColor
                            }
                            MouseArea {
                                anchors.fill: parent
                                enabled: parent.enabled
                                onClicked: control.photoButtonClicked()
                            }
                        }
                        MOXLabel {
                            objectName: "photoVideoControl_photoCount"
                            Layout.alignment: Qt.AlignHCenter
                            text: String(control.triggerCount).padStart(5, "0")
                        }
                    }
                }

                MOXLabel {
                    objectName: "photoVideoControl_storageFree"
                    Layout.alignment: Qt.AlignHCenter
                    visible: control.hasCamera && control.camera.storageStatus === control._storageReady
                    text: qsTr("Free: ") + (control.hasCamera ? control.camera.storageFreeStr : "")
                    font.pointSize: ScreenTools.smallFontPointSize
                }
                MOXLabel {
                    Layout.alignment: Qt.AlignHCenter
                    visible: control.hasCamera && Number(control.camera.batteryRemaining) >= 0
                    text: qsTr("Battery: ") + (control.hasCamera ? control.camera.batteryRemainingStr : "")
                    font.pointSize: ScreenTools.smallFontPointSize
                }

                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    visible: control.hasCamera && control.camera.hasTracking === true
                    Rectangle {
                        objectName: "photoVideoControl_trackingButton"
                        width: ScreenTools.defaultFontPixelHeight * 1.5
                        height: width
                        color: control.hasCamera && control.camera.trackingEnabled ? "red" : "transparent"
                        border.color: pvPalette.textPrimary
                        border.width: 2
                        MouseArea { anchors.fill: parent; onClicked: control.trackingButtonClicked() }
                    }
                    MOXLabel { text: qsTr("Camera Tracking") }
                }
            }

            MOXColoredImage {
                objectName: "photoVideoControl_settingsButton"
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: ScreenTools.defaultFontPixelHeight * 1.2
                Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 1.2
                source: "/qmlimages/Gear.svg"
                color: pvPalette.textPrimary
                MouseArea { anchors.fill: parent; onClicked: settingsFactory.open({ camera: control.camera, cameraManager: control.cameraManager }) }
            }
        }
    }

    MOXPopupDialogFactory {
        id: settingsFactory
        parent: control.Window.window ? control.Window.window.contentItem : control
        dialogComponent: PhotoVideoControlSettings {}
    }
}
