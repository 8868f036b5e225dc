#pragma once

#include "FactPanelController.h"

#include <QtCore/QList>

/// Relays the radio channel values of the panel's vehicle to a channel bar display, following
/// either the clamped or the raw channel values.
class RCChannelMonitorController : public FactPanelController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int channelCount READ channelCount NOTIFY channelCountChanged)
    Q_PROPERTY(bool clampValues READ clampValues WRITE setClampValues NOTIFY clampValuesChanged)

public:
    explicit RCChannelMonitorController(QObject *parent = nullptr);

    int channelCount() const { return _channelCount; }
    bool clampValues() const { return _clampValues; }
    void setClampValues(bool clampValues);

signals:
    void channelCountChanged(int channelCount);
    void clampValuesChanged();
    void channelValueChanged(int channel, int rcValue);

private slots:
    void channelValuesChanged(const QList<int> &pwmValues);

private:
    void _followChannels();

    int _channelCount = 0;
    bool _clampValues = true;
};
