import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The parameters recorded in the log, by default only those that differ from their defaults.
Item {
    id: root

    required property var logParser

    property var filteredParameters: []
    // The name column as wide as the widest name its rows show (a parameter name is up to 16
    // characters, of any width), never narrower than 20 characters.
    property real _nameColumnWidth: ScreenTools.defaultFontPixelWidth * 20
    function _nameShown(textWidth) {
        _nameColumnWidth = Math.max(_nameColumnWidth, Math.ceil(textWidth))
    }
    property alias changedOnly: changedOnlySwitch.checked

    function _number(value, parameter) {
        const number = Number(value)
        if (parameter.decimalPlaces !== undefined) {
            return number.toFixed(parameter.decimalPlaces)
        }
        return parameter.isFloat ? number.toFixed(6) : String(Math.round(number))
    }

    function valueText(parameter) {
        if (parameter.value === undefined || parameter.value === null) {
            return qsTr("N/A")
        }
        const strings = parameter.enumStrings
        const values = parameter.enumValues
        if (strings && values && strings.length > 0 && strings.length === values.length) {
            for (let i = 0; i < values.length; ++i) {
                if (Number(values[i]) === Number(parameter.value)) {
                    return strings[i] + " (" + Math.round(Number(parameter.value)) + ")"
                }
            }
        }
        const units = parameter.units ? String(parameter.units) : ""
        return _number(parameter.value, parameter) + (units !== "" ? " " + units : "")
    }

    function defaultText(parameter) {
        if (!parameter.hasDefault || parameter.defaultValue === undefined || parameter.defaultValue === null) {
            return ""
        }
        return qsTr(" (default: %1)").arg(_number(parameter.defaultValue, parameter))
    }

    function applyFilter() {
        const query = searchField.text.trim().toLowerCase()
        const parameters = logParser ? logParser.parameters : []
        const result = []
        for (let i = 0; i < parameters.length; ++i) {
            const parameter = parameters[i]
            if (changedOnly && parameter.hasDefault && parameter.isDefault) {
                continue
            }
            if (query !== "") {
                const haystack = [parameter.name, parameter.value, parameter.shortDescription].join(" ").toLowerCase()
                if (haystack.indexOf(query) < 0) {
                    continue
                }
            }
            result.push(parameter)
        }
        filteredParameters = result
    }

    Timer {
        id: filterTimer
        interval: 250
        onTriggered: root.applyFilter()
    }

    RowLayout {
        id: toolRow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top

        MOXTextField {
            id: searchField
            objectName: "logViewerParameters_search"
            Layout.fillWidth: true
            placeholderText: qsTr("Search parameters")
            onTextEdited: text === "" ? root.applyFilter() : filterTimer.restart()
            onAccepted: { filterTimer.stop(); root.applyFilter() }
        }
        MOXCheckBoxSlider {
            id: changedOnlySwitch
            objectName: "logViewerParameters_changedOnly"
            text: qsTr("Changed only")
            checked: true
            onCheckedChanged: root.applyFilter()
        }
    }

    ListView {
        id: parameterList
        objectName: "logViewerParameters_list"
        // No highlight: the default one would be animated after the current row at every layout.
        highlightFollowsCurrentItem: false
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: toolRow.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: ScreenTools.defaultFontPixelHeight / 2
        clip: true
        model: root.filteredParameters

        delegate: Rectangle {
            id: parameterRow
            required property var modelData
            required property int index
            readonly property bool _changed: modelData.hasDefault === true && modelData.isDefault === false
            width: parameterList.width
            height: rowContent.implicitHeight + ScreenTools.defaultFontPixelHeight / 2
            color: index % 2 === 0 ? Aerivon.globalPalette.windowCard : Aerivon.globalPalette.windowPanel

            RowLayout {
                id: rowContent
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.margins: ScreenTools.defaultFontPixelWidth
                spacing: ScreenTools.defaultFontPixelWidth

                Rectangle {
                    Layout.preferredWidth: ScreenTools.defaultFontPixelHeight / 2
                    Layout.preferredHeight: Layout.preferredWidth
                    radius: width / 2
                    color: parameterRow._changed ? "orange" : "transparent"
                }
                MOXLabel {
                    text: parameterRow.modelData.name
                    font.bold: parameterRow._changed
                    textFormat: Text.PlainText
                    Layout.preferredWidth: root._nameColumnWidth
                    elide: Text.ElideRight
                    onImplicitWidthChanged: root._nameShown(implicitWidth)
                    Component.onCompleted: root._nameShown(implicitWidth)
                }
                MOXLabel {
                    text: root.valueText(parameterRow.modelData)
                    textFormat: Text.PlainText
                    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 18
                }
                MOXLabel {
                    text: root.defaultText(parameterRow.modelData)
                    textFormat: Text.PlainText
                    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 18
                }
                MOXLabel {
                    text: parameterRow.modelData.shortDescription !== undefined ? parameterRow.modelData.shortDescription : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
        }
    }
}
