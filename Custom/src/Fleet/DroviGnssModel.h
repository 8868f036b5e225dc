#pragma once

// The satellite-navigation state of every connected aircraft as one table: a row per aircraft
// with its online state and its first and second GNSS receiver, and a fleet summary (online,
// RTK fixed, RTK float and stale aircraft).
//
// The model reads the vehicles' GNSS telemetry groups and ages every receiver's position
// reports itself on the scheduler's monotonic clock: a receiver is fresh while its last report
// is at most 5000 ms old. While something listens to the rows or the summary, everything is
// recomputed once a second, after an aircraft joins or leaves and when an aircraft's link is
// lost or regained; a row or the summary is published only when it changed. While no view
// listens to the rows, a refresh works out only what the summary needs and a row is made when
// it is read. While nothing listens at all, the once-a-second refresh does not run: the
// summary and the rows are worked out when read. GUI thread only.

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <chrono>

#include "MOXLoggingCategory.h"
#include "ScheduledTask.h"

MOX_DECLARE_LOGGING_CATEGORY(DroviGnssModelLog)

class Fact;
class MultiVehicleManager;
class RuntimeScheduler;
class Vehicle;
class VehicleGPSFactGroup;

class DroviGnssModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by reruzaraz")
    Q_PROPERTY(QVariantMap summary READ summary NOTIFY summaryChanged)

public:
    /// A receiver's reports count as fresh for this long (inclusive).
    static constexpr qint64 kFreshMs = 5000;
    static constexpr int kRefreshIntervalMs = 1000;
    static constexpr int kReceiverCount = 2;

    enum Roles {
        VehicleIdRole = Qt::UserRole + 1,
        OnlineRole,
        ReceiversRole,
        PrimaryStateRole,
    };

    /// One aircraft: its vehicle, when each receiver last reported and the row last published.
    class Entry : public QObject
    {
    public:
        explicit Entry(Vehicle *vehicle, QObject *parent);

        QPointer<Vehicle> vehicle;
        /// Scheduler time (µs) of each receiver's latest position report; -1 before the first.
        std::array<qint64, kReceiverCount> lastReportUs{-1, -1};
        QVariantMap row;
        /// The row is older than the last refresh (made again when it is read).
        bool rowStale = false;
    };

    /// The scheduler drives the refresh and is the clock of the report ages; null means the Qt
    /// event loop's timers and a monotonic clock of the model's own.
    explicit DroviGnssModel(MultiVehicleManager *manager, QObject *parent = nullptr, RuntimeScheduler *scheduler = nullptr);
    ~DroviGnssModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariantMap summary() const;

    /// The translated text of a MAVLink GPS_FIX_TYPE ("Unknown fix (%1)" for any other value).
    static QString fixText(int fixType);

signals:
    void summaryChanged();

protected:
    void connectNotify(const QMetaMethod &signal) override;

private:
    void _vehicleAdded(Vehicle *vehicle);
    void _vehicleRemoved(Vehicle *vehicle);
    void _removeEntry(Entry *entry);
    void _refresh();
    void _refreshOnce();
    QVariantMap _rowMap(const Entry &entry) const;
    QVariantMap _receiverMap(int receiver, const VehicleGPSFactGroup *group, qint64 ageMs, bool online) const;
    /// The receiver's report age in ms (-1 before its first report).
    qint64 _ageMs(const Entry &entry, int receiver, qint64 nowUs) const;
    /// The row's "primaryState" without making the row.
    QString _primaryState(const Entry &entry, bool online) const;
    /// Whether a view listens to row changes (else rows are made when read).
    bool _rowsWatched() const;
    /// Whether anything listens to the rows or the summary (else nothing needs the tick).
    bool _watched() const;
    /// Starts the once-a-second refresh when watched, stops it when not.
    void _updateRefreshTick();
    void _armRefresh(std::chrono::microseconds delay);
    /// Refreshes now when the tick is not running, so that a read sees the present state.
    void _refreshUnlessTicking();
    qint64 _nowUs() const;

    QPointer<MultiVehicleManager> _manager;
    QList<Entry *> _entries;
    QVariantMap _summary;
    RuntimeScheduler *_scheduler = nullptr;
    ScheduledTask _refreshTask;
    /// Scheduler time (µs) the refresh ticks are counted from.
    qint64 _tickOriginUs = 0;
    bool _refreshing = false;
    /// The once-a-second refresh runs (something listens).
    bool _ticking = false;
    bool _refreshAgain = false;
};
