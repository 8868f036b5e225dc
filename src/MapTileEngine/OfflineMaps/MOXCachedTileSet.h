/*
 * Declares the tile set shown in the offline-map lists: its area and figures as properties, plus
 * the state of a running download. Values that can change while the set is shown have setters that
 * send a signal. Area, zooms, type, id and date are constant for the pages and have silent
 * setters, so they should be filled in before the set enters a list. Both the download code and
 * the manager change the progress figures.
 */
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QQueue>
#include <QtNetwork/QNetworkReply>
#include <QtQml/qqmlregistration.h>

#include "MOXLoggingCategory.h"
#include "MOXMapEngineManager.h"
#include "MOXTileRecords.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXCachedTileSetLog)

class QNetworkAccessManager;

/// One offline tile set as the offline-map pages show it, with the engine that downloads the
/// tiles of the set not yet in the cache: batches of 256 from the cache's download list, at most
/// six requests in flight, every tile stored and marked as it arrives.
///
/// Every tile that does not arrive usable (network error, invalid address, empty or unusable
/// answer) counts as an error and is marked Failed, so a set is never shown complete with tiles
/// missing, and "resume" fetches them again. No download starts while all persistence is
/// disabled (nothing could be kept).
class MOXCachedTileSet : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the offline map manager")
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
    Q_PROPERTY(QString mapTypeStr READ mapTypeStr CONSTANT)
    Q_PROPERTY(double topleftLon READ topleftLon CONSTANT)
    Q_PROPERTY(double topleftLat READ topleftLat CONSTANT)
    Q_PROPERTY(double bottomRightLon READ bottomRightLon CONSTANT)
    Q_PROPERTY(double bottomRightLat READ bottomRightLat CONSTANT)
    Q_PROPERTY(int minZoom READ minZoom CONSTANT)
    Q_PROPERTY(int maxZoom READ maxZoom CONSTANT)
    Q_PROPERTY(quint32 totalTileCount READ totalTileCount NOTIFY totalTileCountChanged)
    Q_PROPERTY(QString totalTileCountStr READ totalTileCountStr NOTIFY totalTileCountChanged)
    Q_PROPERTY(quint64 totalTilesSize READ totalTilesSize NOTIFY totalTilesSizeChanged)
    Q_PROPERTY(QString totalTilesSizeStr READ totalTilesSizeStr NOTIFY totalTilesSizeChanged)
    Q_PROPERTY(quint32 uniqueTileCount READ uniqueTileCount NOTIFY uniqueTileCountChanged)
    Q_PROPERTY(QString uniqueTileCountStr READ uniqueTileCountStr NOTIFY uniqueTileCountChanged)
    Q_PROPERTY(quint64 uniqueTileSize READ uniqueTileSize NOTIFY uniqueTileSizeChanged)
    Q_PROPERTY(QString uniqueTileSizeStr READ uniqueTileSizeStr NOTIFY uniqueTileSizeChanged)
    Q_PROPERTY(quint32 savedTileCount READ savedTileCount NOTIFY savedTileCountChanged)
    Q_PROPERTY(QString savedTileCountStr READ savedTileCountStr NOTIFY savedTileCountChanged)
    Q_PROPERTY(quint64 savedTileSize READ savedTileSize NOTIFY savedTileSizeChanged)
    Q_PROPERTY(QString savedTileSizeStr READ savedTileSizeStr NOTIFY savedTileSizeChanged)
    Q_PROPERTY(QString downloadStatus READ downloadStatus NOTIFY savedTileSizeChanged)
    Q_PROPERTY(QDateTime creationDate READ creationDate CONSTANT)
    Q_PROPERTY(bool complete READ complete NOTIFY completeChanged)
    Q_PROPERTY(bool defaultSet READ defaultSet CONSTANT)
    Q_PROPERTY(quint64 id READ id CONSTANT)
    Q_PROPERTY(bool deleting READ deleting NOTIFY deletingChanged)
    Q_PROPERTY(bool downloading READ downloading NOTIFY downloadingChanged)
    Q_PROPERTY(quint32 errorCount READ errorCount NOTIFY errorCountChanged)
    Q_PROPERTY(QString errorCountStr READ errorCountStr NOTIFY errorCountChanged)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY selectedChanged)

