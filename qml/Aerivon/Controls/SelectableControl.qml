import QtQuick
import QtQuick.Controls
import MOX
import Aerivon.FactControls

// Shows the QML file named by the raw value of `selectedControl`; a right click or a press and
// hold offers a choice of the files.
Control {
    id: control

    property var selectedControl: null
    property bool selectionUIRightAnchor: false
    readonly property Item innerControl: controlLoader.item

    topPadding: selectionBar.visible ? selectionBar.height : 0
    leftPadding: 0
    rightPadding: 0
    bottomPadding: 0

    contentItem: Loader {
        id: controlLoader
        source: control.selectedControl ? control.selectedControl.rawValue : ""
    }

    Row {
        id: selectionBar
        visible: false
        anchors.right: control.selectionUIRightAnchor ? parent.right : undefined
        spacing: ScreenTools.defaultFontPixelWidth / 2
        MOXButton {
            iconSource: "qrc:/InstrumentValueIcons/lock-open.svg"
            onClicked: selectionBar.visible = false
        }
        FactComboBox {
            fact: control.selectedControl
            indexModel: false
            sizeToContents: true
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: ScreenTools.isMobile ? Qt.LeftButton : (Qt.LeftButton | Qt.RightButton)
        propagateComposedEvents: true
        onClicked: (mouse) => {
            if (mouse.button === Qt.RightButton) {
                selectionBar.visible = true
            } else {
                mouse.accepted = false
            }
        }
        onPressAndHold: selectionBar.visible = true
    }
}
