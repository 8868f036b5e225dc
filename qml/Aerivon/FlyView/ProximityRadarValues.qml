import QtQuick

// A vehicle's distance sensors in the eight horizontal directions, sector 0 ahead and then
// clockwise in 45° steps: the distances (NaN where nothing is measured), their texts, the
// sensors' maximum distance and whether the vehicle reports any of it.
QtObject {
    id: values

    property var vehicle: null

    readonly property var _sensors: vehicle ? vehicle.distanceSensor : null
    readonly property bool telemetryAvailable: _sensors !== null && _sensors.telemetryAvailable === true
    readonly property var _facts: _sensors ? [_sensors.rotationNone, _sensors.rotationYaw45, _sensors.rotationYaw90, _sensors.rotationYaw135,
                                              _sensors.rotationYaw180, _sensors.rotationYaw225, _sensors.rotationYaw270, _sensors.rotationYaw315] : []
    readonly property var distances: _facts.length === 8 ? _facts.map((fact) => Number(fact.rawValue)) : [NaN, NaN, NaN, NaN, NaN, NaN, NaN, NaN]
    readonly property var valueTexts: _facts.length === 8 ? _facts.map((fact) => fact.valueString) : Array(8).fill("\u2013.\u2013\u2013")
    readonly property real maxDistance: _sensors ? Number(_sensors.maxDistance.rawValue) : NaN

    // Emitted whenever a distance changes.
    signal rotationValueChanged()
    onDistancesChanged: rotationValueChanged()
}
