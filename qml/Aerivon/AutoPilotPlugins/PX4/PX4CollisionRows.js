.pragma library

// Collision prevention of PX4: the distance it keeps and how it steers.

function collisionRows() {
    const active = [ { param: "CP_DIST", op: "gt", value: 0 } ]
    return [
        { id: "prevention", group: qsTr("Collision Prevention"), title: qsTr("Prevention"), activeWhen: active,
          description: qsTr("Keeps the vehicle away from obstacles seen by distance sensors or a companion computer. Position mode only."),
          cells: [ { label: qsTr("Minimum distance"), param: "CP_DIST", note: qsTr("0 or negative disables.") },
                   { label: qsTr("Move without sensor data"), param: "CP_GO_NO_DATA", note: qsTr("Allows moving where no sensor is looking.") } ] },
        { id: "tuning", group: qsTr("Collision Prevention"), title: qsTr("Tuning"), activeWhen: active,
          description: qsTr("The defaults suit most vehicles."),
          cells: [ { label: qsTr("Sensor and control delay"), param: "CP_DELAY" },
                   { label: qsTr("Guidance angle"), param: "CP_GUIDE_ANG", note: qsTr("How far the vehicle may steer left or right of the commanded direction.") } ] },
    ]
}
