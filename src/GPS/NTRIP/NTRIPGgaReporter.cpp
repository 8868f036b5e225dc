#include "NTRIPGgaReporter.h"

#include "NMEAUtils.h"
#include "NTRIPTransport.h"
#include "QtRuntimeScheduler.h"

#include <QtCore/QDateTime>
#include <QtCore/QMetaEnum>

#include <cmath>

MOX_LOGGING_CATEGORY(NTRIPGgaProviderLog, "GPS.NTRIPGgaProvider")

namespace {

constexpr NTRIPGgaReporter::PositionSource kGgaAutoOrder[] = {
    NTRIPGgaReporter::PositionSource::VehicleGPS,
    NTRIPGgaReporter::PositionSource::VehicleEKF,
    NTRIPGgaReporter::PositionSource::RTKReceiver,
    NTRIPGgaReporter::PositionSource::GCSPosition,
};

const char *ggaSourceKey(NTRIPGgaReporter::PositionSource source)
{
    const char *key = QMetaEnum::fromType<NTRIPGgaReporter::PositionSource>().valueToKey(static_cast<int>(source));
    return key ? key : "Unknown";
}

} // namespace

NTRIPGgaReporter::NTRIPGgaReporter(QObject *parent, RuntimeScheduler *scheduler)
    : QObject(parent)
    , _scheduler(scheduler ? scheduler : new QtRuntimeScheduler(this))
    , _sendTask(_scheduler, this)
{
}

NTRIPGgaReporter::~NTRIPGgaReporter() = default;

QString NTRIPGgaReporter::displayName(PositionSource source)
{
    switch (source) {
    case PositionSource::VehicleGPS:
        return tr("Vehicle GPS");
    case PositionSource::VehicleEKF:
        return tr("Vehicle EKF");
    case PositionSource::RTKReceiver:
        return tr("RTK Receiver");
    case PositionSource::GCSPosition:
        return tr("GCS Position");
    case PositionSource::Auto:
        break;
    }
    return QString();
}

int NTRIPGgaReporter::ggaQuality(GPSFixQuality quality)
{
    switch (static_cast<int>(quality)) {
    case 0: // Unknown
        return 6;
    case 1: // NoFix
        return 0;
    case 2: // Fix2D
    case 3: // Fix3D
        return 1;
    case 4: // Differential
        return 2;
    case 5: // RTKFloat
        return 5;
    case 6: // RTKFixed
        return 4;
    case 8: // Extrapolated
        return 6;
    default:
        return 0;
    }
}

QByteArray NTRIPGgaReporter::composeSentence(const GPSObservation &observation, const QTime &utcTime)
{
    const QGeoCoordinate coordinate = observation.position.coordinate();
    NMEAUtils::GGAInput input;
    input.latitude = coordinate.latitude();
    input.longitude = coordinate.longitude();
    input.altitude = coordinate.altitude();
    input.geoidSeparation = qQNaN();
    input.hdop = (observation.hdop && std::isfinite(*observation.hdop) && (*observation.hdop >= 0)) ? *observation.hdop : qQNaN();
    if (observation.satellites && (*observation.satellites >= 0)) {
        input.satellites = *observation.satellites;
    }
    input.fixQuality = static_cast<quint32>(ggaQuality(observation.fixQuality));
    return NMEAUtils::composeGGA(input, utcTime);
}

void NTRIPGgaReporter::setPositionProvider(PositionSource source, PositionProvider provider)
{
    if (provider) {
        _providers.insert(static_cast<int>(source), std::move(provider));
    } else {
        _providers.remove(static_cast<int>(source));
    }
}

void NTRIPGgaReporter::configure(PositionSource source, qint64 intervalMs)
{
    _requestedSource = source;
    const qint64 interval = (intervalMs > 0) ? intervalMs : kDefaultIntervalMs;
    const bool intervalChanged = (interval != _intervalMs);
    _intervalMs = interval;
    if (_awaitingFirstPosition || !intervalChanged) {
        return;
    }
    if (_transport) {
        _scheduleNextGGA();
    }
}

void NTRIPGgaReporter::start(QObject *connection, SentenceWriter writer)
{
    _sendTask.cancel();
    _transport = writer ? connection : nullptr;
    _writer = _transport ? std::move(writer) : SentenceWriter();
    _loggedSinceStart = false;
    _setCurrentSource(QString());
    if (!_transport) {
        return;
    }
    _awaitingFirstPosition = true;
    _sendGGA();
    if (_transport) {
        _scheduleNextGGA();
    } else {
        _sendTask.cancel();
    }
}

