/*
 * Gives QML a set of read-only yes/no properties for showing or hiding actions, each computed by
 * its getter on demand. The class stores no answers, only the vehicle it asks. Properties differ
 * in how QML learns of changes: some are constant, the others name a signal.
 */
#pragma once

// What the vehicle's firmware plugin says the vehicle supports, read when asked. The answers
// that depend on the flight modes the vehicle advertised (pausing, guided actions, smart return
// and the others asked of the plugin's capabilities) change with them: flightModesChanged.

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

class Vehicle;

// A property marked CONSTANT is not watched by bindings, so it suits only answers that stay the
// same while the object lives. One that can change needs a NOTIFY signal.
class VehicleSupports : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(bool throttleModeCenterZero READ throttleModeCenterZero CONSTANT)
    Q_PROPERTY(bool negativeThrust READ negativeThrust CONSTANT)
    Q_PROPERTY(bool jsButton READ jsButton CONSTANT)
    Q_PROPERTY(bool radio READ radio CONSTANT)
    Q_PROPERTY(bool motorInterference READ motorInterference CONSTANT)
    Q_PROPERTY(bool smartRTL READ smartRTL NOTIFY flightModesChanged)
    Q_PROPERTY(bool terrainFrame READ terrainFrame NOTIFY terrainFrameChanged)
    Q_PROPERTY(bool pauseVehicle READ pauseVehicle NOTIFY flightModesChanged)
    Q_PROPERTY(bool guidedMode READ guidedMode NOTIFY flightModesChanged)
    Q_PROPERTY(bool orbitMode READ orbitMode NOTIFY flightModesChanged)
    Q_PROPERTY(bool takeoffMissionCommand READ takeoffMissionCommand NOTIFY flightModesChanged)
    Q_PROPERTY(bool roiMode READ roiMode NOTIFY flightModesChanged)
    Q_PROPERTY(bool changeHeading READ changeHeading NOTIFY flightModesChanged)
    Q_PROPERTY(bool guidedTakeoffWithAltitude READ guidedTakeoffWithAltitude NOTIFY flightModesChanged)
    Q_PROPERTY(bool guidedTakeoffWithoutAltitude READ guidedTakeoffWithoutAltitude NOTIFY flightModesChanged)
    Q_PROPERTY(bool vtolMulticopterTakeoff READ vtolMulticopterTakeoff NOTIFY vtolMulticopterTakeoffChanged)

public:
    // The vehicle becomes the QObject parent and must not be null, since its signal is connected
    // at once.
    explicit VehicleSupports(Vehicle *vehicle);

    bool throttleModeCenterZero() const;
    bool negativeThrust() const;
    bool jsButton() const;
    bool radio() const;
    bool motorInterference() const;
    bool smartRTL() const;
    bool terrainFrame() const;
    bool pauseVehicle() const;
    bool guidedMode() const;
    bool orbitMode() const;
    bool takeoffMissionCommand() const;
    bool roiMode() const;
    bool changeHeading() const;
    bool guidedTakeoffWithAltitude() const;
    bool guidedTakeoffWithoutAltitude() const;
    bool vtolMulticopterTakeoff() const;

signals:
    void terrainFrameChanged();
    // Carries no value: bindings call the getters again, which ask the plugin anew.
    void flightModesChanged();
    void vtolMulticopterTakeoffChanged();

private:
    bool _has(uint32_t bits) const;

    // Not owned; as the parent, the vehicle deletes this object.
    Vehicle *_vehicle = nullptr;
};
