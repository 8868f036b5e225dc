import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The instrument of the fly view in the style the fly-view setting picks. A right click (or a
// press and hold) shows the style chooser above it.
Item {
    id: control
    objectName: "flyViewInstrumentPanel"

    property var missionController: null
    readonly property var _flyViewSettings: Aerivon.settingsManager ? Aerivon.settingsManager.flyViewSettings : null
    readonly property string instrumentSource: _flyViewSettings ? String(_flyViewSettings.instrumentQmlFile2.rawValue)
                                                                : "qrc:/qml/Aerivon/FlightMap/Widgets/IntegratedCompassAttitude.qml"
    readonly property real extraInset: instrumentLoader.item && instrumentLoader.item.extraInset !== undefined ? instrumentLoader.item.extraInset : 0
    readonly property real extraValuesWidth: instrumentLoader.item && instrumentLoader.item.extraValuesWidth !== undefined ? instrumentLoader.item.extraValuesWidth : 0
    property bool _selecting: false

    implicitWidth: instrumentLoader.item ? instrumentLoader.item.width : 0
    implicitHeight: instrumentLoader.item ? instrumentLoader.item.height : 0

    Loader {
        id: instrumentLoader
        objectName: "flyViewInstrumentLoader"
        source: control.instrumentSource
        onLoaded: {
            if ("missionController" in item) {
                item.missionController = Qt.binding(() => control.missionController)
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: control._selecting = !control._selecting
        onPressAndHold: control._selecting = !control._selecting
    }

    RowLayout {
        visible: control._selecting
        anchors.bottom: parent.top
        anchors.right: parent.right
        anchors.bottomMargin: ScreenTools.defaultFontPixelHeight / 4

        MOXButton {
            text: qsTr("Done")
            onClicked: control._selecting = false
        }
        MOXComboBox {
            objectName: "flyViewInstrumentStyle"
            model: control._flyViewSettings ? control._flyViewSettings.instrumentQmlFile2.enumStrings : []
            currentIndex: control._flyViewSettings ? control._flyViewSettings.instrumentQmlFile2.enumIndex : 0
            onActivated: (index) => control._flyViewSettings.instrumentQmlFile2.value = control._flyViewSettings.instrumentQmlFile2.enumValues[index]
        }
    }
}
