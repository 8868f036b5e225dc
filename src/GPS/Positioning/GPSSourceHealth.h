#pragma once

#include <QtCore/QObject>

#include <optional>

#include "GPSObservation.h"
#include "MOXLoggingCategory.h"
#include "ScheduledTask.h"

MOX_DECLARE_LOGGING_CATEGORY(GPSSourceHealthLog)

class RuntimeScheduler;

/// Freshness of one ground-station position source: holds its latest observation, hands it out
/// only while it is recent and trusted, and turns Stale by itself when it grows too old. Times are
/// the scheduler's monotonic clock. GUI thread.
class GPSSourceHealth : public QObject
{
    Q_OBJECT

public:
    enum class State : qint32 { NoData = 0, Usable = 1, Invalid = 2, Stale = 3 };
    Q_ENUM(State)

    static constexpr qint64 kMaxAgeMs = 5000;

    explicit GPSSourceHealth(QObject *parent = nullptr, RuntimeScheduler *scheduler = nullptr);
    ~GPSSourceHealth() override;

    void updatePosition(const GPSObservation &observation);
    void clear();
    /// The source reported a failure: the stored observation is no longer handed out.
    void markInvalid();
    /// The observation prepared for the use, while it is younger than both the limit and the
    /// maximum age and trusted.
    std::optional<GPSObservation> freshObservation(GPSObservationUse use, std::optional<qint64> maxAgeMs = std::nullopt) const;

    State state() const { return _state; }
    quint64 updateCount() const { return _updateCount; }
    const GPSObservation &observation() const { return _observation; }
    RuntimeScheduler *scheduler() const { return _scheduler; }

signals:
    void positionChanged();

private:
    bool _receiveTimeUsable() const;
    qint64 _ageUs() const;
    State _computeState() const;
    void _scheduleExpiry();
    void _setState(State state);

    const qint64 _maxAgeMs = kMaxAgeMs;
    GPSObservation _observation;
    State _state = State::NoData;
    bool _untrusted = true;
    RuntimeScheduler *_scheduler = nullptr;
    ScheduledTask _expiry;
    quint64 _updateCount = 0;
};
