#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "GPSCorrectionSettings.h"
#include "MOXLoggingCategory.h"
#include "RTCMMavlink.h"
#include "ScheduledTask.h"

MOX_DECLARE_LOGGING_CATEGORY(GPSCorrectionManagerLog)

class RTCMUdpInput;
class RuntimeScheduler;
class UdpForwarder;

/// One correction stream: its source kind and which stream of that kind.
struct GPSCorrectionStream
{
    Q_GADGET
    QML_VALUE_TYPE(gpsCorrectionStream)
    Q_PROPERTY(int source MEMBER source)
    Q_PROPERTY(QString instanceId MEMBER instanceId)

public:
    int source = 0;
    QString instanceId;
    bool operator==(const GPSCorrectionStream &) const = default;
};

/// Chooses one correction stream among the registered sources: local base, then NTRIP, then UDP,
/// falling back at once when the selected one goes stale and moving up only after a higher one
/// has been the best for 2000 ms. Times are milliseconds of the scheduler's clock.
class GPSCorrectionSelector
{
public:
    static constexpr qint64 kFreshMs = 4999;
    static constexpr qint64 kUpgradeHoldMs = 2000;

    struct Slot
    {
        bool active = false;
        QString instanceId;
        qint64 lastFrameMs = 0;
    };

    bool isFresh(int source, qint64 nowMs) const;
    bool isEligible(int source, qint64 nowMs) const;
    void update(qint64 nowMs);
    void clearSource(int source, qint64 nowMs);
    void setMode(GPSCorrectionSettings::CorrectionSource mode, qint64 nowMs);

    GPSCorrectionSettings::CorrectionSource mode = GPSCorrectionSettings::HighestPriority;
    std::array<Slot, 4> sourceSlots;
    int selected = -1;
    int candidate = -1;
    qint64 candidateSinceMs = 0;
    bool closed = false;
};

/// Measures the data rate of the selected stream over windows of at least one second.
class ByteRateMeter
{
public:
    explicit ByteRateMeter(std::function<qint64()> clockUs) : _clockUs(std::move(clockUs)) { reset(); }
    void add(quint64 bytes) { _windowBytes += bytes; _totalBytes += bytes; }
    void update();
    void reset();
    double bytesPerSecond() const { return _bytesPerSecond; }
    quint64 totalBytes() const { return _totalBytes; }

private:
    std::function<qint64()> _clockUs;
    qint64 _windowStartUs = 0;
    quint64 _windowBytes = 0;
    quint64 _totalBytes = 0;
    double _bytesPerSecond = 0;
};

/// Decides which RTCM correction stream the vehicles get and hands each of its frames to the
/// vehicle router and then to the optional UDP output; owns the UDP correction input. Sources
/// register and submit whole, checked frames with their arrival time. GUI thread.
class GPSCorrectionManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the GPS manager")
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(GPSCorrectionStream selectedStream READ selectedStream NOTIFY stateChanged)
    Q_PROPERTY(quint64 selectedBytesPerSecond READ selectedBytesPerSecond NOTIFY selectedBytesPerSecondChanged)
    Q_PROPERTY(quint64 vehicleBytesSubmitted READ vehicleBytesSubmitted NOTIFY vehicleBytesSubmittedChanged)
    Q_PROPERTY(QString udpInputError READ udpInputError NOTIFY udpInputChanged)
    Q_PROPERTY(QString udpInputStatus READ udpInputStatus NOTIFY udpInputChanged)
    Q_PROPERTY(QString udpInputSender READ udpInputSender NOTIFY udpInputChanged)
    Q_PROPERTY(QString udpInputRefusedSender READ udpInputRefusedSender NOTIFY udpInputChanged)
    Q_PROPERTY(QString udpOutputError READ udpOutputError NOTIFY udpOutputChanged)

