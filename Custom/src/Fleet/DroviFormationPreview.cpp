#include "DroviFormationPreview.h"

#include <QtCore/QVariantMap>

#include <algorithm>
#include <cmath>

#include "QtRuntimeScheduler.h"

MOX_LOGGING_CATEGORY(DroviFormationPreviewLog, "Drovi.Fleet.DroviFormationPreview")

DroviFormationPreview::DroviFormationPreview(QObject *parent, RuntimeScheduler *scheduler)
    : QObject(parent)
    , _scheduler(scheduler ? scheduler : new QtRuntimeScheduler(this))
    , _tick(_scheduler, this)
{
    _positions = sample(0.0);
    emit updated();
}

DroviFormationPreview::~DroviFormationPreview() = default;

bool DroviFormationPreview::configure(int count, int shape, double spacing, int route, double speed, double altitude)
{
    if ((count < kMinimumCount) || (count > kMaximumCount) || (shape < LineAbreast) || (shape > Wedge)
        || (route < Straight) || (route > ArcTurn) || !_within(spacing, 1.0, 1000.0) || !_within(speed, 0.1, 50.0)
        || !_within(altitude, 1.0, 500.0)) {
        qCDebug(DroviFormationPreviewLog) << "Configuration refused:" << count << shape << spacing << route << speed << altitude;
        return false;
    }
    _tick.cancel();
    _count = count;
    _shape = shape;
    _spacing = spacing;
    _route = route;
    _speed = speed;
    _altitude = altitude;
    reset();
    return true;
}

void DroviFormationPreview::play()
{
    if (_tick.isValid()) {
        return;
    }
    _clockStartUs = _scheduler->nowUs();
    (void) _tick.scheduleRepeating(std::chrono::milliseconds(kTickIntervalMs), [this]() { _tickOnce(); });
    emit updated();
}

void DroviFormationPreview::pause()
{
    if (!_tick.isValid()) {
        return;
    }
    _tickOnce();
    _tick.cancel();
    emit updated();
}

void DroviFormationPreview::reset()
{
    _tick.cancel();
    _elapsedUs = 0;
    _positions = sample(0.0);
    emit updated();
}

void DroviFormationPreview::_tickOnce()
{
    const qint64 nowUs = _scheduler->nowUs();
    const qint64 passedUs = std::max<qint64>(0, nowUs - _clockStartUs);
    _clockStartUs = nowUs;
    _elapsedUs = std::min(_elapsedUs + passedUs, kRunUs);
    if (_elapsedUs >= kRunUs) {
        _tick.cancel();
    }
    _positions = sample(elapsedSeconds());
    emit updated();
}

QVariantList DroviFormationPreview::sample(double seconds) const
{
    if (!_within(seconds, 0.0, kSampleLimitSeconds)) {
        return {};
    }

    // The leader's point and the velocity every aircraft shares.
    double north = 0.0;
    double east = 0.0;
    double velocityNorth = 0.0;
    double velocityEast = 0.0;
    if (_route == ArcTurn) {
        // A turn from north towards east around a centre R metres east of the start.
        const double radius = std::max(_count * _spacing, kMinimumArcRadius);
        const double angle = (_speed / radius) * seconds;
        north = radius * std::sin(angle);
        east = radius * (1.0 - std::cos(angle));
        velocityNorth = _speed * std::cos(angle);
        velocityEast = _speed * std::sin(angle);
    } else {
        north = _speed * seconds;
        velocityNorth = _speed;
    }

    QVariantList entries;
    entries.reserve(_count);
    for (int i = 0; i < _count; ++i) {
        double offsetNorth = 0.0;
        double offsetEast = 0.0;
        switch (_shape) {
        case Column:
            offsetNorth = -i * _spacing;
            break;
        case Wedge:
            if (i > 0) {
                // Slots 2 and 3 form the first pair behind the leader, 4 and 5 the second, ...
                const int rank = (i + 1) / 2;
                offsetNorth = -rank * _spacing;
                offsetEast = ((i % 2) == 1 ? -rank : rank) * _spacing;
            }
            break;
        case LineAbreast:
        default:
            offsetEast = i * _spacing;
            break;
        }
        entries.append(QVariantMap{
            {QStringLiteral("slot"), i + 1},
            {QStringLiteral("north"), north + offsetNorth},
            {QStringLiteral("east"), east + offsetEast},
            {QStringLiteral("altitude"), _altitude},
            {QStringLiteral("velocityNorth"), velocityNorth},
            {QStringLiteral("velocityEast"), velocityEast},
        });
    }
    return entries;
}

bool DroviFormationPreview::_within(double value, double minimum, double maximum)
{
    return std::isfinite(value) && (value >= minimum) && (value <= maximum);
}
