#pragma once

// Terrain heights at coordinates, asked for by one small query object per question.
//
// A TerrainAtCoordinateQuery hands its coordinates to the process-wide batch manager, which
// waits 500 ms after the first request of a burst and then sends the waiting requests to the
// terrain provider in batches (a batch closes once it holds more than 50 coordinates; one batch
// is outstanding at a time). Each query receives exactly its own heights, in order, with one
// terrainDataReceived; a query created with autoDelete deletes itself afterwards.
//
// The provider is whatever TerrainQueryInterface the terrain subsystem installs with
// setProvider (the terrain tile cache in the running station, a double in tests). Without one,
// every batch fails.

#include "MOXLoggingCategory.h"
#include "TerrainQueryInterface.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QQueue>
#include <QtCore/QTimer>
#include <QtPositioning/QGeoCoordinate>

MOX_DECLARE_LOGGING_CATEGORY(TerrainQueryLog)
MOX_DECLARE_LOGGING_CATEGORY(TerrainQueryVerboseLog)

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
