import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import MOX
import Aerivon
import Aerivon.AnalyzeView
import Aerivon.Controls

// Tags the photos of a survey flight with the camera trigger positions of its flight log.
AnalyzePage {
    id: geoTagPage
    objectName: "geoTagPage"
    pageDescription: qsTr("Tag images from a survey mission with GPS coordinates from your flight log.")

    readonly property real _margin: ScreenTools.defaultFontPixelWidth
    readonly property var _controller: GeoTagController
    readonly property var _app: Aerivon.settingsManager ? Aerivon.settingsManager.appSettings : null

    // The folder a path lies in. A folder dialog starts there, so that the folder chosen last is
    // one click away instead of being the one it shows.
    function _parentOf(path) {
        const cut = path.lastIndexOf("/")
        return cut > 0 ? path.substring(0, cut) : path
    }
    readonly property var _model: GeoTagController.imageModel

    MOXPalette { id: geoPalette; colorGroupEnabled: true }

    function _statusColor(status) {
        switch (status) {
        case GeoTagImageModel.Processing: return geoPalette.colorBlue
        case GeoTagImageModel.Tagged: return geoPalette.colorGreen
        case GeoTagImageModel.Skipped: return geoPalette.colorOrange
        case GeoTagImageModel.Failed: return geoPalette.colorRed
        default: return Qt.rgba(geoPalette.textPrimary.r, geoPalette.textPrimary.g, geoPalette.textPrimary.b, 0.5)
        }
    }

    pageComponent: Component {
        ColumnLayout {
            id: pageColumn
            width: geoTagPage.availableWidth
            height: geoTagPage.availableHeight
            spacing: geoTagPage._margin * 2

            // Status: progress, the last error, or the outcome of the last run.
            Rectangle {
                objectName: "geoTagStatusCard"
                Layout.fillWidth: true
                Layout.preferredHeight: statusColumn.implicitHeight + geoTagPage._margin * 2
                visible: _controller.inProgress || _controller.errorMessage !== "" || _controller.taggedCount > 0
                color: geoPalette.windowCard
                radius: geoTagPage._margin / 2

                ColumnLayout {
                    id: statusColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.margins: geoTagPage._margin
                    spacing: geoTagPage._margin

                    RowLayout {
                        visible: _controller.inProgress
                        spacing: geoTagPage._margin
                        BusyIndicator {
                            running: _controller.inProgress
                            Layout.preferredWidth: ScreenTools.defaultFontPixelHeight * 2
                            Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 2
                        }
                        MOXLabel { text: qsTr("Geotagging in progress..."); font.bold: true }
                    }
                    ProgressBar {
                        objectName: "geoTagProgress"
                        Layout.fillWidth: true
                        visible: _controller.inProgress
                        from: 0
                        to: 100
                        value: _controller.progress
                    }
                    MOXLabel {
                        objectName: "geoTagError"
                        Layout.fillWidth: true
                        visible: _controller.errorMessage !== "" && !_controller.inProgress
                        text: _controller.errorMessage
                        color: geoPalette.colorRed
                        font.bold: true
                        wrapMode: Text.WordWrap
                        horizontalAlignment: Text.AlignHCenter
                    }
                    MOXLabel {
                        objectName: "geoTagSummary"
                        Layout.fillWidth: true
                        visible: _controller.taggedCount > 0 && !_controller.inProgress
                        text: {
                            var details = []
                            if (_controller.skippedCount > 0) {
                                details.push(qsTr("%1 skipped").arg(_controller.skippedCount))
                            }
                            if (_controller.failedCount > 0) {
                                details.push(qsTr("%1 failed").arg(_controller.failedCount))
                            }
                            var line = qsTr("Successfully tagged %1 images").arg(_controller.taggedCount)
                            return details.length > 0 ? line + " (" + details.join(", ") + ")" : line
                        }
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                        color: _controller.failedCount > 0 ? geoPalette.colorOrange : geoPalette.colorGreen
                    }
                    // How photos and triggers were aligned, so that a wrong pairing shows.
                    MOXLabel {
                        objectName: "geoTagCalibration"
                        Layout.fillWidth: true
                        visible: _controller.calibrationSummary !== "" && !_controller.inProgress
                        text: _controller.calibrationSummary
                        font.pointSize: ScreenTools.smallFontPointSize
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                    }
                    // Equal fits at several clock offsets: the operator picks the trigger that goes
                    // with the first photo. One box for any number of fits (a single photo fits
                    // every trigger of the log).
                    RowLayout {
                        id: offsetChoiceRow
                        objectName: "geoTagOffsetChoiceRow"
                        Layout.fillWidth: true
                        visible: !_controller.inProgress && _controller.offsetChoices.length > 0
                        spacing: geoTagPage._margin
                        MOXLabel { text: qsTr("Pairing:") }
                        MOXComboBox {
                            id: offsetChoice
                            objectName: "geoTagOffsetChoice"
                            Layout.fillWidth: true
                            model: _controller.offsetChoices.map(choice => choice.label)
                            onModelChanged: currentIndex = Math.max(0, _controller.offsetChoices.findIndex(choice => choice.suggested))
                        }
                        MOXButton {
                            objectName: "geoTagUseOffset"
                            text: _controller.previewMode ? qsTr("Preview with this offset") : qsTr("Tag with this offset")
                            enabled: offsetChoice.currentIndex >= 0 && offsetChoice.currentIndex < _controller.offsetChoices.length
                            onClicked: {
                                _controller.chooseOffset(_controller.offsetChoices[offsetChoice.currentIndex].offsetSecs)
                                _controller.startTagging()
                            }
                        }
                    }
                    MOXLabel {
                        objectName: "geoTagOffsetDetails"
                        Layout.fillWidth: true
                        visible: offsetChoiceRow.visible
                        text: visible && offsetChoice.currentIndex >= 0 && offsetChoice.currentIndex < _controller.offsetChoices.length
                              ? _controller.offsetChoices[offsetChoice.currentIndex].details : ""
                        font.pointSize: ScreenTools.smallFontPointSize
                        wrapMode: Text.WordWrap
                    }
                }
            }

            GeoTagStep {
                number: "1"
                title: qsTr("Select Flight Log")
                done: _controller.logFile !== ""
                value: _controller.logFile
                placeholder: qsTr("No file selected")
                buttonName: "geoTagBrowseLog"
                onBrowse: logDialog.openForLoad()
            }
            GeoTagStep {
                number: "2"
                title: qsTr("Select Image Folder")
                done: _controller.imageDirectory !== ""
                value: _controller.imageDirectory
                placeholder: qsTr("No folder selected")
                buttonName: "geoTagBrowseImages"
                onBrowse: imageDialog.openForLoad()
            }
            GeoTagStep {
                number: "3"
                title: qsTr("Output Folder (Optional)")
                done: false
                value: _controller.saveDirectory !== "" ? _controller.saveDirectory
                       : (_controller.imageDirectory !== "" ? _controller.imageDirectory + "/TAGGED" : qsTr("Default: /TAGGED subfolder"))
                valueSet: _controller.saveDirectory !== ""
                placeholder: ""
                buttonName: "geoTagBrowseOutput"
                onBrowse: saveDialog.openForLoad()
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: advancedColumn.implicitHeight + geoTagPage._margin * 2
                color: geoPalette.windowCard
                radius: geoTagPage._margin / 2

                ColumnLayout {
                    id: advancedColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.margins: geoTagPage._margin
                    spacing: geoTagPage._margin / 2

                    MOXLabel { text: qsTr("Advanced Options"); font.bold: true }
                    RowLayout {
                        spacing: geoTagPage._margin
                        MOXLabel { text: qsTr("Time Offset (seconds):") }
                        MOXTextField {
                            objectName: "geoTagOffset"
                            Layout.preferredWidth: geoTagPage._margin * 10
                            enabled: !_controller.inProgress
                            text: _controller.timeOffsetSecs.toFixed(1)
                            validator: DoubleValidator { bottom: -3600; top: 3600; decimals: 1; notation: DoubleValidator.StandardNotation }
                            onEditingFinished: {
                                var value = parseFloat(text)
                                _controller.timeOffsetSecs = isNaN(value) ? 0 : value
                            }
                        }
                    }
                    MOXLabel {
                        text: qsTr("Adjust if camera clock differs from flight log")
                        font.pointSize: ScreenTools.smallFontPointSize
                        opacity: 0.7
                    }
                    MOXCheckBox {
                        objectName: "geoTagPreview"
                        text: qsTr("Preview mode (don't write files)")
                        checked: _controller.previewMode
                        enabled: !_controller.inProgress
                        onClicked: _controller.previewMode = checked
                    }
                    MOXLabel {
                        text: qsTr("Verify time offset before committing")
                        font.pointSize: ScreenTools.smallFontPointSize
                        opacity: 0.7
                    }
                }
            }

            MOXButton {
                objectName: "geoTagAction"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: geoTagPage._margin * 20
                text: _controller.inProgress ? qsTr("Cancel") : (_controller.previewMode ? qsTr("Preview") : qsTr("Start Tagging"))
                enabled: (_controller.logFile !== "" && _controller.imageDirectory !== "") || _controller.inProgress
                onClicked: _controller.inProgress ? _controller.cancelTagging() : _controller.startTagging()
            }

            Rectangle {
                objectName: "geoTagImageList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: ScreenTools.defaultFontPixelHeight * 10
                visible: _model.count > 0
                color: geoPalette.windowCard
                radius: geoTagPage._margin / 2

                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: geoTagPage._margin
                    spacing: geoTagPage._margin / 2

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: geoTagPage._margin
                        MOXLabel { text: qsTr("Images (%1)").arg(_model.count); font.bold: true; Layout.fillWidth: true }
                        MOXLayoutRepeater {
                            model: [
                                { status: GeoTagImageModel.Pending, label: qsTr("Pending") },
                                { status: GeoTagImageModel.Processing, label: qsTr("Processing") },
                                { status: GeoTagImageModel.Tagged, label: qsTr("Tagged") },
                                { status: GeoTagImageModel.Skipped, label: qsTr("Skipped") },
                                { status: GeoTagImageModel.Failed, label: qsTr("Failed") }
                            ]
                            RowLayout {
                                spacing: geoTagPage._margin / 2
                                Rectangle { width: 10; height: 10; color: geoTagPage._statusColor(modelData.status) }
                                MOXLabel { text: modelData.label; font.pointSize: ScreenTools.smallFontPointSize }
                            }
                        }
                    }
                    Rectangle { Layout.fillWidth: true; height: 1; color: geoPalette.textPrimary; opacity: 0.3 }

                    MOXListView {
                        objectName: "geoTagImages"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        model: _model
                        delegate: Rectangle {
                            required property int index
                            required property string fileName
                            required property int status
                            required property string statusString
                            required property string errorMessage
                            required property var coordinate
                            width: ListView.view.width
                            height: ScreenTools.defaultFontPixelHeight * 2
                            color: index % 2 ? geoPalette.window : "transparent"

                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: geoTagPage._margin / 2
                                anchors.rightMargin: geoTagPage._margin / 2
                                spacing: geoTagPage._margin

                                Rectangle {
                                    Layout.preferredWidth: ScreenTools.defaultFontPixelHeight * 0.8
                                    Layout.preferredHeight: Layout.preferredWidth
                                    color: geoTagPage._statusColor(status)
                                    SequentialAnimation on opacity {
                                        running: status === GeoTagImageModel.Processing
                                        loops: Animation.Infinite
                                        alwaysRunToEnd: true
                                        NumberAnimation { from: 1.0; to: 0.3; duration: 500 }
                                        NumberAnimation { from: 0.3; to: 1.0; duration: 500 }
                                    }
                                }
                                MOXLabel {
                                    Layout.fillWidth: true
                                    text: fileName
                                    elide: Text.ElideMiddle
                                }
                                MOXLabel {
                                    visible: status === GeoTagImageModel.Tagged && coordinate && coordinate.isValid
                                    text: visible ? coordinate.latitude.toFixed(6) + ", " + coordinate.longitude.toFixed(6) : ""
                                }
                                MOXLabel {
                                    Layout.alignment: Qt.AlignRight
                                    text: errorMessage !== "" ? errorMessage : statusString
                                    font.pointSize: ScreenTools.smallFontPointSize
                                    color: status === GeoTagImageModel.Failed ? geoPalette.colorRed
                                           : (status === GeoTagImageModel.Skipped ? geoPalette.colorOrange : geoPalette.textPrimary)
                                }
                            }
                        }
                    }
                }
            }

            Item { Layout.fillHeight: true; visible: _model.count === 0 }
        }
    }

    // One step of the page: a numbered badge, a browse button and the chosen path.
    component GeoTagStep: Rectangle {
        id: step
        property string number
        property string title
        property bool done: false
        property string value
        property bool valueSet: value !== ""
        property string placeholder
        property string buttonName
        signal browse()

        Layout.fillWidth: true
        Layout.preferredHeight: stepColumn.implicitHeight + geoTagPage._margin * 2
        color: geoPalette.windowCard
        radius: geoTagPage._margin / 2

        ColumnLayout {
            id: stepColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.margins: geoTagPage._margin
            spacing: geoTagPage._margin / 2

            RowLayout {
                spacing: geoTagPage._margin
                Rectangle {
                    Layout.preferredWidth: ScreenTools.defaultFontPixelHeight * 1.5
                    Layout.preferredHeight: Layout.preferredWidth
                    radius: width / 2
                    color: step.done ? geoPalette.colorGreen : geoPalette.windowCard
                    border.color: geoPalette.textPrimary
                    border.width: step.done ? 0 : 1
                    MOXLabel {
                        anchors.centerIn: parent
                        text: step.done ? "\u2713" : step.number
                        color: step.done ? "white" : geoPalette.textPrimary
                        font.bold: true
                    }
                }
                MOXLabel { text: step.title; font.bold: true }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: geoTagPage._margin
                MOXButton {
                    objectName: step.buttonName
                    text: qsTr("Browse...")
                    enabled: !_controller.inProgress
                    onClicked: step.browse()
                }
                MOXLabel {
                    Layout.fillWidth: true
                    text: step.value !== "" ? step.value : step.placeholder
                    opacity: step.valueSet ? 1.0 : 0.5
                    elide: Text.ElideMiddle
                }
            }
        }
    }

    MOXFileDialog {
        id: logDialog
        objectName: "geoTagLogDialog"
        title: qsTr("Select Flight Log")
        nameFilters: [qsTr("Flight logs (*.ulg *.bin)"), qsTr("ULog (*.ulg)"), qsTr("DataFlash (*.bin)"), qsTr("All Files (*)")]
        defaultSuffix: "ulg"
        folder: _controller.logFile !== "" ? _parentOf(_controller.logFile) : (_app ? _app.logSavePath : "")
        onAcceptedForLoad: (file) => { _controller.logFile = file; close() }
    }
    MOXFileDialog {
        id: imageDialog
        objectName: "geoTagImageDialog"
        title: qsTr("Select Image Folder")
        selectFolder: true
        folder: _controller.imageDirectory !== "" ? _parentOf(_controller.imageDirectory) : (_app ? _parentOf(_app.photoSavePath) : "")
        onAcceptedForLoad: (folder) => { _controller.imageDirectory = folder; close() }
    }
    MOXFileDialog {
        id: saveDialog
        objectName: "geoTagSaveDialog"
        title: qsTr("Select Output Folder")
        selectFolder: true
        folder: _controller.saveDirectory !== "" ? _parentOf(_controller.saveDirectory)
                                                 : (_controller.imageDirectory !== "" ? _controller.imageDirectory : (_app ? _parentOf(_app.photoSavePath) : ""))
        onAcceptedForLoad: (folder) => { _controller.saveDirectory = folder; close() }
    }
}
