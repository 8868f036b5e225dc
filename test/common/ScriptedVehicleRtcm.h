#pragma once

#include "ScriptedVehicle.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>

/// The vehicle side of GPS_RTCM_DATA, as an autopilot handles it: unfragmented messages pass on
/// as they come; fragments of one sequence id are joined in fragment-id order and passed on when
/// a fragment is shorter than 180 bytes or the fourth fragment arrived. A fragment out of order or
/// of another sequence id drops the partial frame. What is passed on is kept for the tests.
class ScriptedVehicleRtcm
{
public:
    static ScriptedVehicleRtcm *install(ScriptedVehicle &vehicle);

    /// Every block passed on to the vehicle's GNSS, in order.
    const QList<QByteArray> &injected() const { return _injected; }
    QByteArray injectedBytes() const { return _injected.join(); }
    int droppedFragments() const { return _droppedFragments; }
    void clear() { _injected.clear(); _partial.clear(); _droppedFragments = 0; }

private:
    void _handle(const mavlink_message_t &message);

    QList<QByteArray> _injected;
    QByteArray _partial;
    int _nextFragment = 0;
    int _sequence = -1;
    int _droppedFragments = 0;
};
