import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: mainWindow
    visible: true
    width: 1280
    height: 800
    title: "DroviStation"

    Label {
        anchors.centerIn: parent
        text: "DroviStation"
    }
}
