#pragma once

#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include "MOXLoggingCategory.h"
#include "ScheduledTask.h"

MOX_DECLARE_LOGGING_CATEGORY(DroviFormationPreviewLog)

class RuntimeScheduler;

/// A demonstration of a formation on the fleet planning page: aircraft that hold fixed north/east
/// offsets from a leader moving along a straight leg or a turn. Nothing is sent to any aircraft.
/// The offsets are kept in north/east coordinates, so a turn does not rotate the formation.
///
/// Its shapes are its own (line abreast to the right of the leader, column, wedge) and are not
/// the route panel's formation templates (DroviRoutePlan::Shape).
///
/// While playing, a 50 ms tick advances the simulated time by the real time that passed, up to
/// 120 s. Positions are north/east metres relative to the leader's start point. GUI thread only.
class DroviFormationPreview : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by reruzaraz")
    Q_PROPERTY(QVariantList positions READ positions NOTIFY updated)
    Q_PROPERTY(bool running READ running NOTIFY updated)
    Q_PROPERTY(double elapsedSeconds READ elapsedSeconds NOTIFY updated)

public:
    enum Shape { LineAbreast = 0, Column = 1, Wedge = 2 };
    Q_ENUM(Shape)
    enum Route { Straight = 0, ArcTurn = 1 };
    Q_ENUM(Route)

    static constexpr int kTickIntervalMs = 50;
    static constexpr qint64 kRunUs = 120'000'000;
    static constexpr double kSampleLimitSeconds = 3600.0;
    static constexpr int kMinimumCount = 2;
    static constexpr int kMaximumCount = 16;
    static constexpr double kMinimumArcRadius = 100.0;

    /// The scheduler drives the tick and measures the time between ticks; null means the Qt
    /// event loop's timers and monotonic clock.
    explicit DroviFormationPreview(QObject *parent = nullptr, RuntimeScheduler *scheduler = nullptr);
    ~DroviFormationPreview() override;

    QVariantList positions() const { return _positions; }
    bool running() const { return _tick.isValid(); }
    double elapsedSeconds() const { return _elapsedUs / 1e6; }

    int count() const { return _count; }
    int shape() const { return _shape; }
    double spacing() const { return _spacing; }
    int route() const { return _route; }
    double speed() const { return _speed; }
    double altitude() const { return _altitude; }

    /// Takes a new configuration and resets the preview; false, with nothing changed, when any
    /// value is out of range (count 2..16, shape 0..2, route 0..1, spacing 1..1000 m,
    /// speed 0.1..50 m/s, altitude 1..500 m, all finite).
    Q_INVOKABLE bool configure(int count, int shape, double spacing, int route, double speed, double altitude);
    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void reset();
    /// The positions at `seconds` of simulated time, without touching the state; empty for a time
    /// that is not finite or lies outside 0..3600 s.
    Q_INVOKABLE QVariantList sample(double seconds) const;

signals:
    void updated();

private:
    /// One tick: the real time since the clock was last (re)started joins the simulated time.
    void _tickOnce();
    static bool _within(double value, double minimum, double maximum);

    int _count = kMaximumCount;
    int _shape = LineAbreast;
    double _spacing = 30.0;
    int _route = Straight;
    double _speed = 3.0;
    double _altitude = 30.0;
    /// Simulated time in whole microseconds of the clock, so that 2400 ticks of 50 ms make
    /// exactly 120 s.
    qint64 _elapsedUs = 0;
    QVariantList _positions;

    RuntimeScheduler *_scheduler = nullptr;
    ScheduledTask _tick;
    qint64 _clockStartUs = 0; ///< the scheduler's time when the clock was last (re)started
};