void NTRIPGgaReporter::start(NTRIPTransport *transport)
{
    if (!transport) {
        start(nullptr, SentenceWriter());
        return;
    }
    const QPointer<NTRIPTransport> guarded(transport);
    start(transport, [guarded](const QByteArray &sentence) {
        if (guarded) {
            guarded->sendNMEA(sentence);
        }
    });
}

void NTRIPGgaReporter::stop()
{
    _sendTask.cancel();
    _transport.clear();
    _writer = SentenceWriter();
    _setCurrentSource(QString());
}

bool NTRIPGgaReporter::_isEligible(const std::optional<GPSObservation> &observation) const
{
    if (!observation) {
        return false;
    }
    const QGeoCoordinate coordinate = observation->position.coordinate();
    return (observation->altitudeReference == GPSObservation::AltitudeReference::MeanSeaLevel)
           && (observation->fixQuality != GPSFixQuality::NoFix) && coordinate.isValid() && std::isfinite(coordinate.altitude());
}

std::optional<GPSObservation> NTRIPGgaReporter::_ask(PositionSource source) const
{
    const auto it = _providers.constFind(static_cast<int>(source));
    if ((it == _providers.cend()) || !*it) {
        return std::nullopt;
    }
    return (*it)();
}

NTRIPGgaReporter::SelectedPosition NTRIPGgaReporter::_selectPosition() const
{
    if (_requestedSource != PositionSource::Auto) {
        std::optional<GPSObservation> observation = _ask(_requestedSource);
        if (!_isEligible(observation)) {
            observation.reset();
        }
        return SelectedPosition{observation, _requestedSource};
    }
    for (const PositionSource source : kGgaAutoOrder) {
        const std::optional<GPSObservation> observation = _ask(source);
        if (_isEligible(observation)) {
            return SelectedPosition{observation, source};
        }
    }
    return SelectedPosition{std::nullopt, PositionSource::Auto};
}

void NTRIPGgaReporter::_logSelection(const SelectedPosition &selection)
{
    const LoggedSelection current{selection.observation.has_value(), selection.provider, _requestedSource};
    if (_loggedSinceStart && (current == _lastLogged)) {
        return;
    }
    _lastLogged = current;
    _loggedSinceStart = true;
    if (!current.hasPosition) {
        qCDebug(NTRIPGgaProviderLog).noquote() << QStringLiteral("GGA source selection: requested=%1 no eligible source").arg(QString::fromLatin1(ggaSourceKey(_requestedSource)));
        return;
    }
    const bool fallback = (_requestedSource == PositionSource::Auto) && (selection.provider != PositionSource::VehicleGPS);
    qCDebug(NTRIPGgaProviderLog).noquote() << QStringLiteral("GGA source selection: requested=%1 provider=%2 fallback=%3")
                                                  .arg(QString::fromLatin1(ggaSourceKey(_requestedSource)),
                                                       QString::fromLatin1(ggaSourceKey(selection.provider)),
                                                       fallback ? QStringLiteral("yes") : QStringLiteral("no"));
}

void NTRIPGgaReporter::_sendGGA()
{
    if (!_transport) {
        return;
    }
    const SelectedPosition selection = _selectPosition();
    _logSelection(selection);
    if (!selection.observation) {
        _setCurrentSource(QString());
        return;
    }

    _awaitingFirstPosition = false;
    const QByteArray sentence = composeSentence(*selection.observation, QDateTime::currentDateTimeUtc().time());
    if (!sentence.isEmpty()) {
        const SentenceWriter writer = _writer; // writing may end the connection and stop this reporter
        writer(sentence);
        if (!_transport) {
            return; // stopped while writing: nothing is being reported
        }
    }
    _setCurrentSource(displayName(selection.provider));
}

void NTRIPGgaReporter::_scheduleNextGGA()
{
    if (!_transport) {
        _sendTask.cancel();
        return;
    }
    const qint64 delayMs = _awaitingFirstPosition ? kFirstPositionRetryMs : _intervalMs;
    _sendTask.schedule(std::chrono::milliseconds(delayMs), [this]() {
        _sendGGA();
        _scheduleNextGGA();
    });
}

void NTRIPGgaReporter::_setCurrentSource(const QString &source)
{
    if (source == _currentSource) {
        return;
    }
    _currentSource = source;
    emit sourceChanged(_currentSource);
}
