import QtQuick
import MOX
import Aerivon.Geo

MOXFileDialog {
    folder: Aerivon.settingsManager ? Aerivon.settingsManager.appSettings.missionSavePath : ""
    title: qsTr("Select File")
    nameFilters: ShapeFileHelper.fileDialogKMLOrSHPFilters
}
