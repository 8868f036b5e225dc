#pragma once

#include <QtCore/QAbstractItemModel>
#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "MOXLoggingCategory.h"
#include "NTRIPConnectionConfig.h"
#include "ScheduledTask.h"

MOX_DECLARE_LOGGING_CATEGORY(NTRIPSourceTableControllerLog)

class NTRIPHttpSession;
class NTRIPSourceTableModel;
class NTRIPSourceTableSortModel;
class RuntimeScheduler;
struct NTRIPFailure;

/// Fetches a caster's source table, fills the mountpoint model with it and reports how the fetch
/// went. The last table is kept for a minute, so that browsing again, or sorting for a new
/// position, does not load the caster again. GUI thread.
class NTRIPSourceTableController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the NTRIP manager")
    Q_PROPERTY(FetchStatus fetchStatus READ fetchStatus NOTIFY fetchStatusChanged)
    Q_PROPERTY(QString fetchError READ fetchError NOTIFY fetchErrorChanged)
    Q_PROPERTY(QString securityWarning READ securityWarning NOTIFY securityWarningChanged)
    Q_PROPERTY(QAbstractItemModel *mountpointModel READ mountpointModel CONSTANT)

public:
    enum class FetchStatus { Idle = 0, InProgress = 1, Success = 2, Error = 3 };
    Q_ENUM(FetchStatus)

    static constexpr qint64 kCacheLifetimeUs = 60000000;   // 60 s
    static constexpr qint64 kTimeoutUs = 10000000;         // 10 s without the answer or more data
    static constexpr qsizetype kMaxTableBytes = 8388608;   // 8 MiB
    static constexpr int kSourceTableRequestMode = 1;

    explicit NTRIPSourceTableController(QObject *parent = nullptr, RuntimeScheduler *scheduler = nullptr);
    ~NTRIPSourceTableController() override;

    /// Loads the caster's source table (or reuses the cached one) and sorts it by the distance from
    /// userPosition; an invalid position keeps the caster's order.
    void fetch(const NTRIPConnectionConfig &config, const QGeoCoordinate &userPosition = QGeoCoordinate());
    /// Drops a running fetch; when it was in progress the status returns to Idle.
    void cancel();
    /// The caster settings changed: what the last fetch found (its error, its warning, and its
    /// table when the caster itself changed) no longer holds and is cleared; a running fetch of
    /// the old settings is dropped.
    void followSettings(const NTRIPConnectionConfig &config);

    FetchStatus fetchStatus() const { return _fetchStatus; }
    QString fetchError() const { return _fetchError; }
    QString securityWarning() const { return _key.securityWarning(); }
    QAbstractItemModel *mountpointModel() const;
    NTRIPSourceTableModel *sourceModel() const { return _sourceModel; }
    bool isFetching() const { return static_cast<bool>(_fetch); }

signals:
    void fetchStatusChanged();
    void fetchErrorChanged();
    void securityWarningChanged();
    void certificatePinned(const QString &pin);

private:
    struct Fetch;

    void _start();
    void _onBody(const QByteArray &body);
    void _onTimeout();
    void _armTimeout();
    /// Ends the running fetch: an empty error hands the received table to the model.
    void _finish(const QString &error);
    void _dropFetch();
    void _fail(const QString &error);
    void _setStatus(FetchStatus status, const QString &error);
    bool _isCacheHit() const;

    NTRIPSourceTableModel *_sourceModel = nullptr;
    NTRIPSourceTableSortModel *_sortModel = nullptr;
    RuntimeScheduler *_scheduler = nullptr;
    std::unique_ptr<Fetch> _fetch;
    QGeoCoordinate _userPosition;
    FetchStatus _fetchStatus = FetchStatus::Idle;
    QString _fetchError;
    qint64 _cacheTimeUs = 0;
    bool _cacheValid = false;
    NTRIPConnectionConfig _key;
};
