#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

// Figures of one received stream, refreshed once a second while it plays: frames shown per
// second, frames the decoder dropped per second, the share of RTP packets lost, and the
// incoming bit rate (-1 where the receiver cannot count it).
class VideoStreamStats : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(bool valid READ valid NOTIFY changed)
    Q_PROPERTY(double fps READ fps NOTIFY changed)
    Q_PROPERTY(double droppedFps READ droppedFps NOTIFY changed)
    Q_PROPERTY(double lossPercent READ lossPercent NOTIFY changed)
    Q_PROPERTY(double bitrateKbps READ bitrateKbps NOTIFY changed)

public:
    explicit VideoStreamStats(QObject *parent = nullptr);

    bool valid() const { return _valid; }
    double fps() const { return _fps; }
    double droppedFps() const { return _droppedFps; }
    double lossPercent() const { return _lossPercent; }
    double bitrateKbps() const { return _bitrateKbps; }

    void update(double fps, double droppedFps, double lossPercent, double bitrateKbps);
    void reset();

signals:
    void changed();

private:
    bool _valid = false;
    double _fps = 0;
    double _droppedFps = 0;
    double _lossPercent = 0;
    double _bitrateKbps = -1;
};
