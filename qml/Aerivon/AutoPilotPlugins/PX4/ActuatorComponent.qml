import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Aerivon
import Aerivon.FactControls
import Aerivon.Controls
import MOX

// The actuator setup page: the vehicle geometry (its groups, one row per actuator) on the left,
// the actuator outputs with their function assignment on the right, one tab per output.
SetupPage {
    id: setupPage
    pageComponent: pageComponent
    showAdvanced: true

    Component {
        id: pageComponent

        Row {
            id: page
            spacing: ScreenTools.defaultFontPixelWidth * 4

            readonly property var _actuators: setupPage._vehicle ? setupPage._vehicle.actuators : null
            readonly property var _mixer: _actuators ? _actuators.mixer : null
            readonly property bool _advanced: setupPage.advanced
            readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2
            readonly property bool _assignmentActive: _actuators ? _actuators.motorAssignmentActive : false
            readonly property bool _multirotor: _actuators ? _actuators.isMultirotor : false
            // Output settings stay as they are while actuators are driven.
            readonly property bool _settingsEnabled: !testingSwitch.checked && !_assignmentActive

            MOXPalette { id: pagePalette }

            // Only web addresses are opened; anything else the metadata names is shown as text.
            function isWebAddress(url) { return /^https?:\/\//i.test(url) }
            function configShown(config) { return config.visible && (page._advanced || !config.advanced) }
            // The column of channel names ("Servo 1 (Servo 1):") as wide as its longest name, so
            // that no name runs into the first value beside it.
            function channelLabelWidth(channels) {
                let widest = ScreenTools.defaultFontPixelWidth * 14
                for (let i = 0; channels && i < channels.count; ++i) {
                    widest = Math.max(widest, Math.ceil(channelLabelMetrics.advanceWidth(channels.get(i).label + ":")) + 1)
                }
                return widest
            }
            FontMetrics {
                id: channelLabelMetrics
                font.pointSize: ScreenTools.defaultFontPointSize
                font.family: ScreenTools.normalFontFamily
            }

            Column {
                id: leftColumn
                spacing: page._margin
                visible: page._mixer !== null

                RowLayout {
                    visible: page._mixer && page._mixer.groups.count > 0
                    MOXLabel {
                        objectName: "geometryTitle"
                        text: page._mixer && page._mixer.title !== "" ? qsTr("Geometry") + ": " + page._mixer.title : qsTr("Geometry")
                        font.pointSize: ScreenTools.mediumFontPointSize
                    }
                    MOXLabel {
                        readonly property string _url: page._mixer ? page._mixer.helpUrl : ""
                        visible: _url !== ""
                        text: page.isWebAddress(_url) ? "<a href=\"" + _url + "\">?</a>" : _url
                        textFormat: page.isWebAddress(_url) ? Text.StyledText : Text.PlainText
                        linkColor: pagePalette.accent
                        onLinkActivated: (link) => { if (page.isWebAddress(link)) Qt.openUrlExternally(link) }
                    }
                }

                Rectangle {
                    visible: page._mixer && page._mixer.groups.count > 0
                    enabled: !testingSwitch.checked && !page._assignmentActive
                    width: geometryColumn.width + page._margin * 2
                    height: geometryColumn.height + page._margin * 2
                    color: pagePalette.windowPanel

                    Column {
                        id: geometryColumn
                        x: page._margin
                        y: page._margin
                        spacing: page._margin

                        Repeater {
                            model: page._mixer ? page._mixer.groups : null

                            Column {
                                id: mixerGroup
                                required property var object
                                readonly property real _labelWidth: page.channelLabelWidth(object.channels)
                                spacing: page._margin / 2

                                Row {
                                    spacing: page._margin
                                    MOXLabel { text: object.label; font.bold: true }
                                    ActuatorFact { visible: object.countParam !== null; fact: object.countParam ? object.countParam.fact : null }
                                }
                                Row {
                                    spacing: page._margin
                                    MOXLabel { text: ""; width: mixerGroup._labelWidth }
                                    Repeater {
                                        model: object.channelConfigs
                                        MOXLabel {
                                            required property var object
                                            text: object.label
                                            visible: page.configShown(object)
                                            width: ScreenTools.defaultFontPixelWidth * 10
                                        }
                                    }
                                }
                                Repeater {
                                    model: object.channels
                                    Row {
                                        required property var object
                                        readonly property var channel: object
                                        spacing: page._margin
                                        MOXLabel { text: channel.label + ":"; width: mixerGroup._labelWidth }
                                        Repeater {
                                            model: channel.configInstances
                                            ActuatorFact {
                                                required property var object
                                                visible: page.configShown(object.config) && object.visible
                                                enabled: object.enabled
                                                width: Math.max(implicitWidth, ScreenTools.defaultFontPixelWidth * 10)
                                                fact: object.fact
                                            }
                                        }
                                    }
                                }
                                Repeater {
                                    model: object.configParams
                                    Row {
                                        required property var object
                                        spacing: page._margin
                                        visible: page._advanced || !object.advanced
                                        MOXLabel { text: object.label + ":" }
                                        ActuatorFact { fact: object.fact }
                                    }
                                }
                            }
                        }
                    }
                }

                // The top view of the vehicle; during motor identification a click names the motor
                // that just turned.
                Image {
                    id: geometryImage
                    objectName: "geometryImage"
                    visible: page._multirotor
                    width: ScreenTools.defaultFontPixelHeight * 9
                    height: width
                    sourceSize: Qt.size(width, height)
                    cache: false
                    // The refresh flag and the palette are part of the address, so that a new
                    // geometry or theme asks for a new picture.
                    source: page._multirotor && setupPage._vehicle
                            ? "image://actuators/" + setupPage._vehicle.id + "/geometry/" + (page._actuators.imageRefreshFlag ? "1" : "0")
                              + "/" + pagePalette.globalTheme : ""

                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.LeftButton
                        onClicked: (mouse) => page._actuators.imageClicked(Qt.size(width, height), mouse.x, mouse.y)
                    }
                }

                MOXLabel { text: qsTr("Actuator Testing"); font.pointSize: ScreenTools.mediumFontPointSize }

                Rectangle {
                    readonly property var test: page._actuators ? page._actuators.actuatorTest : null
                    width: testingColumn.width + page._margin * 2
                    height: testingColumn.height + page._margin * 2
                    color: pagePalette.windowPanel

                    Column {
                        id: testingColumn
                        x: page._margin
                        y: page._margin
                        spacing: page._margin
                        readonly property var test: parent.test

                        function stopSliders() {
                            if (allMotorsSlider.visible) allMotorsSlider.stop()
                            for (let i = 0; i < sliderRepeater.count; i++) {
                                const item = sliderRepeater.itemAt(i)
                                if (item) item.stop()
                            }
                        }

                        MOXLabel {
                            visible: !testingColumn.test || testingColumn.test.actuators.count === 0
                            text: qsTr("Configure some outputs in order to test them.")
                        }

                        MOXCheckBoxSlider {
                            id: testingSwitch
                            objectName: "testingSwitch"
                            visible: testingColumn.test && testingColumn.test.actuators.count > 0
                            enabled: testingColumn.test && !testingColumn.test.hadFailure && !page._assignmentActive
                            text: checked ? qsTr("Careful: Actuator sliders are enabled") : qsTr("Propellers are removed - Enable sliders")
                            onCheckedChanged: {
                                if (!checked) {
                                    testingColumn.stopSliders()
                                }
                                testingColumn.test.setActive(checked)
                            }
                            Connections {
                                target: testingColumn.test
                                function onHadFailureChanged() { if (testingColumn.test.hadFailure) testingSwitch.checked = false }
                            }
                        }

                        Row {
                            visible: testingColumn.test && testingColumn.test.actuators.count > 0
                            enabled: testingSwitch.checked
                            spacing: page._margin

                            ActuatorSlider {
                                id: allMotorsSlider
                                objectName: "allMotorsSlider"
                                visible: testingColumn.test && testingColumn.test.allMotorsActuator !== null
                                channel: testingColumn.test && testingColumn.test.allMotorsActuator ? testingColumn.test.allMotorsActuator
                                                                                                    : { label: "", min: 0, max: 1, defaultValue: 0, isMotor: true }
                                onActuatorValueChanged: (value, sliderValue) => {
                                    stopTimer()
                                    for (let i = 0; i < sliderRepeater.count; i++) {
                                        const item = sliderRepeater.itemAt(i)
                                        if (item && item.channel.isMotor) item.value = sliderValue
                                    }
                                }
                            }

                            Repeater {
                                id: sliderRepeater
                                model: testingColumn.test ? testingColumn.test.actuators : null
                                ActuatorSlider {
                                    required property var object
                                    required property int index
                                    channel: object
                                    onActuatorValueChanged: (value, sliderValue) => {
                                        if (isNaN(value)) {
                                            testingColumn.test.stopControl(index)
                                            stop()
                                        } else {
                                            testingColumn.test.setChannelTo(index, value)
                                        }
                                    }
                                }
                            }
                        }

                        Flow {
                            visible: page._actuators && page._actuators.actuatorActions.count > 0
                            enabled: !testingSwitch.checked && !page._assignmentActive
                            spacing: page._margin
                            width: ScreenTools.defaultFontPixelWidth * 40

                            Repeater {
                                model: page._actuators ? page._actuators.actuatorActions : null
                                MOXButton {
                                    required property var object
                                    readonly property var group: object
                                    objectName: "actionGroup_" + group.label
                                    text: group.label
                                    onClicked: actionMenu.popup()
                                    MOXMenu {
                                        id: actionMenu
                                        Repeater {
                                            model: group.actions
                                            MOXMenuItem {
                                                required property var object
                                                text: object.label
                                                onTriggered: object.trigger()
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Column {
                id: rightColumn
                spacing: page._margin
                visible: page._actuators !== null

                MOXLabel { text: qsTr("Actuator Outputs"); font.pointSize: ScreenTools.mediumFontPointSize }
                MOXLabel {
                    objectName: "unsetRequiredFunctions"
                    visible: page._actuators && page._actuators.hasUnsetRequiredFunctions
                    text: qsTr("One or more actuator still needs to be assigned to an output.")
                    color: pagePalette.colorRed
                }

                // One tab per actuator output.
                MOXRadioButtonBar {
                    id: outputTabs
                    objectName: "outputTabs"
                    readonly property int count: model.length
                    model: {
                        const labels = []
                        const outputs = page._actuators ? page._actuators.actuatorOutputs : null
                        for (let i = 0; outputs && i < outputs.count; i++) {
                            labels.push(outputs.get(i).label)
                        }
                        return labels
                    }
                    onActivated: (index) => {
                        currentIndex = index
                        page._actuators.selectActuatorOutput(index)
                    }
                }

                Rectangle {
                    readonly property var output: page._actuators ? page._actuators.selectedActuatorOutput : null
                    visible: output !== null
                    width: outputColumn.width + page._margin * 2
                    height: outputColumn.height + page._margin * 2
                    color: pagePalette.windowPanel

                    Column {
                        id: outputColumn
                        x: page._margin
                        y: page._margin
                        spacing: page._margin
                        readonly property var output: parent.output

                        Row {
                            visible: page._multirotor
                            enabled: !testingSwitch.checked
                            spacing: page._margin

                            MOXButton {
                                objectName: "identifyMotorsButton"
                                text: qsTr("Identify & Assign Motors")
                                visible: !page._assignmentActive && outputColumn.output !== null && outputColumn.output.groupsVisible
                                enabled: page._actuators && page._actuators.motorAssignmentEnabled
                                onClicked: {
                                    if (page._actuators.initMotorAssignment()) {
                                        Aerivon.showMessageDialog(page, qsTr("Motor Order Identification and Assignment"),
                                                                  page._actuators.motorAssignmentMessage, Dialog.Yes | Dialog.No,
                                                                  function() { page._actuators.startMotorAssignment() })
                                    } else {
                                        Aerivon.showMessageDialog(page, qsTr("Error"), page._actuators.motorAssignmentMessage)
                                    }
                                }
                            }
                            MOXButton {
                                objectName: "spinMotorAgainButton"
                                text: qsTr("Spin Motor Again")
                                visible: page._assignmentActive
                                onClicked: page._actuators.spinCurrentMotor()
                            }
                            MOXButton {
                                objectName: "abortMotorAssignmentButton"
                                text: qsTr("Abort")
                                visible: page._assignmentActive
                                onClicked: page._actuators.abortMotorAssignment()
                            }
                        }

                        Row {
                            visible: outputColumn.output && outputColumn.output.enableParam !== null
                            enabled: page._settingsEnabled
                            spacing: page._margin
                            MOXLabel { text: outputColumn.output && outputColumn.output.enableParam ? outputColumn.output.enableParam.label + ":" : "" }
                            ActuatorFact { fact: outputColumn.output && outputColumn.output.enableParam ? outputColumn.output.enableParam.fact : null }
                        }

                        Repeater {
                            model: outputColumn.output && outputColumn.output.groupsVisible ? outputColumn.output.subgroups : null

                            Column {
                                id: outputSubgroup
                                required property var object
                                readonly property var subgroup: object
                                readonly property real _labelWidth: page.channelLabelWidth(subgroup.channels)
                                enabled: page._settingsEnabled
                                spacing: page._margin / 2

                                Row {
                                    visible: subgroup.label !== ""
                                    spacing: page._margin
                                    MOXLabel { text: subgroup.label; font.bold: true }
                                    ActuatorFact { visible: subgroup.primaryParam !== null; fact: subgroup.primaryParam ? subgroup.primaryParam.fact : null }
                                }
                                Row {
                                    spacing: page._margin
                                    MOXLabel { text: ""; width: outputSubgroup._labelWidth }
                                    Repeater {
                                        model: subgroup.channelConfigs
                                        MOXLabel {
                                            required property var object
                                            text: object.label
                                            visible: page.configShown(object)
                                            width: ScreenTools.defaultFontPixelWidth * 16
                                        }
                                    }
                                }
                                Repeater {
                                    model: subgroup.channels
                                    Row {
                                        required property var object
                                        readonly property var channel: object
                                        spacing: page._margin
                                        MOXLabel { text: channel.label + ":"; width: outputSubgroup._labelWidth }
                                        Repeater {
                                            model: channel.configInstances
                                            ActuatorFact {
                                                required property var object
                                                visible: page.configShown(object.config)
                                                width: Math.max(implicitWidth, ScreenTools.defaultFontPixelWidth * 16)
                                                fact: object.fact
                                            }
                                        }
                                    }
                                }
                                Repeater {
                                    model: subgroup.configParams
                                    Row {
                                        required property var object
                                        spacing: page._margin
                                        MOXLabel { text: object.label + ":" }
                                        ActuatorFact { fact: object.fact }
                                    }
                                }
                            }
                        }

                        Repeater {
                            model: outputColumn.output ? outputColumn.output.configParams : null
                            Row {
                                required property var object
                                enabled: page._settingsEnabled
                                spacing: page._margin
                                MOXLabel { text: object.label + ":" }
                                ActuatorFact { fact: object.fact }
                            }
                        }

                        Repeater {
                            model: outputColumn.output ? outputColumn.output.notes : []
                            MOXLabel {
                                required property var modelData
                                text: modelData
                                color: pagePalette.warningText
                            }
                        }
                    }
                }
            }
        }
    }
}
