#pragma once

// Terrain heights at coordinates, asked for by one small query object per question.
//
// A TerrainAtCoordinateQuery hands its coordinates to the process-wide batch manager, which
// waits 500 ms after the first request of a burst and then sends the waiting requests to the
// terrain provider in batches (a batch closes once it holds more than 50 coordinates; one batch
// is outstanding at a time). Each query receives exactly its own heights, in order, with one
// terrainDataReceived; a query created with autoDelete deletes itself afterwards.
//
// The batch manager's provider is the terrain tile cache (TerrainOfflineQuery) unless another
// TerrainQueryInterface is installed with setProvider (a double in tests). Without one, every
// batch fails. After an answer the next batch of the burst is sent at once.
//
// Paths and areas: TerrainPathQuery (one straight segment), TerrainPolyPathQuery (a polyline,
// one record per segment) and TerrainAreaQuery (a carpet of heights) ask the terrain tile cache
// directly. Their answers can arrive before requestData returns when every tile is already in
// memory, so connect before requesting.

#include "MOXLoggingCategory.h"
#include "TerrainQueryInterface.h"

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QQueue>
#include <QtCore/QTimer>
#include <QtPositioning/QGeoCoordinate>

MOX_DECLARE_LOGGING_CATEGORY(TerrainQueryLog)
MOX_DECLARE_LOGGING_CATEGORY(TerrainQueryVerboseLog)

class TerrainOfflineQuery;

/// Heights along one straight segment: samples evenly spaced from its start (first) to its end
/// (last), at least two.
struct TerrainPathHeightInfo
{
    double distanceBetween = 0.0;      ///< metres between consecutive samples
    double finalDistanceBetween = 0.0; ///< metres between the last two samples
    QList<double> heights;             ///< metres above mean sea level
};
Q_DECLARE_METATYPE(TerrainPathHeightInfo)

class TerrainAtCoordinateQuery : public QObject
{
    Q_OBJECT

public:
    explicit TerrainAtCoordinateQuery(bool autoDelete, QObject *parent = nullptr);

    /// Queues the coordinates; an empty list is never answered.
    void requestData(const QList<QGeoCoordinate> &coordinates);

    /// Called by the batch manager with this query's part of a batch answer.
    void _signalTerrainData(bool success, const QList<double> &heights);

signals:
    void terrainDataReceived(bool success, const QList<double> &heights);

private:
    bool _autoDelete = false;
};

class TerrainAtCoordinateBatchManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int batchTimeoutMs = 500;
    static constexpr int maxBatchCoordinates = 50;

    /// The process-wide manager, created on first use and destroyed with the application.
    static TerrainAtCoordinateBatchManager *instance();

    explicit TerrainAtCoordinateBatchManager(QObject *parent = nullptr);
    ~TerrainAtCoordinateBatchManager() override;

    void addQuery(TerrainAtCoordinateQuery *query, const QList<QGeoCoordinate> &coordinates);

    /// The source that answers the batches (not owned; null: every batch fails).
    void setProvider(TerrainQueryInterface *provider);
    TerrainQueryInterface *provider() const { return _provider; }

private slots:
    void _sendNextBatch();
    void _coordinateHeights(bool success, const QList<double> &heights);

private:
    enum class State { Idle, Downloading };

    struct BatchQueueEntry
    {
        QPointer<TerrainAtCoordinateQuery> query;
        QList<QGeoCoordinate> coordinates;
    };
    struct SentBatchEntry
    {
        QPointer<TerrainAtCoordinateQuery> query;
        qsizetype count = 0;
    };

    QString _stateText() const;

    QQueue<BatchQueueEntry> _requestQueue;
    QList<SentBatchEntry> _sentRequests;
    State _state = State::Idle;
    QTimer _sendTimer;
    QPointer<TerrainQueryInterface> _provider;
};

/// Heights along one straight segment, answered once.
class TerrainPathQuery : public QObject
{
    Q_OBJECT

public:
    using PathHeightInfo_t = TerrainPathHeightInfo;

    explicit TerrainPathQuery(bool autoDelete, QObject *parent = nullptr);

    void requestData(const QGeoCoordinate &fromCoord, const QGeoCoordinate &toCoord);

signals:
    void terrainDataReceived(bool success, const TerrainPathHeightInfo &pathHeightInfo);

private slots:
    void _pathHeights(bool success, double distanceBetween, double finalDistanceBetween, const QList<double> &heights);

private:
    bool _autoDelete = false;
    TerrainOfflineQuery *_provider = nullptr;
};

/// Heights along a polyline: one TerrainPathHeightInfo per segment, in order; an inner vertex
/// is the last sample of one segment and the first of the next. Fewer than two coordinates, or
/// any failed segment, fail the whole query with an empty list. The segments are walked in a
/// loop, not by recursion, so a long polyline answered from memory cannot exhaust the stack.
class TerrainPolyPathQuery : public QObject
{
    Q_OBJECT

public:
    explicit TerrainPolyPathQuery(bool autoDelete, QObject *parent = nullptr);

    void requestData(const QList<QGeoCoordinate> &coordinates);

signals:
    void terrainDataReceived(bool success, const QList<TerrainPathHeightInfo> &rgPathHeightInfo);

private slots:
    void _terrainDataReceived(bool success, const TerrainPathHeightInfo &pathHeightInfo);

private:
    void _walkSegments();
    void _finish(bool success);

    bool _autoDelete = false;
    int _curIndex = 0;
    bool _walking = false;
    bool _segmentAnswered = false;
    bool _done = false;
    QList<QGeoCoordinate> _coordinates;
    QList<TerrainPathHeightInfo> _pathHeightInfos;
    TerrainPathQuery *_pathQuery = nullptr;
};

/// A rectangle of heights on a one arc-second grid (rows from south to north), or only its
/// lowest and highest height.
class TerrainAreaQuery : public QObject
{
    Q_OBJECT

public:
    struct CarpetHeightInfo_t
    {
        double minHeight = 0.0;
        double maxHeight = 0.0;
        QList<QList<double>> carpet;
    };

    explicit TerrainAreaQuery(bool autoDelete, QObject *parent = nullptr);

    void requestData(const QGeoCoordinate &swCoord, const QGeoCoordinate &neCoord, bool statsOnly);

signals:
    void terrainDataReceived(bool success, const TerrainAreaQuery::CarpetHeightInfo_t &carpetHeightInfo);

private slots:
    void _carpetHeights(bool success, double minHeight, double maxHeight, const QList<QList<double>> &carpet);

private:
    bool _autoDelete = false;
    TerrainOfflineQuery *_provider = nullptr;
};
Q_DECLARE_METATYPE(TerrainAreaQuery::CarpetHeightInfo_t)
