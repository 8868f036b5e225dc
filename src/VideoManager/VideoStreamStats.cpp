/*
 * Holds the latest figures of a stream and announces them through one shared signal, raised only
 * when something changed.
 */
#include "VideoStreamStats.h"

VideoStreamStats::VideoStreamStats(QObject *parent)
    : QObject(parent)
{
}

void VideoStreamStats::update(double fps, double droppedFps, double lossPercent, double bitrateKbps)
{
    // The first report after reset() is announced even if its figures equal the cleared ones.
    if (_valid && (_fps == fps) && (_droppedFps == droppedFps) && (_lossPercent == lossPercent) && (_bitrateKbps == bitrateKbps)) {
        return;
    }
    _valid = true;
    _fps = fps;
    _droppedFps = droppedFps;
    _lossPercent = lossPercent;
    _bitrateKbps = bitrateKbps;
    emit changed();
}

void VideoStreamStats::reset()
{
    if (!_valid) {
        return;
    }
    _valid = false;
    _fps = 0;
    _droppedFps = 0;
    _lossPercent = 0;
    _bitrateKbps = -1;
    emit changed();
}
