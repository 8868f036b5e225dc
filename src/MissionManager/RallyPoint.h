#pragma once

// One rally point of a plan: latitude, longitude and altitude as facts, the frame the altitude is
// measured in, and an optional terrain link that sets the altitude to the ground height (AMSL)
// under the point.
//
// The terrain link is idle, pending (a lookup in flight or the 500 ms delay after a move running)
// or in use (the altitude came from terrain: every move repeats the lookup, 500 ms after the last
// move). A hand-edited altitude, or a frame change without a terrain seed, ends it. A failed
// lookup leaves the altitude as it was and raises terrainQueryFailed; one asked for with
// switchToAbsoluteOnFailure still switches the frame to Absolute. An Absolute point whose lookup
// failed has no known altitude: it is not ready for upload (altitudeReady) until the operator
// enters one.

#include "Fact.h"
#include "MOXAltitudeFrame.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

class TerrainAtCoordinateQuery;

class RallyPoint : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QGeoCoordinate coordinate READ coordinate WRITE setCoordinate NOTIFY coordinateChanged)
    Q_PROPERTY(bool dirty READ dirty WRITE setDirty NOTIFY dirtyChanged)
    Q_PROPERTY(Fact *latitude READ latitudeFact CONSTANT)
    Q_PROPERTY(Fact *longitude READ longitudeFact CONSTANT)
    Q_PROPERTY(Fact *altitude READ altitudeFact CONSTANT)
    Q_PROPERTY(MOXAltitudeFrame::AltitudeFrame altitudeFrame READ altitudeFrame WRITE setAltitudeFrame NOTIFY altitudeFrameChanged)
    Q_PROPERTY(bool terrainQueryFailed READ terrainQueryFailed NOTIFY terrainQueryFailedChanged)
    /// A terrain lookup is in flight or waiting for its delay after a move.
    Q_PROPERTY(bool terrainQueryPending READ terrainQueryPending NOTIFY terrainQueryPendingChanged)
    /// The altitude is known: no lookup pending, and not an Absolute point whose lookup failed.
    Q_PROPERTY(bool altitudeReady READ altitudeReady NOTIFY altitudeReadyChanged)

public:
    static constexpr int terrainQueryDelayMs = 500;

    RallyPoint(const QGeoCoordinate &coordinate, MOXAltitudeFrame::AltitudeFrame altitudeFrame, QObject *parent = nullptr);
    /// Copies the three values and the altitude frame; the copy is clean and its terrain link idle.
    RallyPoint(const RallyPoint &other);
    ~RallyPoint() override;

    RallyPoint &operator=(const RallyPoint &) = delete;

    /// The altitude of a new point when nothing else gives one (the metadata's default, else 0).
    static double defaultAltitude();

    QGeoCoordinate coordinate() const;
    /// A coordinate without altitude keeps the point's altitude.
    void setCoordinate(const QGeoCoordinate &coordinate);

    bool dirty() const { return _dirty; }
    void setDirty(bool dirty);

    Fact *latitudeFact() { return &_latitudeFact; }
    Fact *longitudeFact() { return &_longitudeFact; }
    Fact *altitudeFact() { return &_altitudeFact; }

    MOXAltitudeFrame::AltitudeFrame altitudeFrame() const { return _altitudeFrame; }
    void setAltitudeFrame(MOXAltitudeFrame::AltitudeFrame altitudeFrame);

    bool terrainQueryFailed() const { return _terrainQueryFailed; }
    bool terrainQueryPending() const;
    bool altitudeReady() const;
    /// The altitude follows the ground under the point.
    bool terrainAltitudeInUse() const { return _terrainAltitudeInUse; }

    /// Changes the frame. Absolute with seedFromTerrain asks the ground height and switches once it
    /// arrives; otherwise the frame changes at once and the altitude becomes seedAltitude. An
    /// unchanged frame only ends the terrain link.
    Q_INVOKABLE void changeAltitudeFrame(MOXAltitudeFrame::AltitudeFrame altitudeFrame, double seedAltitude = 0.0, bool seedFromTerrain = false);
    /// Looks up the ground height now; on success the point becomes Absolute at that height and
    /// follows the ground from then on.
    Q_INVOKABLE void useTerrainAltitude(bool switchToAbsoluteOnFailure = false);

    /// The MAVLink frame a rally item carries for the altitude frame: Absolute 0, Terrain 10,
    /// every other frame 3 (relative to home).
    static int mavFrameForAltitudeFrame(MOXAltitudeFrame::AltitudeFrame altitudeFrame);
    /// The altitude frame of a MAVLink frame: 0 and 5 Absolute, 10 and 11 Terrain, others Relative.
    static MOXAltitudeFrame::AltitudeFrame altitudeFrameForMavFrame(int mavFrame);

signals:
    void coordinateChanged(const QGeoCoordinate &coordinate);
    void altitudeFrameChanged();
    void terrainQueryFailedChanged();
    void terrainQueryPendingChanged();
    void altitudeReadyChanged();
    void dirtyChanged(bool dirty);

private slots:
    void _sendCoordinateChanged();
    void _altitudeFactRawValueChanged();
    void _requestTerrainAltitude();
    void _terrainDataReceived(bool success, const QList<double> &heights);

private:
    void _setUp();
    void _moved(const QGeoCoordinate &coordinate);
    void _cancelTerrainLink();
    void _forgetPendingQuery();
    void _setTerrainQueryFailed(bool failed);
    /// Announces what changed in the pending and ready states since the snapshot.
    struct StateSnapshot
    {
        bool pending;
        bool ready;
    };
    StateSnapshot _snapshot() const { return {terrainQueryPending(), altitudeReady()}; }
    void _announce(const StateSnapshot &before);

    Fact _latitudeFact;
    Fact _longitudeFact;
    Fact _altitudeFact;
    MOXAltitudeFrame::AltitudeFrame _altitudeFrame = MOXAltitudeFrame::AltitudeFrameRelative;
    bool _dirty = false;
    bool _terrainAltitudeInUse = false;
    bool _updatingFromTerrain = false;
    bool _terrainQueryFailed = false;
    bool _switchToAbsoluteOnFailure = false;
    double _queryLatitude = qQNaN();
    double _queryLongitude = qQNaN();
    QPointer<TerrainAtCoordinateQuery> _pendingQuery;
    QTimer _terrainQueryDelayTimer;
};
