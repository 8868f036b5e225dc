.pragma library

// Attitude and heading readings as the instruments use them; a reading that is not a finite
// number or lies outside what a vehicle can report is unknown and shown as such.

// Roll in degrees, NaN when unknown.
function roll(value) {
    const number = Number(value)
    return (value !== null && value !== undefined && isFinite(number) && Math.abs(number) <= 180) ? number : NaN
}

// Pitch in degrees, NaN when unknown.
function pitch(value) {
    const number = Number(value)
    return (value !== null && value !== undefined && isFinite(number) && Math.abs(number) <= 90) ? number : NaN
}

// Heading in degrees 0..360, NaN when unknown. Headings of -360..720 are folded into 0..360.
function heading(value) {
    const number = Number(value)
    if (value === null || value === undefined || !isFinite(number) || number < -360 || number > 720) {
        return NaN
    }
    return ((number % 360) + 360) % 360
}

// The heading as shown under the compass: whole degrees with "°", or "--".
function headingText(value) {
    const degrees = heading(value)
    return isNaN(degrees) ? "--" : Math.round(degrees) % 360 + "°"
}
