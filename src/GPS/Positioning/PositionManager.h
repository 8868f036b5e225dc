#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtPositioning/QGeoCoordinate>
#include <QtPositioning/QGeoPositionInfoSource>
#include <QtQmlIntegration/QtQmlIntegration>

#include <functional>
#include <memory>
#include <optional>

#include "GPSObservation.h"
#include "LocationPermission.h"
#include "MOXLoggingCategory.h"
#include "ScheduledTask.h"

MOX_DECLARE_LOGGING_CATEGORY(PositionManagerLog)

class GPSSourceHealth;
class RuntimeScheduler;

/// Decides where the ground station is: the GNSS receiver attached to it or the platform's own
/// positioning (the internal source), chosen by the "gcsPositionSource" setting, the location
/// permission and the freshness of each. In automatic mode a receiver must stay fresh for
/// 5000 ms before it takes over from a fresh internal source again. GUI thread.
class PositionManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by Aerivon")
    Q_PROPERTY(QString selectedSourceName READ selectedSourceName NOTIFY selectionChanged)
    Q_PROPERTY(QString sourceStatusText READ sourceStatusText NOTIFY selectionChanged)
    Q_PROPERTY(QGeoCoordinate gcsPosition READ gcsPosition NOTIFY gcsPositionChanged)
    Q_PROPERTY(double gcsHeading READ gcsHeading NOTIFY gcsHeadingChanged)
    Q_PROPERTY(double gcsPositionHorizontalAccuracy READ gcsPositionHorizontalAccuracy NOTIFY gcsPositionHorizontalAccuracyChanged)

public:
    enum class SourceMode : quint32 { Automatic = 0, ReceiverOnly = 1, InternalOnly = 2 };
    Q_ENUM(SourceMode)
    enum class SelectedSource : qint32 { None = 0, Receiver = 1, Internal = 2 };
    Q_ENUM(SelectedSource)
    enum class SourceStatus : qint32 {
        NoSource = 0,
        PermissionRequired = 1,
        PermissionDenied = 2,
        BackendUnavailable = 3,
        WaitingForFix = 4,
        Active = 5,
        Stale = 6,
        InvalidFix = 7,
    };
    Q_ENUM(SourceStatus)

    static constexpr qint64 kReceiverReturnHoldMs = 5000;

    using SourceFactory = std::function<QGeoPositionInfoSource *(QObject *parent)>;
    using ReceiverToken = std::shared_ptr<const void>;

    explicit PositionManager(QObject *parent = nullptr, RuntimeScheduler *scheduler = nullptr);
    ~PositionManager() override;

    /// Installs the source used instead of the platform's default one (called before start).
    void setSourceFactory(SourceFactory factory) { _sourceFactory = std::move(factory); }
    /// Replaces the location permission provider (called before start; null restores the default).
    void setPermissionProvider(std::unique_ptr<LocationPermissionProvider> provider);

    /// The location-permission step, then the internal source. Once, after construction.
    void start();
    void shutdown();
    /// The raw value of "gcsPositionSource"; values above 2 are ignored.
    void setSourceMode(quint32 mode);
    /// Registers the receiver's health for one receiver session; releasing the last copy of the
    /// token unregisters it unless a later registration replaced it.
    ReceiverToken registerReceiver(GPSSourceHealth *health, quint64 sourceId);

    /// The selected source's observation for the use, once it delivered one after its selection.
    std::optional<GPSObservation> selectedObservation(GPSObservationUse use, std::optional<qint64> maxAgeMs = std::nullopt) const;

    SourceStatus sourceStatus() const { return _status; }
    QGeoPositionInfoSource::Error positioningError() const { return _positioningError; }
    SelectedSource publishedSource() const { return _publishedSource; }
    SourceMode sourceMode() const { return _sourceMode; }

    QString selectedSourceName() const;
    QString sourceStatusText() const;
    QGeoCoordinate gcsPosition() const { return _gcsPosition; }
    double gcsHeading() const { return _gcsHeading; }
    double gcsPositionHorizontalAccuracy() const { return _gcsAccuracy; }

    static QString statusText(SourceStatus status);

signals:
    void selectionChanged();
    void gcsPositionChanged(QGeoCoordinate gcsPosition);
    void gcsHeadingChanged(double gcsHeading);
    void gcsPositionHorizontalAccuracyChanged(double gcsPositionHorizontalAccuracy);

private:
    void _setupPositionSources();
    void _setInternalSource(QGeoPositionInfoSource *source, SourceStatus status, bool injected, qint32 altitudeReference);
    void _releaseInternalSource();
    void _setInternalActive(bool wanted);
    void _onInternalPositionUpdated(const QGeoPositionInfo &info);
    void _onInternalError(QGeoPositionInfoSource::Error error);
    void _setReceiverSource(GPSSourceHealth *health, quint64 sourceId);
    GPSSourceHealth *_healthOf(SelectedSource source) const;
    std::optional<GPSObservation> _sourceObservation(SelectedSource source, GPSObservationUse use, std::optional<qint64> maxAgeMs) const;
    SelectedSource _choose();
    void _clearPendingSwitch();
    void _update(SelectedSource changed);
    void _publish();
    void _setPositioningError(QGeoPositionInfoSource::Error error);
    void _emitChanges();
    QString _sourceName(SelectedSource source) const;

    RuntimeScheduler *_scheduler = nullptr;
    ScheduledTask _switchTask;
    qint64 _pendingSwitchStartMs = 0;
    bool _switchPending = false;
    QPointer<GPSSourceHealth> _receiverHealth;
    quint64 _receiverSourceId = 0;
    quint64 _registrationCount = 0;
    QPointer<QGeoPositionInfoSource> _internalSource;
    GPSSourceHealth *_internalHealth = nullptr;
    bool _internalActive = false;
    bool _internalInjected = false;
    qint32 _internalAltitudeReference = 0;
    SourceStatus _internalStatus = SourceStatus::NoSource;
    SourceMode _sourceMode = SourceMode::Automatic;
    SelectedSource _selected = SelectedSource::Internal;
    QPointer<GPSSourceHealth> _selectedHealth;
    bool _reselect = false;
    quint64 _selectionGeneration = 0;
    bool _freshSinceSelection = false;
    SelectedSource _publishedSource = SelectedSource::None;
    SourceStatus _status = SourceStatus::NoSource;
    QGeoPositionInfoSource::Error _positioningError = QGeoPositionInfoSource::NoError;
    QGeoCoordinate _gcsPosition;
    double _gcsHeading = qQNaN();
    double _gcsAccuracy = qInf();
    SelectedSource _lastSource = SelectedSource::None;
    SourceStatus _lastStatus = SourceStatus::NoSource;
    QString _lastSourceName;
    QGeoCoordinate _lastPosition;
    double _lastHeading = qQNaN();
    double _lastAccuracy = qInf();
    SourceFactory _sourceFactory;
    std::unique_ptr<LocationPermissionProvider> _permission;
    bool _shutDown = false;
};
