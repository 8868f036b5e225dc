.pragma library

// Return and landing of PX4: the route home, what happens on arrival, the descent and touchdown.

function returnLandRows() {
    return [
        { id: "route", group: qsTr("Return"), title: qsTr("Route"),
          description: qsTr("Where the vehicle goes and how high it flies. Used by every Return action, including the failsafes."),
          cells: [ { label: qsTr("Destination"), param: "RTL_TYPE" },
                   { label: qsTr("Climb to altitude"), param: "RTL_RETURN_ALT" },
                   { label: qsTr("Cone: special rules within"), param: "RTL_MIN_DIST" },
                   { label: qsTr("Altitude cone half-angle"), param: "RTL_CONE_ANG" },
                   { label: qsTr("Require approach"), param: "RTL_APPR_FORCE" } ] },
        { id: "arrival", group: qsTr("Return"), title: qsTr("Arrival"), description: qsTr("What the vehicle does once it reaches the destination."),
          cells: [ { label: qsTr("Loiter altitude"), param: "RTL_DESCEND_ALT" },
                   { label: qsTr("Loiter time before landing"), param: "RTL_LAND_DELAY", note: qsTr("-1 loiters and does not land.") },
                   { label: qsTr("Loiter radius"), param: "RTL_LOITER_RAD", vehicles: ["fixedWing", "vtol"] } ] },
        { id: "descent", group: qsTr("Landing"), title: qsTr("Descent"), vehicles: ["multiRotor", "vtol"],
          description: qsTr("How fast the vehicle descends as it gets close to the ground."),
          cells: [ { label: qsTr("Slow descent below"), param: "MPC_LAND_ALT1", note: qsTr("Must be higher than the landing speed altitude.") },
                   { label: qsTr("Landing speed below"), param: "MPC_LAND_ALT2", note: qsTr("Must be lower than the slow descent altitude.") },
                   { label: qsTr("Landing descent rate"), param: "MPC_LAND_SPEED", overriddenBy: "MPC_Z_VEL_ALL",
                     note: qsTr("Not editable while the overall vertical velocity limit on the Flight Behavior page is on.") } ] },
        { id: "touchdown", group: qsTr("Landing"), title: qsTr("Touchdown"), description: qsTr("What happens when the vehicle lands."),
          cells: [ { label: qsTr("Precision landing"), param: "RTL_PLD_MD" },
                   { label: qsTr("Disarm after landing"), param: "COM_DISARM_LAND", note: qsTr("0 or negative disables.") } ] },
    ]
}

function cellOverridden(cell, rawValueOf) {
    if (cell.overriddenBy === undefined) {
        return false
    }
    const value = rawValueOf(cell.overriddenBy)
    return value !== undefined && value >= 0
}
