import QtQuick
import QtQuick3D
import QtPositioning

import MOX
import Aerivon.Controls
import Aerivon.Viewer3D

// A quadcopter model that follows a vehicle: position (east and north of the scene reference,
// height above home), heading, roll and pitch, propellers by armed and airborne state, and the
// vehicle id as a red label. Every pose input that is not a finite number counts as 0.
Node {
    id: drone

    property var vehicle
    property var gpsRef: QtPositioning.coordinate(0, 0, 0)
    property double altitudeBias: 0
    property alias modelScale: innerNode.scale

    readonly property double heading: vehicle ? _finiteOr(vehicle.heading.value, 0) : 0
    readonly property double pitch: vehicle ? _finiteOr(vehicle.pitch.value, 0) : 0
    readonly property double roll: vehicle ? _finiteOr(vehicle.roll.value, 0) : 0
    readonly property double pose_x: _finiteOr(geoCoordinate.localCoordinate.x, 0) * 10
    readonly property double pose_y: _finiteOr(geoCoordinate.localCoordinate.y, 0) * 10
    readonly property double pose_z: ((vehicle ? _finiteOr(vehicle.altitudeRelative.rawValue, 0) : 0) + altitudeBias) * 10
    // armed + airborne: 0 still, 1 armed on the ground, 2 armed in the air.
    readonly property int flightMode: vehicle ? (vehicle.armed ? 1 : 0) + (vehicle.airborne ? 1 : 0) : 0

    readonly property int _angleAnimationDuration: 100
    readonly property int _poseAnimationDuration: 200

    function _finiteOr(value, fallback) {
        return (typeof value === "number" && isFinite(value)) ? value : fallback
    }

    position: Qt.vector3d(pose_x, pose_y, pose_z)
    rotation: Quaternion.fromEulerAngles(0, 0, 90 - heading)

    Behavior on position {
        Vector3dAnimation {
            duration: drone._poseAnimationDuration
            easing.type: Easing.Linear
        }
    }
    Behavior on rotation {
        QuaternionAnimation {
            duration: drone._angleAnimationDuration
            type: QuaternionAnimation.Slerp
        }
    }

    Viewer3DGeoCoordinateType {
        id: geoCoordinate
        gpsRef: drone.gpsRef
        coordinate: drone.vehicle ? drone.vehicle.coordinate : QtPositioning.coordinate(0, 0, 0)
    }

    // The id turns with the heading but not with roll and pitch.
    Node {
        objectName: "viewer3DDroneLabel"
        // 2D items in a 3D node are not its object children: reach the text through here.
        readonly property alias text: idText
        eulerRotation.x: 90
        position: Qt.vector3d(-10, 0, 30)

        Text {
            id: idText
            color: "red"
            font.family: ScreenTools.normalFontFamily
            font.pixelSize: 25
            text: drone.vehicle ? Number(drone.vehicle.id).toString() : ""
        }
    }

    Node {
        id: attitudeNode
        rotation: Quaternion.fromEulerAngles(drone.roll, -drone.pitch, 0)

        Behavior on rotation {
            QuaternionAnimation {
                duration: drone._angleAnimationDuration
                type: QuaternionAnimation.Slerp
            }
        }

        // The model frame is y up; the scene is z up.
        Node {
            eulerRotation.x: 90

            Node {
                id: innerNode
                eulerRotation: Qt.vector3d(0, 90, 0)

                Node {
                    id: partsNode
                    eulerRotation: Qt.vector3d(0, 45, 0)
                    position: Qt.vector3d(-640, -360, -155)

                    DronePart { meshSource: "Djif450/DroneModel_arm_1/node.mesh"; baseColor: "white"; metalness: 0.2 }
                    DronePart { meshSource: "Djif450/DroneModel_arm_2/node.mesh"; baseColor: "red"; metalness: 0.2 }
                    DronePart { meshSource: "Djif450/DroneModel_arm_3/node.mesh"; baseColor: "red"; metalness: 0.2 }
                    DronePart { meshSource: "Djif450/DroneModel_arm_4/node.mesh"; baseColor: "red"; metalness: 0.2 }
                    DronePart { meshSource: "Djif450/DroneModel_BLDC_1/node.mesh"; baseColor: "black"; indexOfRefraction: 2.0; metalness: 0.9 }
                    DronePart { meshSource: "Djif450/DroneModel_BLDC_2/node.mesh"; baseColor: "black"; indexOfRefraction: 2.0; metalness: 0.9 }
                    DronePart { meshSource: "Djif450/DroneModel_BLDC_3/node.mesh"; baseColor: "black"; indexOfRefraction: 2.0; metalness: 0.9 }
                    DronePart { meshSource: "Djif450/DroneModel_BLDC_4/node.mesh"; baseColor: "black"; indexOfRefraction: 2.0; metalness: 0.9 }
                    DronePart { meshSource: "Djif450/DroneModel_Base_Top_1/node.mesh"; baseColor: "black"; indexOfRefraction: 2.0; metalness: 0.9 }
                    DronePart { meshSource: "Djif450/DroneModel_Base_bottom_1/node.mesh"; baseColor: "gray"; indexOfRefraction: 2.0; metalness: 0.9 }

                    // Opposite propellers turn the same way, neighbours the other way.
                    AnimatedPropeller {
                        meshSource: "Djif450/DroneModel_propeller22_1/node.mesh"
                        pivotPoint: Qt.vector3d(343.50, 404.07, 783.00)
                        rotationTarget: -360
                        flightMode: drone.flightMode
                    }
                    AnimatedPropeller {
                        meshSource: "Djif450/DroneModel_propeller22_2/node.mesh"
                        pivotPoint: Qt.vector3d(343.42, 404.16, 333.06)
                        rotationTarget: -360
                        flightMode: drone.flightMode
                    }
                    AnimatedPropeller {
                        meshSource: "Djif450/DroneModel_propeller2_2/node.mesh"
                        pivotPoint: Qt.vector3d(119.51, 402.66, 557.75)
                        rotationTarget: 360
                        flightMode: drone.flightMode
                    }
                    AnimatedPropeller {
                        meshSource: "Djif450/DroneModel_propeller2_7/node.mesh"
                        pivotPoint: Qt.vector3d(567.97, 404.00, 558.26)
                        rotationTarget: 360
                        flightMode: drone.flightMode
                    }
                }
            }
        }
    }
}
