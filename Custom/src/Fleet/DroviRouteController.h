#pragma once

// Copies a leader's planned mission to the follower aircraft of a formation. A preview translates
// the leader's mission for every follower, either by the follower's measured offset from the
// leader (initial positions) or by the offset of a formation template slot, checks every
// aircraft's eligibility and, for templates, the fleet separation rules, and then keeps watching
// that the conditions it was built on still hold. An upload writes each follower's route in slot
// order, reads it back and compares it with what was sent; the first failure stops the sequence
// and nothing is rolled back. The leader's own mission is never written.
//
// Clocks and timers (preview expiry, position freshness, the 500 ms validity check and the 60 s
// transfer limit) come from the scheduler; the read-back request and the next aircraft are
// queued on the event loop so that neither runs inside the mission manager's signal. Every
// queued step carries the generation it belongs to. GUI thread only.

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

#include "Fleet/DroviRoutePlan.h"
#include "Fleet/DroviSafetyPlan.h"
#include "MOXLoggingCategory.h"
#include "MissionItem.h"
#include "ScheduledTask.h"

MOX_DECLARE_LOGGING_CATEGORY(DroviRouteControllerLog)

class DroviSettings;
class MultiVehicleManager;
class RuntimeScheduler;
class Vehicle;

class DroviRouteController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by reruzaraz")
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    /// The message reports the operation's success (not a step, a warning or a failure).
    Q_PROPERTY(bool succeeded READ succeeded NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QVariantList tracks READ tracks NOTIFY changed)

public:
    static constexpr int kMaximumAircraft = 16;
    static constexpr int kCheckIntervalMs = 500;
    static constexpr qint64 kPreviewLifetimeMs = 120000;
    static constexpr int kTransferTimeoutMs = 60000;
    static constexpr qint64 kPositionFreshMs = 3000;
    /// How far (metres) an aircraft may have moved from where it stood when the preview was made.
    static constexpr double kStandingToleranceM = 3.0;
    static constexpr double kMinimumHorizontalSeparation = 30.0;
    static constexpr double kMinimumVerticalSeparation = 5.0;

    /// One follower of the preview.
    struct Member {
        QPointer<Vehicle> vehicle;
        int vehicleId = 0;
        QGeoCoordinate startPosition;
        QGeoCoordinate home;
        double north = 0.0;
        double east = 0.0;
        double up = 0.0;
        int slot = 0;
        QList<MissionItem> route;
        QString status;
        bool regenerate = false;
    };

    /// `settings` holds the fleet separation minima; null looks the group up in the settings
    /// manager. The scheduler drives the clocks and timers; null means the Qt event loop's.
    explicit DroviRouteController(MultiVehicleManager *manager, QObject *parent = nullptr, RuntimeScheduler *scheduler = nullptr,
                                  DroviSettings *settings = nullptr);
    ~DroviRouteController() override;

    bool busy() const { return _busy; }
    bool ready() const { return _ready; }
    QString message() const { return _message; }
    bool succeeded() const { return _succeeded; }
    QVariantList rows() const;
    QVariantList tracks() const { return _tracks; }
    const QList<Member> &members() const { return _members; }

    /// Builds a fresh preview for `leader` and `followers`; true when it is ready for upload.
    bool prepare(Vehicle *leader, const QList<Vehicle *> &followers, const DroviRoutePlan::FormationParameters &parameters);
    /// Marks the preview stale (nothing while an upload runs).
    Q_INVOKABLE void invalidate();
    /// Starts writing the previewed routes; true when the sequence has started.
    Q_INVOKABLE bool upload();

    /// Empty when the vehicle may take part in a preview or upload, else why it may not.
    QString aircraftIssue(Vehicle *vehicle) const;
    /// The 500 ms check: withdraws a ready preview whose conditions no longer hold.
    void checkPreview();

signals:
    void changed();

private:
    struct Validity {
        bool leader = true;
        QList<bool> members; ///< per member: its own part holds
        bool all() const;
    };

    bool _fail(const QString &text);
    void _setStale(const QString &text);
    Validity _validity() const;
    bool _previewValid() const { return _validity().all(); }
    bool _previewExpired() const;
    QString _separationIssue() const;
    QByteArray _fingerprint(const Vehicle *vehicle) const;
    QVariantMap _track(int vehicleId, const QGeoCoordinate &start, const QList<MissionItem> &items) const;
    bool _standsAt(const Vehicle *vehicle, const QGeoCoordinate &position) const;

    void _vehicleAdded(Vehicle *vehicle);
    void _vehicleRemoved(Vehicle *vehicle);
    void _separationSettingsChanged();

    void _uploadNext();
    void _sendComplete(int generation, bool error);
    void _readbackComplete(int generation);
    void _finishAircraft(const QString &text);
    void _stopTransfer();
    void _queue(int generation, const std::function<void()> &step);

    qint64 _nowMs() const;
    /// The preview is ready (or no longer); its conditions are checked only while it is.
    void _setReady(bool ready);

    QPointer<MultiVehicleManager> _vehicleManager;
    QPointer<DroviSettings> _settings;
    RuntimeScheduler *_scheduler = nullptr;
    QPointer<Vehicle> _leader;
    QGeoCoordinate _leaderPosition;
    QGeoCoordinate _leaderHome;
    QByteArray _leaderFingerprint;
    QList<MissionItem> _leaderItems;
    /// Scheduler time (ms) of each aircraft's last usable position message.
    QHash<const Vehicle *, qint64> _positionClocks;
    QList<Member> _members;
    QVariantList _tracks;
    QList<QMetaObject::Connection> _transferConnections;
    qint64 _previewStartMs = -1; ///< -1 until a preview is ready
    ScheduledTask _transferTimer;
    ScheduledTask _checkTimer;
    int _currentIndex = -1;
    int _generation = 0;
    bool _busy = false;
    bool _ready = false;
    bool _templateMode = false;
    QString _message;
    bool _succeeded = false;
};
