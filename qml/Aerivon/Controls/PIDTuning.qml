import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtCharts
import MOX
import Aerivon.Controls

// Live controller tuning: a chart of the selected axis's response and setpoint next to sliders
// for the axis's gains. While the view exists the vehicle streams the tuning telemetry at a high
// rate (tuningMode); the gains shown when an axis is selected can be put back with "Restore From
// Clipboard" (a list kept by the view, not the system clipboard).
//
// axis: [{ name, plotTitle (optional), unit (optional, instead of `unit`), plot: [{ name, value }],
// params: [{ title, description, param, min, max, step }] }] where each plot entry's `value` reads
// live telemetry (a getter).
RowLayout {
    id: root

    property real availableWidth: width
    property real availableHeight: height
    property var axis: []
    property string unit: ""
    property string title: ""
    property int tuningMode: Vehicle.ModeDisabled
    property real chartDisplaySec: 8
    property bool showAutoModeChange: false
    property bool showAutoTuning: false
    property bool useAutoTuning: false
    /// The parameter access of the surrounding page (one of its own when the page has none).
    property var controller: ownController
    readonly property alias timeAxis: axisX
    readonly property alias valueAxis: axisY

    property int _currentAxis: 0
    property real _msecs: 0
    property real _lastSampleTime: 0
    property var _savedValues: []
    property var _savedNames: []
    property var _legend: []
    property bool _running: true
    readonly property var _colors: ["#21be2b", "#c62828", "#1565c0", "#f9a825", "#6a1b9a", "#00838f"]
    readonly property int _yTickSeparation: 5
    readonly property var _vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property bool _tuningPartVisible: !showAutoTuning || !useAutoTuning
    // The chart's six series, one per colour, made once and reused for every axis: a series
    // taken out of a chart may still be referred to by it until its next layout pass. Kept
    // here so that the script engine never collects one.
    property var _series: []
    // One column of gains, and how many the selected axis's gains take.
    readonly property real _gainWidth: ScreenTools.defaultFontPixelWidth * 50
    property int _gainColumns: 1

    spacing: ScreenTools.defaultFontPixelHeight / 2

    FactPanelController { id: ownController }
    MOXPalette {
        id: tuningPalette
        onPaletteChanged: root._applyChartColors()
    }

    // The current axis, read directly (handlers of _currentAxisChanged may run before a binding
    // on it is updated).
    function _entry(index) {
        return index >= 0 && index < axis.length ? axis[index] : null
    }

    function _parameterFact(name) {
        return controller && controller.parameterExists(-1, name) ? controller.getParameterFact(-1, name, false) : null
    }

    /// The current axis's parameter entries the vehicle has.
    function _existingParams() {
        const entry = _entry(_currentAxis)
        return entry ? entry.params.filter(param => _parameterFact(param.param) !== null) : []
    }

    function saveTuningParamValues() {
        const values = []
        const params = _existingParams()
        for (let i = 0; i < params.length; ++i) {
            const fact = _parameterFact(params[i].param)
            values.push(fact ? fact.valueString : "")
        }
        _savedNames = params.map(param => param.param)
        _savedValues = values
    }

    function resetToSavedTuningParamValues() {
        const params = _existingParams()
        for (let i = 0; i < params.length && i < _savedValues.length; ++i) {
            const fact = _parameterFact(params[i].param)
            if (fact && _savedValues[i] !== "") {
                fact.value = _savedValues[i]
            }
        }
    }

    // The chart's theme follows the palette; a theme resets the chart's colours, so they are set
    // again after it.
    function _applyChartColors() {
        chart.theme = tuningPalette.globalTheme === MOXPalette.Light ? ChartView.ChartThemeLight : ChartView.ChartThemeDark
        chart.backgroundColor = tuningPalette.window
        chart.plotAreaColor = tuningPalette.window
        const text = tuningPalette.textPrimary
        for (const axis of [axisX, axisY]) {
            axis.labelsColor = text
            axis.titleBrush = text
            axis.gridLineColor = Qt.rgba(text.r, text.g, text.b, 0.5)
            axis.minorGridLineColor = Qt.rgba(text.r, text.g, text.b, 0.3)
        }
        for (let i = 0; i < _series.length; ++i) {
            _series[i].color = _colors[i]
        }
    }

    function clearChart() {
        for (const series of _series) {
            series.clear()
        }
        axisX.min = 0
        axisX.max = 0
        axisY.min = 0
        axisY.max = 0
        _msecs = 0
        _lastSampleTime = 0
    }

    function axisIndexChanged() {
        const legend = []
        const entry = _entry(_currentAxis)
        const plot = entry ? entry.plot : []
        for (let i = 0; i < _series.length; ++i) {
            const series = _series[i]
            // Unused series stay empty (hiding a series makes the chart give it axes of its own).
            if (i < plot.length) {
                series.name = plot[i].name
                legend.push({ name: plot[i].name, color: _colors[i] })
            }
        }
        _legend = legend
        chartTitle.text = (entry ? (entry.plotTitle !== undefined ? entry.plotTitle : entry.name) : "") + " " + title
        saveTuningParamValues()
        clearChart()
    }

    function _roundDown(value) { return value % _yTickSeparation === 0 ? value : Math.floor((value - _yTickSeparation) / _yTickSeparation) * _yTickSeparation }
    function _roundUp(value) { return value % _yTickSeparation === 0 ? value : Math.floor((value + _yTickSeparation) / _yTickSeparation) * _yTickSeparation }

    /// One sample of every plotted value at the current time.
    function sample() {
        const now = Date.now()
        const seconds = _msecs / 1000
        axisX.max = seconds
        axisX.min = seconds - chartDisplaySec
        const entry = _entry(_currentAxis)
        const plot = entry ? entry.plot : []
        for (let i = 0; i < plot.length && i < _series.length; ++i) {
            const value = plot[i].value
            if (typeof value !== "number" || isNaN(value)) {
                continue
            }
            const series = _series[i]
            series.append(seconds, value)
            if (_msecs === 0) {
                axisY.min = value
                axisY.max = value
            } else {
                axisY.min = _roundDown(Math.min(axisY.min, value))
                axisY.max = _roundUp(Math.max(axisY.max, value))
            }
            // Three minutes of history.
            let old = 0
            while (old < series.count && series.at(old).x < seconds - 180) {
                ++old
            }
            if (old > 0) {
                series.removePoints(0, old)
            }
        }
        if (_lastSampleTime !== 0) {
            _msecs += now - _lastSampleTime
        }
        _lastSampleTime = now
    }

    function startStop() {
        _running = !_running
        _lastSampleTime = 0
        if (autoModeChange.checked && _vehicle) {
            _vehicle.flightMode = _running ? _vehicle.stabilizedFlightMode : _vehicle.pauseFlightMode
        }
    }

    on_CurrentAxisChanged: axisIndexChanged()

    Connections {
        target: root._vehicle
        function onArmedChanged() {
            if (root._vehicle.armed && !root._running) {
                root.startStop()
            }
        }
    }

    Timer {
        id: sampleTimer
        objectName: "pidTuning_sampleTimer"
        interval: 10
        repeat: true
        running: root._running && root.visible
        onTriggered: root.sample()
    }

    // Chart commands above the chart, then the chart, legend and mode switching: the column is as
    // high as the space given and the chart takes what the rest leaves, so that nothing of it lies
    // below the window's edge.
    ColumnLayout {
        Layout.alignment: Qt.AlignTop
        Layout.fillWidth: true
        Layout.preferredHeight: root.availableHeight
        spacing: ScreenTools.defaultFontPixelHeight / 4

        RowLayout {
            Layout.fillWidth: true
            MOXLabel {
                id: chartTitle
                objectName: "pidTuning_chartTitle"
                Layout.fillWidth: true
                elide: Text.ElideRight
            }
            MOXButton {
                objectName: "pidTuning_clear"
                text: qsTr("Clear")
                onClicked: root.clearChart()
            }
            MOXButton {
                objectName: "pidTuning_startStop"
                text: root._running ? qsTr("Stop") : qsTr("Start")
                onClicked: root.startStop()
            }
        }

        ChartView {
            id: chart
            objectName: "pidTuning_chart"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: ScreenTools.defaultFontPixelWidth * 40
            Layout.minimumHeight: ScreenTools.defaultFontPixelHeight * 8
            Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 15
            antialiasing: true
            legend.visible: false
            margins.top: 0
            margins.bottom: 0

            // The axes of every series; the series themselves are made with them (a series
            // declared here would first get axes of its own, which the chart keeps drawing).
            ValueAxis {
                id: axisX
                objectName: "pidTuning_axisX"
                min: 0
                max: 0
                labelFormat: "%.1f"
            }
            ValueAxis {
                id: axisY
                objectName: "pidTuning_axisY"
                min: 0
                max: 0
                titleText: {
                    const entry = root._entry(root._currentAxis)
                    return entry && entry.unit !== undefined ? entry.unit : root.unit
                }
                tickType: ValueAxis.TicksDynamic
                tickInterval: root._yTickSeparation
            }

            MouseArea {
                id: chartMouse
                anchors.fill: parent
                property real _pressX: 0
                property real _secondsPerPixel: 0
                onWheel: (wheel) => {
                    root.chartDisplaySec = wheel.angleDelta.y > 0 ? root.chartDisplaySec / 1.2 : root.chartDisplaySec * 1.2
                    axisX.min = axisX.max - root.chartDisplaySec
                }
                onPressed: (mouse) => {
                    _pressX = mouse.x
                    // The time of one pixel, measured where the drag starts.
                    const series = root._series[0]
                    _secondsPerPixel = chart.mapToValue(Qt.point(mouse.x + 1, mouse.y), series).x
                                       - chart.mapToValue(Qt.point(mouse.x, mouse.y), series).x
                    if (root._running) {
                        root.startStop()
                    }
                }
                onPositionChanged: (mouse) => {
                    if (!pressed || !isFinite(_secondsPerPixel)) {
                        return
                    }
                    const shift = (mouse.x - _pressX) * _secondsPerPixel
                    _pressX = mouse.x
                    axisX.min -= shift
                    axisX.max -= shift
                }
            }
        }

        // The time axis's title (drawn here: the chart repeats an axis title it is given).
        MOXLabel {
            objectName: "pidTuning_timeAxisTitle"
            Layout.alignment: Qt.AlignHCenter
            visible: !ScreenTools.isShortScreen
            text: qsTr("sec")
        }

        Flow {
            objectName: "pidTuning_legend"
            Layout.fillWidth: true
            spacing: ScreenTools.defaultFontPixelWidth

            Repeater {
                model: root._legend
                Row {
                    required property var modelData
                    spacing: ScreenTools.defaultFontPixelWidth / 2
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: ScreenTools.defaultFontPixelHeight
                        height: ScreenTools.defaultFontPixelHeight / 3
                        color: parent.modelData.color
                    }
                    MOXLabel { text: parent.modelData.name; font.pointSize: ScreenTools.smallFontPointSize }
                }
            }
        }

        // The gains as they were when the axis was chosen (or saved), to go back to.
        ColumnLayout {
            visible: root._tuningPartVisible
            spacing: ScreenTools.defaultFontPixelHeight / 4
            MOXLabel { text: qsTr("Clipboard Values:") }
            GridLayout {
                objectName: "pidTuning_clipboard"
                columns: 2
                columnSpacing: ScreenTools.defaultFontPixelWidth
                rowSpacing: 0
                MOXLayoutRepeater {
                    model: root._savedNames
                    MOXLabel {
                        required property var modelData
                        required property int index
                        Layout.row: index
                        Layout.column: 0
                        text: modelData
                    }
                }
                MOXLayoutRepeater {
                    model: root._savedValues
                    MOXLabel {
                        required property var modelData
                        required property int index
                        Layout.row: index
                        Layout.column: 1
                        text: modelData
                    }
                }
            }
            RowLayout {
                MOXButton {
                    objectName: "pidTuning_saveToClipboard"
                    text: qsTr("Save To Clipboard")
                    onClicked: root.saveTuningParamValues()
                }
                MOXButton {
                    objectName: "pidTuning_restoreFromClipboard"
                    text: qsTr("Restore From Clipboard")
                    onClicked: root.resetToSavedTuningParamValues()
                }
            }
        }

        MOXCheckBox {
            id: autoModeChange
            objectName: "pidTuning_autoModeChange"
            visible: root.showAutoModeChange
            text: qsTr("Automatic Flight Mode Switching")
            onClicked: if (checked && root._running) root.startStop()
        }
        MOXLabel {
            visible: autoModeChange.visible && autoModeChange.checked
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("Switches to 'Stabilized' when you click Start.") + "\n"
                  + qsTr("Switches to '%1' when you click Stop.").arg(root._vehicle ? root._vehicle.pauseFlightMode : "")
        }
    }

    // Gains of the selected axis: in more columns when one column of them would be higher than
    // the space given.
    ColumnLayout {
        id: gainsColumn
        Layout.alignment: Qt.AlignTop
        // Its own width: the chart takes what is left.
        Layout.preferredWidth: root._gainWidth * root._gainColumns + gainsColumn.spacing * (root._gainColumns - 1)
        Layout.minimumWidth: Layout.preferredWidth
        Layout.fillWidth: false
        spacing: ScreenTools.defaultFontPixelHeight / 2

        RowLayout {
            visible: root.showAutoTuning
            MOXRadioButton {
                objectName: "pidTuning_useAutoTuning"
                text: qsTr("Use auto-tuning")
                checked: root.useAutoTuning
                onClicked: root.useAutoTuning = true
            }
            MOXRadioButton {
                objectName: "pidTuning_useManualTuning"
                text: qsTr("Use manual tuning")
                checked: !root.useAutoTuning
                onClicked: root.useAutoTuning = false
            }
        }

        AutotuneUI {
            visible: root.showAutoTuning && root.useAutoTuning
            Layout.fillWidth: true
        }

        ColumnLayout {
            id: manualPart
            visible: root._tuningPartVisible
            Layout.fillWidth: true
            spacing: ScreenTools.defaultFontPixelHeight / 2

            MOXLabel {
                visible: root.axis.length > 1
                text: qsTr("Select Tuning:")
            }
            RowLayout {
                visible: root.axis.length > 1
                MOXLayoutRepeater {
                    model: root.axis
                    MOXRadioButton {
                        required property var modelData
                        required property int index
                        objectName: "pidTuning_axisButton_" + modelData.name.replace(/ /g, "")
                        text: modelData.name
                        checked: root._currentAxis === index
                        onClicked: root._currentAxis = index
                    }
                }
            }

            MOXLabel {
                objectName: "pidTuning_noGains"
                visible: root._existingParams().length === 0
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: qsTr("The vehicle has none of these gains.")
            }

            // Every axis's sliders exist at once; only the selected axis's are shown, so that a
            // switch never re-creates a slider (which could move a value that lies between ticks).
            MOXLayoutRepeater {
                model: root.axis
                GridLayout {
                    id: gains
                    required property var modelData
                    required property int index
                    // The room below the axis choice (to the bottom of the space given), and the highest box shown (a box's height does
                    // not depend on the columns: each column is as wide as one).
                    readonly property real _room: root.availableHeight - manualPart.y - y
                    // (A list property is no JavaScript array: it has no filter().)
                    readonly property var _shownBoxes: {
                        const shown = []
                        for (let i = 0; i < children.length; ++i) {
                            const child = children[i]
                            if (child.visible && child.objectName.startsWith("pidTuning_param_")) {
                                shown.push(child)
                            }
                        }
                        return shown
                    }
                    readonly property real _boxHeight: _shownBoxes.reduce((highest, box) => Math.max(highest, box.implicitHeight), 0)
                    readonly property int _perColumn: _boxHeight > 0 ? Math.max(1, Math.floor((_room + rowSpacing) / (_boxHeight + rowSpacing))) : 1
                    objectName: "pidTuning_gains_" + index
                    visible: root._currentAxis === index
                    Layout.fillWidth: true
                    columns: Math.max(1, Math.ceil(_shownBoxes.length / _perColumn))
                    flow: GridLayout.TopToBottom
                    rows: Math.max(1, Math.ceil(_shownBoxes.length / columns))
                    rowSpacing: ScreenTools.defaultFontPixelHeight / 2
                    columnSpacing: gainsColumn.spacing

                    Binding {
                        target: root
                        property: "_gainColumns"
                        value: gains.columns
                        when: gains.visible
                        restoreMode: Binding.RestoreNone
                    }

                    MOXLayoutRepeater {
                        model: gains.modelData.params
                        MOXGroupBox {
                            id: paramBox
                            required property var modelData
                            readonly property var fact: root._parameterFact(modelData.param)
                            objectName: "pidTuning_param_" + modelData.param
                            visible: fact !== null
                            Layout.fillWidth: true
                            Layout.preferredWidth: root._gainWidth
                            Layout.alignment: Qt.AlignTop
                            heading: modelData.title
                            headingDescription: modelData.description

                            FactSlider {
                                objectName: "pidTuning_slider_" + paramBox.modelData.param
                                Layout.fillWidth: true
                                fact: paramBox.fact
                                from: paramBox.modelData.min
                                to: paramBox.modelData.max
                                majorTickStepSize: paramBox.modelData.step
                            }
                        }
                    }
                }
            }

        }
    }

    Component.onCompleted: {
        const series = []
        for (let i = 0; i < _colors.length; ++i) {
            const line = chart.createSeries(ChartView.SeriesTypeLine, "", axisX, axisY)
            line.useOpenGL = false
            series.push(line)
        }
        _series = series
        _applyChartColors()
        axisIndexChanged()
        if (_vehicle) {
            _vehicle.setPIDTuningTelemetryMode(tuningMode)
        }
        saveTuningParamValues()
    }
    Component.onDestruction: {
        if (_vehicle) {
            _vehicle.setPIDTuningTelemetryMode(Vehicle.ModeDisabled)
        }
    }
}
