.pragma library

// The unit settings a system of units sets, as the values of the units settings' enumerations:
// horizontal and vertical distance (feet 0, metres 1), area (square feet 0, square metres 1),
// speed (feet per second 0, metres per second 1) and temperature (Celsius 0, Fahrenheit 1).
const metric = { horizontalDistanceUnits: 1, verticalDistanceUnits: 1, areaUnits: 1, speedUnits: 1, temperatureUnits: 0 }
const imperial = { horizontalDistanceUnits: 0, verticalDistanceUnits: 0, areaUnits: 0, speedUnits: 0, temperatureUnits: 1 }

// Sets every unit setting of `units` (an object with the five facts) to the system's value; a
// setting that is hidden (userVisible false) keeps its value.
function apply(units, useMetric) {
    const values = useMetric ? metric : imperial
    for (const name in values) {
        const fact = units ? units[name] : null
        if (fact && fact.userVisible !== false) {
            fact.rawValue = values[name]
        }
    }
}

function isMetric(units) {
    return !!units && !!units.horizontalDistanceUnits && Number(units.horizontalDistanceUnits.rawValue) === 1
}
