import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Chooses the MAVLink action files of the fly view and of the joystick among the JSON files of
// the actions folder (read once when the page is built).
MOXGroupBox {
    id: control

    objectName: "mavlinkActionSettings"
    heading: qsTr("MAVLink Actions")
    headingDescription: qsTr("Action JSON files should be created in the '%1' folder.").arg(_app.mavlinkActionsSavePath)
    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 35

    readonly property var _app: Aerivon.settingsManager.appSettings
    readonly property var _actions: Aerivon.settingsManager.mavlinkActionsSettings
    readonly property string _noneText: qsTr("<None>")
    readonly property var _fileList: [_noneText].concat(_app.mavlinkActionsSavePath !== ""
                                                          ? MOXFileDialogController.getFiles(_app.mavlinkActionsSavePath, ["*.json"]) : [])

    function indexOfSetting(fact) {
        const index = _fileList.indexOf(fact.valueString)
        return index > 0 ? index : 0
    }

    function choose(fact, index) {
        fact.rawValue = index <= 0 ? "" : _fileList[index]
    }

    LabelledComboBox {
        objectName: "mavlinkActions_flyViewCombo"
        Layout.fillWidth: true
        label: qsTr("Fly View Actions")
        model: control._fileList
        enabled: control._fileList.length > 1
        Component.onCompleted: currentIndex = control.indexOfSetting(control._actions.flyViewActionsFile)
        onActivated: (index) => control.choose(control._actions.flyViewActionsFile, index)
    }
    LabelledComboBox {
        objectName: "mavlinkActions_joystickCombo"
        Layout.fillWidth: true
        label: qsTr("Joystick Actions")
        model: control._fileList
        enabled: control._fileList.length > 1
        Component.onCompleted: currentIndex = control.indexOfSetting(control._actions.joystickActionsFile)
        onActivated: (index) => control.choose(control._actions.joystickActionsFile, index)
    }
}
