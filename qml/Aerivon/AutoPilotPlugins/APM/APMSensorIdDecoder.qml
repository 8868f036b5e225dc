import QtQuick
import MOX
import Aerivon.Controls

// The sensor behind a device-id parameter, as "QMC5883L (I2C1)"; empty for an id of 0.
MOXLabel {
    property var fact: null

    objectName: "apmSensorIdDecoder"
    text: fact && fact.name !== "" ? APMSensorIds.decode(fact.name, fact.rawValue) : ""
}
