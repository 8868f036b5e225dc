.pragma library

// The six sides of an orientation calibration: their names, the controller properties that
// carry their state and use, their still pictures, and the route that suggests the side to tip
// the vehicle onto next (a neighbouring side first, upside down last).

var sideIds = ["level", "nose", "left", "tail", "right", "flipped"]

var _sides = {
    level:   { name: qsTr("Level"),       state: "orientationCalDownSideState",       visible: "orientationCalDownSideVisible",       picture: "VehicleDown" },
    nose:    { name: qsTr("Nose down"),   state: "orientationCalNoseDownSideState",   visible: "orientationCalNoseDownSideVisible",   picture: "VehicleNoseDown" },
    left:    { name: qsTr("Left side"),   state: "orientationCalLeftSideState",       visible: "orientationCalLeftSideVisible",       picture: "VehicleLeft" },
    tail:    { name: qsTr("Tail down"),   state: "orientationCalTailDownSideState",   visible: "orientationCalTailDownSideVisible",   picture: "VehicleTailDown" },
    right:   { name: qsTr("Right side"),  state: "orientationCalRightSideState",      visible: "orientationCalRightSideVisible",      picture: "VehicleRight" },
    flipped: { name: qsTr("Upside down"), state: "orientationCalUpsideDownSideState", visible: "orientationCalUpsideDownSideVisible", picture: "VehicleUpsideDown" },
}

var _opposites = { level: "flipped", flipped: "level", nose: "tail", tail: "nose", left: "right", right: "left" }

function stateProperty(side) { return _sides[side] ? _sides[side].state : "" }
function visibleProperty(side) { return _sides[side] ? _sides[side].visible : "" }
function sideName(side) { return _sides.hasOwnProperty(side) ? _sides[side].name : "" }
function opposite(side) { return _opposites.hasOwnProperty(side) ? _opposites[side] : "" }

function imageSource(side, rotating) {
    if (!_sides.hasOwnProperty(side)) {
        return ""
    }
    return "qrc:///qmlimages/" + _sides[side].picture + (rotating ? "Rotate" : "") + ".png"
}

function adjacent(from, to) {
    return _sides.hasOwnProperty(from) && _sides.hasOwnProperty(to) && from !== to && opposite(from) !== to
}

// The cheapest side not yet done: its place in the route, 100 more when it is not next to the
// current side, 10 more for upside down. The earlier side wins a tie.
function suggestNext(current, done) {
    const hasCurrent = _sides.hasOwnProperty(current)
    let best = ""
    let bestCost = Infinity
    for (let i = 0; i < sideIds.length; i++) {
        const side = sideIds[i]
        if (side === current || done.indexOf(side) >= 0) {
            continue
        }
        let cost = i
        if (hasCurrent && !adjacent(current, side)) {
            cost += 100
        }
        if (side === "flipped") {
            cost += 10
        }
        if (cost < bestCost) {
            best = side
            bestCost = cost
        }
    }
    return best
}