public:
    // A list with fewer tiles than this is read as the last one, so the same number has to go out
    // with each list request.
    static constexpr int kBatchSize = 256;
    static constexpr int kMaxRequestsInFlight = 6;
    // Should stay below kBatchSize, or a full queue would ask for the next batch at once.
    static constexpr int kRefillBelow = 60;

    // The manager creates its sets without a parent and deletes them itself.
    explicit MOXCachedTileSet(const QString &name, QObject *parent = nullptr);
    ~MOXCachedTileSet() override;

    // Starts a run, and is also called within a run for each further batch. While a stop is
    // pending it asks for nothing.
    Q_INVOKABLE void createDownloadTask();
    Q_INVOKABLE void resumeDownloadTask();
    Q_INVOKABLE void cancelDownloadTask();

    QString name() const { return _name; }
    // Text for the pages, while type() is the key for provider lookups. The two differ when the
    // manager shows "Various" for a set without a valid type.
    QString mapTypeStr() const { return _mapTypeStr; }
    QString type() const { return _type; }
    quint64 id() const { return _id; }
    double topleftLat() const { return _topleftLat; }
    double topleftLon() const { return _topleftLon; }
    double bottomRightLat() const { return _bottomRightLat; }
    double bottomRightLon() const { return _bottomRightLon; }
    int minZoom() const { return _minZoom; }
    int maxZoom() const { return _maxZoom; }
    quint32 totalTileCount() const { return _totalTileCount; }
    QString totalTileCountStr() const;
    quint64 totalTilesSize() const { return _totalTilesSize; }
    QString totalTilesSizeStr() const;
    quint32 uniqueTileCount() const { return _uniqueTileCount; }
    QString uniqueTileCountStr() const;
    quint64 uniqueTileSize() const { return _uniqueTileSize; }
    QString uniqueTileSizeStr() const;
    quint32 savedTileCount() const { return _savedTileCount; }
    QString savedTileCountStr() const;
    quint64 savedTileSize() const { return _savedTileSize; }
    QString savedTileSizeStr() const;
    QString downloadStatus() const;
    QDateTime creationDate() const { return _creationDate; }
    // A set with no tiles counts as complete, as 0 >= 0. completeChanged is sent at the end of a
    // download run, not by the count setters.
    bool complete() const { return _defaultSet || (_savedTileCount >= _totalTileCount); }
    bool defaultSet() const { return _defaultSet; }
    bool deleting() const { return _deleting; }
    bool downloading() const { return _downloading; }
    quint32 errorCount() const { return _errorCount; }
    QString errorCountStr() const;
    bool selected() const { return _selected; }
    MOXMapEngineManager *manager() const { return _manager; }
    /// Requests in flight (for tests and the pages' diagnostics).
    int requestsInFlight() const;

    void setName(const QString &name);
    void setMapTypeStr(const QString &mapTypeStr) { _mapTypeStr = mapTypeStr; }
    void setType(const QString &type) { _type = type; }
    // The cache tasks of a download carry this id, so it has to be set before the download starts.
    void setId(quint64 id) { _id = id; }
    void setTopleftLat(double value) { _topleftLat = value; }
    void setTopleftLon(double value) { _topleftLon = value; }
    void setBottomRightLat(double value) { _bottomRightLat = value; }
    void setBottomRightLon(double value) { _bottomRightLon = value; }
    void setMinZoom(int value) { _minZoom = value; }
    void setMaxZoom(int value) { _maxZoom = value; }
    void setTotalTileCount(quint32 count);
    void setTotalTilesSize(quint64 size);
    void setUniqueTileCount(quint32 count);
    void setUniqueTileSize(quint64 size);
    void setSavedTileCount(quint32 count);
    void setSavedTileSize(quint64 size);
    // Makes complete() true whatever the counts say, and lets downloadStatus() show the total size
    // alone.
    void setDefaultSet(bool defaultSet) { _defaultSet = defaultSet; }
    void setDeleting(bool deleting);
    void setCreationDate(const QDateTime &date) { _creationDate = date; }
    // The manager is not owned. Selection changes and errors of list requests are reported to it;
    // without one they are not passed on.
    void setManager(MOXMapEngineManager *manager) { _manager = manager; }
    void setSelected(bool selected);

signals:
    void deletingChanged();
    void downloadingChanged();
    void totalTileCountChanged();
    void uniqueTileCountChanged();
    void uniqueTileSizeChanged();
    void totalTilesSizeChanged();
    void savedTileCountChanged();
    void savedTileSizeChanged();
    void completeChanged();
    void errorCountChanged();
    void selectedChanged();
    void nameChanged();

private slots:
    // Takes over the tiles: the pointers go to _tileQueue and are deleted by this class.
    void _tileListFetched(QQueue<MOXTile *> tiles);
    void _networkReplyFinished();
    void _networkReplyError(QNetworkReply::NetworkError error);

private:
    void _issueRequests();
    void _finishDownload();
    void _setDownloading(bool downloading);
    void _addError();
    void _queueState(TileDownloadState state, const QString &hash);
    /// A tile that could not be fetched: counted as an error and marked Failed.
    void _tileFailed(const QString &hash);
    static QString _number(quint64 value);

    QString _name;
    QString _mapTypeStr;
    // Stands for "no type set". The manager compares with this exact text, so both places have to
    // change together.
    QString _type = QStringLiteral("Invalid");
    quint64 _id = 0;
    double _topleftLat = 0.0;
    double _topleftLon = 0.0;
    double _bottomRightLat = 0.0;
    double _bottomRightLon = 0.0;
    int _minZoom = 3;
    int _maxZoom = 3;
    quint32 _totalTileCount = 0;
    // Sizes need 64 bits: 500,000 tiles of 15,000 bytes make 7,500,000,000, above the 32-bit limit
    // of 4,294,967,295.
    quint64 _totalTilesSize = 0;
    quint32 _uniqueTileCount = 0;
    quint64 _uniqueTileSize = 0;
    quint32 _savedTileCount = 0;
    quint64 _savedTileSize = 0;
    // Errors of the current run, set back to 0 when a new run starts. A stop that is resumed
    // before it has run out keeps the count.
    quint32 _errorCount = 0;
    bool _defaultSet = false;
    bool _deleting = false;
    bool _downloading = false;
    bool _selected = false;
    QDateTime _creationDate;
    // True once a list came back short; reset when a new run starts.
    bool _noMoreTiles = false;
    // True from a list request until its answer, so that a second one is not sent in between.
    bool _batchRequested = false;
    // Set by a stop and cleared by a resume; a direct call of createDownloadTask does not clear
    // it.
    bool _cancelPending = false;
    // Requests under way, by tile hash; the size is the number in flight. The replies are not
    // owned through this list but are children of this object.
    QHash<QString, QNetworkReply *> _replies;
    // Mutable because the const requestsInFlight() locks it.
    mutable QMutex _replyMutex;
    QQueue<MOXTile *> _tileQueue;
    // Turns null by itself when the manager is deleted.
    QPointer<MOXMapEngineManager> _manager;
    QNetworkAccessManager *_networkManager = nullptr;
};
