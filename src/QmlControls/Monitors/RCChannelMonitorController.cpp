/*
 * Splits a vehicle's channel list into one signal per channel, taken from either the clamped or
 * the raw source. The constructor and setClampValues both go through _followChannels, which leaves
 * exactly one source connected, or none without a vehicle.
 */
#include "RCChannelMonitorController.h"

#include "Vehicle.h"

RCChannelMonitorController::RCChannelMonitorController(QObject *parent)
    : FactPanelController(parent)
{
    _followChannels();
}

void RCChannelMonitorController::setClampValues(bool clampValues)
{
    if (clampValues == _clampValues) {
        return;
    }
    _clampValues = clampValues;
    _followChannels();
    emit clampValuesChanged();
}

void RCChannelMonitorController::_followChannels()
{
    if (!_vehicle) {
        return;
    }
    // Both are dropped first: a source left connected would mix raw with clamped values, and one
    // connected twice would deliver each update twice.
    disconnect(_vehicle, &Vehicle::rcChannelsClampedChanged, this, &RCChannelMonitorController::channelValuesChanged);
    disconnect(_vehicle, &Vehicle::rcChannelsRawChanged, this, &RCChannelMonitorController::channelValuesChanged);
    if (_clampValues) {
        connect(_vehicle, &Vehicle::rcChannelsClampedChanged, this, &RCChannelMonitorController::channelValuesChanged);
    } else {
        connect(_vehicle, &Vehicle::rcChannelsRawChanged, this, &RCChannelMonitorController::channelValuesChanged);
    }
}

void RCChannelMonitorController::channelValuesChanged(const QList<int> &pwmValues)
{
    const int count = int(pwmValues.size());
    // The count goes out before the values, so a display can make room for a new channel first.
    if (count != _channelCount) {
        _channelCount = count;
        emit channelCountChanged(_channelCount);
    }
    for (int i = 0; i < count; ++i) {
        emit channelValueChanged(i, pwmValues.at(i));
    }
}
