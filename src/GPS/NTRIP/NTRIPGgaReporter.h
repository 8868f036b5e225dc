#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <optional>

#include "GPSObservation.h"
#include "MOXLoggingCategory.h"
#include "ScheduledTask.h"

MOX_DECLARE_LOGGING_CATEGORY(NTRIPGgaProviderLog)

class NTRIPTransport;
class RuntimeScheduler;

/// Reports the rover's position to the caster as one NMEA GGA sentence at a fixed interval while
/// a caster connection is open, taking the position from one registered provider or, in automatic
/// mode, from the first provider that has a fit position. GUI thread.
class NTRIPGgaReporter : public QObject
{
    Q_OBJECT

public:
    enum class PositionSource : int {
        Auto = 0,
        VehicleGPS = 1,
        VehicleEKF = 2,
        RTKReceiver = 3,
        GCSPosition = 4,
    };
    Q_ENUM(PositionSource)

    /// Gives the provider's current position, or nothing.
    using PositionProvider = std::function<std::optional<GPSObservation>()>;

    struct SelectedPosition
    {
        std::optional<GPSObservation> observation;
        PositionSource provider = PositionSource::Auto;
    };

    static constexpr qint64 kDefaultIntervalMs = 5000;
    static constexpr qint64 kFirstPositionRetryMs = 1000;

    explicit NTRIPGgaReporter(QObject *parent = nullptr, RuntimeScheduler *scheduler = nullptr);
    ~NTRIPGgaReporter() override;

    /// Registers the provider of one source, replacing an earlier one; an empty one unregisters.
    void setPositionProvider(PositionSource source, PositionProvider provider);
    /// Which source to report and how often; an interval of 0 or below means the default.
    void configure(PositionSource source, qint64 intervalMs);
    /// Writes one sentence to the caster connection.
    using SentenceWriter = std::function<void(const QByteArray &sentence)>;

    /// Reports over the connection: one sentence at once, then on the send rhythm, for as long as
    /// the connection object lives. The writer is called only while it does.
    void start(QObject *connection, SentenceWriter writer);
    /// Reports over the caster connection of the transport (none stops the reports).
    void start(NTRIPTransport *transport);
    void stop();

    QString currentSource() const { return _currentSource; }
    PositionSource requestedSource() const { return _requestedSource; }
    qint64 intervalMs() const { return _intervalMs; }

    /// The name shown for a provider; empty for Auto.
    static QString displayName(PositionSource source);
    /// The GGA quality indicator (0..8) for a fix quality.
    static int ggaQuality(GPSFixQuality quality);
    /// The sentence for an observation at a UTC time of day; empty when it cannot be reported.
    static QByteArray composeSentence(const GPSObservation &observation, const QTime &utcTime);

signals:
    void sourceChanged(const QString &source);

private:
    bool _isEligible(const std::optional<GPSObservation> &observation) const;
    std::optional<GPSObservation> _ask(PositionSource source) const;
    SelectedPosition _selectPosition() const;
    void _logSelection(const SelectedPosition &selection);
    void _sendGGA();
    void _scheduleNextGGA();
    void _setCurrentSource(const QString &source);

    QPointer<QObject> _transport;
    SentenceWriter _writer;
    RuntimeScheduler *_scheduler = nullptr;
    ScheduledTask _sendTask;
    QString _currentSource;
    QHash<int, PositionProvider> _providers;

    struct LoggedSelection
    {
        bool hasPosition = false;
        PositionSource provider = PositionSource::Auto;
        PositionSource requested = PositionSource::Auto;
        bool operator==(const LoggedSelection &) const = default;
    };
    LoggedSelection _lastLogged;
    bool _loggedSinceStart = false;

    bool _awaitingFirstPosition = false;
    PositionSource _requestedSource = PositionSource::Auto;
    qint64 _intervalMs = kDefaultIntervalMs;
};