public:
    enum class State { Inactive = 0, Waiting = 1, Fresh = 2 };
    Q_ENUM(State)

    static constexpr qint64 kRefreshDelayUs = 100000;
    static constexpr qint64 kTickUs = 1000000;

    struct Configuration
    {
        GPSCorrectionSettings::CorrectionSource source = GPSCorrectionSettings::HighestPriority;
        bool udpInputEnabled = false;
        quint16 udpInputPort = 0;
        /// When not empty, UDP corrections are taken only from this address ("address[:port]").
        QString udpInputSender;
        /// When not empty, the local address or interface name the UDP input listens on;
        /// loopback when both this and the sender are empty.
        QString udpInputInterface;
        struct UdpOutput
        {
            bool enabled = false;
            QString address;
            quint16 port = 0;
            bool operator==(const UdpOutput &) const = default;
        } udpOutput;
        bool operator==(const Configuration &) const = default;
    };

    /// The registration of one source; destroying it unregisters.
    class SourceHandle
    {
    public:
        SourceHandle(GPSCorrectionManager *manager, int source, const QString &instanceId);
        ~SourceHandle();
        SourceHandle(const SourceHandle &) = delete;
        SourceHandle &operator=(const SourceHandle &) = delete;

        /// A whole, CRC-checked RTCM 3 frame that arrived at receivedAtMs (scheduler clock).
        void submit(const QByteArray &frame, qint64 receivedAtMs, const QString &instanceId = QString());

    private:
        QPointer<GPSCorrectionManager> _manager;
        int _source = 0;
        QString _instanceId;
    };

    explicit GPSCorrectionManager(QObject *parent = nullptr, RuntimeScheduler *scheduler = nullptr);
    ~GPSCorrectionManager() override;

    std::unique_ptr<SourceHandle> registerSource(GPSCorrectionSettings::CorrectionSource source, const QString &instanceId);
    void setConfiguration(const Configuration &configuration);
    void shutdown();

    Q_INVOKABLE QString sourceName(int source) const;

    State state() const { return _state; }
    GPSCorrectionStream selectedStream() const { return _stream; }
    quint64 selectedBytesPerSecond() const { return _selectedBytesPerSecond; }
    quint64 vehicleBytesSubmitted() const { return _router.bytesSubmitted(); }
    QString udpInputError() const { return _udpInputError; }
    /// Where the UDP input listens and whom it takes; empty while it does not listen.
    QString udpInputStatus() const;
    /// "address:port" of the sender whose corrections were taken last.
    QString udpInputSender() const;
    /// "address:port" of the sender refused last (not the expected one).
    QString udpInputRefusedSender() const;
    QString udpOutputError() const { return _udpOutputError; }

    RTCMMAVLink &router() { return _router; }
    RTCMUdpInput *udpInput() const { return _udpInput; }
    UdpForwarder *udpOutput() const { return _udpOutput; }
    RuntimeScheduler *scheduler() const { return _scheduler; }

signals:
    void stateChanged();
    void selectedBytesPerSecondChanged();
    void vehicleBytesSubmittedChanged();
    void udpInputChanged();
    void udpOutputChanged();

private:
    qint64 _nowMs() const;
    void _submitFrame(int source, const QString &instanceId, const QByteArray &frame, qint64 receivedAtMs);
    void _unregister(int source);
    void _scheduleRefresh();
    void _tick();
    /// Publishes the state; the moving figures too when announceFigures (the tick) or the state changed.
    void _updateState(bool announceFigures = false);
    void _startUdpInput();
    bool _applyUdpOutput();
    bool _pointsAtThisComputer(const QString &address) const;

    RuntimeScheduler *_scheduler = nullptr;
    ScheduledTask _refreshTask;
    ScheduledTask _tickTask;
    GPSCorrectionSelector _selector;
    ByteRateMeter _meter;
    RTCMMAVLink _router;
    bool _vehicleBytesUnannounced = false;  ///< bytes written since vehicleBytesSubmittedChanged
    RTCMUdpInput *_udpInput = nullptr;
    std::unique_ptr<SourceHandle> _udpInputHandle;
    UdpForwarder *_udpOutput = nullptr;
    std::optional<Configuration> _configuration;
    State _state = State::Inactive;
    GPSCorrectionStream _stream;
    quint64 _selectedBytesPerSecond = 0;
    QString _udpInputError;
    QString _udpOutputError;
    bool _shutDown = false;
};
