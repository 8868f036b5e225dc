import QtQuick
import MOX

// Shown where video would be while no stream or camera delivers any.
Image {
    id: control

    property bool useSmallFont: true

    readonly property var _settings: Aerivon.settingsManager ? Aerivon.settingsManager.videoSettings : null
    readonly property bool _streamEnabled: _settings ? _settings.streamEnabled.rawValue === true : true

    source: "/res/NoVideoBackground.jpg"
    fillMode: Image.PreserveAspectCrop
    sourceSize.width: width
    sourceSize.height: height

    VideoStatusLabel {
        objectName: "noVideoStatusLabel"
        anchors.centerIn: parent
        useSmallFont: control.useSmallFont
        text: control._streamEnabled ? qsTr("WAITING FOR VIDEO") : qsTr("VIDEO DISABLED")
    }
}
