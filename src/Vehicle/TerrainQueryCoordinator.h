#pragma once

// The vehicle's own terrain lookups: the terrain height under a new home position (set home
// is commanded at that height), and the vehicle's altitude above terrain while it moves
// (throttled: at most one lookup per 500 ms, and only after a 2 m move or a 0.5 m climb).
// While lookups fail (no network, no elevation data) the interval doubles per failure up to
// 30 s, and only the first failure of such a streak is logged as a warning.

#include "MOXLoggingCategory.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtPositioning/QGeoCoordinate>

MOX_DECLARE_LOGGING_CATEGORY(TerrainQueryCoordinatorLog)

class Vehicle;
class TerrainAtCoordinateQuery;

class TerrainQueryCoordinator : public QObject
{
    Q_OBJECT

public:
    static constexpr int kAltitudeQueryIntervalMs = 500;
    static constexpr int kAltitudeQueryMaxIntervalMs = 30000;
    static constexpr double kAltitudeQueryMoveMeters = 2.0;
    static constexpr double kAltitudeQueryClimbMeters = 0.5;
    static constexpr double kMinHomeHeight = -500.0;
    static constexpr double kMaxHomeHeight = 10000.0;

    explicit TerrainQueryCoordinator(Vehicle *vehicle, QObject *parent = nullptr);

    /// Looks up the terrain height at the coordinate, then commands the home position there.
    void doSetHome(const QGeoCoordinate &coordinate);

    int altitudeQueryCount() const { return _altitudeQueryCount; }
    /// Altitude lookups that failed in a row (0 after a good one).
    int altitudeFailureStreak() const { return _altitudeFailureStreak; }
    /// The least time between two altitude lookups after that many failures in a row.
    static int altitudeQueryIntervalMs(int failureStreak);

public slots:
    void updateAltitudeAboveTerrain();

private slots:
    void _doSetHomeTerrainReceived(bool success, const QList<double> &heights);
    void _altitudeAboveTerrainReceived(bool success, const QList<double> &heights);

private:
    void _abandon(QPointer<TerrainAtCoordinateQuery> &query);

    Vehicle *_vehicle = nullptr;
    QPointer<TerrainAtCoordinateQuery> _setHomeQuery;
    QGeoCoordinate _setHomeCoordinate;
    QElapsedTimer _altitudeQueryTimer;
    QTimer _altitudeRetryTimer; ///< looks again once the throttle interval has passed
    QPointer<TerrainAtCoordinateQuery> _altitudeQuery;
    QGeoCoordinate _lastAltitudeCoordinate;
    float _lastRelativeAltitude = qQNaN();
    int _altitudeQueryCount = 0;
    int _altitudeFailureStreak = 0;
};
