/*
 * Merges two position feeds into one ground-station position, heading and accuracy. Receiver
 * registrations, source events, mode changes, permission answers and the hold timer lead to
 * _update, which asks _choose for a source, empties the published values when the selection
 * changes, publishes if there is reason to, derives the status and ends in _emitChanges. The
 * _reselect flag forces this emptying even when the same source wins again, so values of a
 * replaced source do not survive. The internal health is owned here, while the receiver's is only
 * observed and may vanish. After shutdown, start and setSourceMode do nothing.
 */
#include "PositionManager.h"

#include "GPSSourceHealth.h"
#include "QtRuntimeScheduler.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaEnum>
#include <QtCore/QVariantMap>

#include <cmath>

MOX_LOGGING_CATEGORY(PositionManagerLog, "GPS.PositionManager.MOXPositionManager")

namespace {

RuntimeScheduler *positionSchedulerOrOwn(RuntimeScheduler *given, QObject *owner)
{
    return given ? given : new QtRuntimeScheduler(owner);
}

template<typename E>
const char *positionEnumKey(E value)
{
    return QMetaEnum::fromType<E>().valueToKey(int(value));
}

} // namespace

// _scheduler is declared ahead of _switchTask and _internalHealth, which both take it, so it must
// stay ahead of them. The connection tags its updates as Internal, which lets _update tell whether
// the chosen source reported.
PositionManager::PositionManager(QObject *parent, RuntimeScheduler *scheduler)
    : QObject(parent)
    , _scheduler(positionSchedulerOrOwn(scheduler, this))
    , _switchTask(_scheduler, this)
    , _internalHealth(new GPSSourceHealth(this, _scheduler))
    , _permission(std::make_unique<GrantedLocationPermission>())
{
    qCDebug(PositionManagerLog) << this;
    connect(_internalHealth, &GPSSourceHealth::positionChanged, this, [this]() { _update(SelectedSource::Internal); });
}

PositionManager::~PositionManager()
{
    qCDebug(PositionManagerLog) << "Position manager shutdown:" << this;
    // Blocking the signals first keeps listeners from being called while the object is torn down.
    // The task and the connections are then cut, so no late callback reaches _update.
    blockSignals(true);
    _switchTask.cancel();
    _releaseInternalSource();
    if (_receiverHealth) {
        _receiverHealth->disconnect(this);
    }
}

void PositionManager::setPermissionProvider(std::unique_ptr<LocationPermissionProvider> provider)
{
    _permission = provider ? std::move(provider) : std::make_unique<GrantedLocationPermission>();
}

void PositionManager::start()
{
    if (_shutDown) {
        return;
    }
    switch (_permission->status()) {
    case LocationPermissionProvider::Status::Undetermined:
        // The status goes out before the request, so a provider that answers from inside request
        // does not get its result overwritten by PermissionRequired.
        _internalStatus = SourceStatus::PermissionRequired;
        _update(SelectedSource::None);
        // The answer may come after the manager is gone or shut down. Without the _shutDown check
        // a late grant would create a source after shutdown.
        _permission->request(this, [self = QPointer<PositionManager>(this)](LocationPermissionProvider::Status answer) {
            if (!self || self->_shutDown) {
                return;
            }
            if (answer == LocationPermissionProvider::Status::Granted) {
                self->_setupPositionSources();
            } else {
                self->_internalStatus = SourceStatus::PermissionDenied;
                self->_update(SelectedSource::None);
            }
        });
        break;
    case LocationPermissionProvider::Status::Granted:
        _setupPositionSources();
        break;
    case LocationPermissionProvider::Status::Denied:
        _internalStatus = SourceStatus::PermissionDenied;
        _update(SelectedSource::None);
        break;
    }
}

void PositionManager::shutdown()
{
    if (_shutDown) {
        return;
    }
    // Set before the release, because _setInternalSource can emit signals, and a slot that calls
    // start or setSourceMode from there must already find them disabled.
    _shutDown = true;
    qCDebug(PositionManagerLog) << "Releasing position sources";
    _setInternalSource(nullptr, SourceStatus::NoSource, false, 0);
}

void PositionManager::setSourceMode(quint32 mode)
{
    // Setting the current mode again changes nothing, so it neither empties the published position
    // nor restarts a running hold.
    if (_shutDown || (mode > quint32(SourceMode::InternalOnly)) || (SourceMode(mode) == _sourceMode)) {
        return;
    }
    _sourceMode = SourceMode(mode);
    _clearPendingSwitch();
    // With _reselect set, _update empties the old values. In the two manual modes the position
    // then stays invalid until the chosen source delivers something new.
    _reselect = true;
    _update(SelectedSource::None);
    _setInternalActive(_sourceMode != SourceMode::ReceiverOnly);
}

PositionManager::ReceiverToken PositionManager::registerReceiver(GPSSourceHealth *health, quint64 sourceId)
{
    if (!health) {
        return {};
    }
    _setReceiverSource(health, sourceId);
    const quint64 registration = _registrationCount;
    QPointer<PositionManager> self(this);
    static const char kToken = 0;
    // The deleter does the work; the address only has to be non-null. If token 1 is released while
    // registration 2 is in force, the numbers differ and nothing is unregistered.
    return ReceiverToken(&kToken, [self, registration](const void *) {
        if (self && (self->_registrationCount == registration)) {
            self->_setReceiverSource(nullptr, 0);
        }
    });
}

std::optional<GPSObservation> PositionManager::selectedObservation(GPSObservationUse use, std::optional<qint64> maxAgeMs) const
{
    // _freshSinceSelection holds back what a manually chosen source had before it was selected; in
    // automatic mode _publish sets the flag without that test.
    if (!_selectedHealth || !_freshSinceSelection) {
        return std::nullopt;
    }
    return _sourceObservation(_selected, use, maxAgeMs);
}

QString PositionManager::statusText(SourceStatus status)
{
    switch (status) {
    case SourceStatus::NoSource:
        return QCoreApplication::translate("PositionManager", "Selected position source is not connected");
    case SourceStatus::PermissionRequired:
        return QCoreApplication::translate("PositionManager", "Waiting for location permission");
    case SourceStatus::PermissionDenied:
        return QCoreApplication::translate("PositionManager", "Location permission denied");
    case SourceStatus::BackendUnavailable:
        return QCoreApplication::translate("PositionManager", "No internal positioning backend is available");
    case SourceStatus::WaitingForFix:
        return QCoreApplication::translate("PositionManager", "Waiting for a position fix");
    case SourceStatus::Active:
        return QCoreApplication::translate("PositionManager", "Position is usable");
    case SourceStatus::Stale:
        return QCoreApplication::translate("PositionManager", "Position data is stale");
    case SourceStatus::InvalidFix:
        return QCoreApplication::translate("PositionManager", "Position fix does not meet accuracy requirements");
    }
    return QString();
}

QString PositionManager::sourceStatusText() const
{
    return statusText(_status);
}

QString PositionManager::_sourceName(SelectedSource source) const
{
    switch (source) {
    case SelectedSource::None:
        return QCoreApplication::translate("PositionManager", "None");
    case SelectedSource::Receiver:
        return QCoreApplication::translate("PositionManager", "GNSS receiver");
    case SelectedSource::Internal:
        return _internalInjected ? QCoreApplication::translate("PositionManager", "Plugin positioning")
                                 : QCoreApplication::translate("PositionManager", "Internal positioning");
    }
    return QString();
}

QString PositionManager::selectedSourceName() const
{
    return _sourceName(_publishedSource);
}

void PositionManager::_setupPositionSources()
{
    QGeoPositionInfoSource *source = nullptr;
    bool injected = false;
    if (_sourceFactory) {
        source = _sourceFactory(this);
        injected = (source != nullptr);
    }
    // Reached without a factory or when the factory returned null. If the platform has no backend
    // either, the null source still goes on, to report BackendUnavailable.
    if (!source) {
        source = QGeoPositionInfoSource::createDefaultSource(QVariantMap{{QStringLiteral("useMslAltitude"), false}}, this);
        if (source) {
            qCDebug(PositionManagerLog) << "Device position backend:" << source->sourceName();
        }
    }
    _setInternalSource(source, source ? SourceStatus::WaitingForFix : SourceStatus::BackendUnavailable, injected, 0);
}

void PositionManager::_setInternalSource(QGeoPositionInfoSource *source, SourceStatus status, bool injected, qint32 altitudeReference)
{
    _internalInjected = injected;
    _internalAltitudeReference = altitudeReference;
    _internalStatus = status;
    // The same source, null included, only gets new labels and status; connecting it again would
    // deliver each position twice.
    if (source == _internalSource.data()) {
        _update(SelectedSource::None);
        return;
    }
    _releaseInternalSource();
    _internalSource = source;
    if (source) {
        connect(source, &QGeoPositionInfoSource::positionUpdated, this, &PositionManager::_onInternalPositionUpdated);
        connect(source, &QGeoPositionInfoSource::errorOccurred, this, &PositionManager::_onInternalError);
        // When destroyed is emitted, QPointers to the object are already null, so
        // _releaseInternalSource does not touch it. The reselect then removes a position that came
        // from it.
        connect(source, &QObject::destroyed, this, [this]() {
            _releaseInternalSource();
            _reselect = _reselect || (_selected == SelectedSource::Internal);
            _update(SelectedSource::None);
        });
    }
    // A swap behind a selected receiver leaves the published values alone. The or keeps an earlier
    // request that _update has not served yet.
    _reselect = _reselect || (_selected == SelectedSource::Internal);
    _update(SelectedSource::None);
    // Started last, so a source that reports from inside startUpdates finds the selection already
    // made.
    _setInternalActive(_sourceMode != SourceMode::ReceiverOnly);
}

void PositionManager::_releaseInternalSource()
{
    _setInternalActive(false);
    if (_internalSource) {
        _internalSource->disconnect(this);
    }
    _internalSource.clear();
}

void PositionManager::_setInternalActive(bool wanted)
{
    if (!_internalSource) {
        wanted = false;
    }
    if (wanted == _internalActive) {
        return;
    }
    // Set before startUpdates, because both handlers drop whatever arrives while the flag is
    // false.
    _internalActive = wanted;
    if (wanted) {
        _internalSource->setPreferredPositioningMethods(QGeoPositionInfoSource::SatellitePositioningMethods);
        _internalSource->setUpdateInterval(_internalSource->minimumUpdateInterval());
        _internalSource->startUpdates();
    } else {
        if (_internalSource) {
            _internalSource->stopUpdates();
        }
        // Keeps clear from calling back into _update in the middle of a source change or of the
        // destructor.
        const QSignalBlocker blocker(_internalHealth);
        _internalHealth->clear();
    }
}

void PositionManager::_onInternalPositionUpdated(const QGeoPositionInfo &info)
{
    if (!_internalActive) {
        return;
    }
    // A delivered position shows that the backend works, so an earlier PermissionDenied or
    // BackendUnavailable is lifted; _update would otherwise go on showing it.
    _internalStatus = SourceStatus::WaitingForFix;
    if ((_selected == SelectedSource::Internal) && (_positioningError != QGeoPositionInfoSource::NoError)) {
        _positioningError = QGeoPositionInfoSource::NoError;
    }
    GPSObservation observation = GPSObservation::fromPositionInfo(info, GPSFixQuality::Unknown, _scheduler->nowUs());
    observation.sourceId = 0;
    observation.hasFix.reset();
    // A number in the coordinate is not enough: without a vertical accuracy the altitude gets the
    // reference None.
    const bool hasAltitude = info.hasAttribute(QGeoPositionInfo::VerticalAccuracy) && std::isfinite(info.coordinate().altitude());
    observation.altitudeReference = hasAltitude ? GPSObservation::AltitudeReference(_internalAltitudeReference) : GPSObservation::AltitudeReference::None;
    _internalHealth->updatePosition(observation);
}

void PositionManager::_onInternalError(QGeoPositionInfoSource::Error error)
{
    if (!_internalActive) {
        return;
    }
    if (error == QGeoPositionInfoSource::AccessError) {
        _internalStatus = SourceStatus::PermissionDenied;
    } else if ((error == QGeoPositionInfoSource::ClosedError) || (error == QGeoPositionInfoSource::UnknownSourceError)) {
        _internalStatus = SourceStatus::BackendUnavailable;
    }
    if (_selected == SelectedSource::Internal) {
        _setPositioningError(error);
    }
    // A timeout leaves the last fix in place until its age rules it out; the other errors
    // invalidate it at once.
    if ((error != QGeoPositionInfoSource::NoError) && (error != QGeoPositionInfoSource::UpdateTimeoutError)) {
        _internalHealth->markInvalid();
    }
    _update(SelectedSource::None);
}

void PositionManager::_setReceiverSource(GPSSourceHealth *health, quint64 sourceId)
{
    // This also drops the old health's destroyed handler, which would otherwise unregister its
    // successor when the old object dies.
    if (_receiverHealth) {
        _receiverHealth->disconnect(this);
    }
    _receiverHealth = health;
    // Unregistering counts too, so an old token never matches a later registration.
    ++_registrationCount;
    _receiverSourceId = sourceId;
    if (health) {
        connect(health, &GPSSourceHealth::positionChanged, this, [this]() { _update(SelectedSource::Receiver); });
        connect(health, &QObject::destroyed, this, [this]() { _setReceiverSource(nullptr, 0); });
    }
    _reselect = _reselect || (_selected == SelectedSource::Receiver);
    _update(SelectedSource::None);
}

GPSSourceHealth *PositionManager::_healthOf(SelectedSource source) const
{
    switch (source) {
    case SelectedSource::Receiver:
        return _receiverHealth.data();
    case SelectedSource::Internal:
        return _internalSource ? _internalHealth : nullptr;
    case SelectedSource::None:
        break;
    }
    return nullptr;
}

std::optional<GPSObservation> PositionManager::_sourceObservation(SelectedSource source, GPSObservationUse use, std::optional<qint64> maxAgeMs) const
{
    const GPSSourceHealth *health = _healthOf(source);
    if (!health) {
        return std::nullopt;
    }
    std::optional<GPSObservation> observation = health->freshObservation(use, maxAgeMs);
    // Data of another receiver session is refused by its id; a registration with id 0 accepts
    // every id.
    if (observation && (source == SelectedSource::Receiver) && (_receiverSourceId != 0) && (observation->sourceId != _receiverSourceId)) {
        return std::nullopt;
    }
    return observation;
}

void PositionManager::_clearPendingSwitch()
{
    _switchPending = false;
    _switchTask.cancel();
}

PositionManager::SelectedSource PositionManager::_choose()
{
    if (_sourceMode == SourceMode::ReceiverOnly) {
        return SelectedSource::Receiver;
    }
    if (_sourceMode == SourceMode::InternalOnly) {
        return SelectedSource::Internal;
    }
    const bool receiverFresh = _sourceObservation(SelectedSource::Receiver, GPSObservationUse::Position, std::nullopt).has_value();
    const bool internalFresh = _internalSource && _internalHealth->freshObservation(GPSObservationUse::Position).has_value();

    // Only the way back from a fresh internal source is held. If the receiver is first seen fresh
    // at 10000 ms, 3000 ms remain at 12000 and the timer is set for them; at 15000 nothing remains
    // and the receiver wins. A later call gets a negative rest and falls through to the same
    // result below.
    if (receiverFresh && internalFresh && (_selected == SelectedSource::Internal)) {
        const qint64 nowMs = _scheduler->nowUs() / 1000;
        if (!_switchPending) {
            _pendingSwitchStartMs = nowMs;
            _switchPending = true;
        }
        const qint64 remainingMs = _pendingSwitchStartMs - nowMs + kReceiverReturnHoldMs;
        if (remainingMs == 0) {
            _clearPendingSwitch();
            return SelectedSource::Receiver;
        }
        if (remainingMs > 0) {
            (void) _switchTask.schedule(std::chrono::microseconds(remainingMs * 1000), [this]() { _update(SelectedSource::None); });
            return SelectedSource::Internal;
        }
    }

    // A gap in the receiver's freshness ends up here, so the next hold counts from the start.
    _clearPendingSwitch();
    if (receiverFresh) {
        return SelectedSource::Receiver;
    }
    if (internalFresh) {
        return SelectedSource::Internal;
    }
    // With nothing fresh the current selection stays while its health exists, which avoids
    // flipping between two stale sources.
    if (_healthOf(_selected)) {
        return _selected;
    }
    if (_receiverHealth) {
        return SelectedSource::Receiver;
    }
    return SelectedSource::Internal;
}

void PositionManager::_update(SelectedSource changed)
{
    const SelectedSource choice = _choose();
    GPSSourceHealth *health = _healthOf(choice);
    bool publish = false;
    // An unchanged selection publishes only on a report of its own source; None marks calls with
    // another cause.
    if (!_reselect && (choice == _selected) && (health == _selectedHealth.data())) {
        publish = (changed == choice);
    } else {
        qCDebug(PositionManagerLog) << "Ground-station position source changed" << "source:" << positionEnumKey(choice) << "selected:" << health;
        _reselect = false;
        _selected = choice;
        _selectedHealth = health;
        // Marks what is old in a manual mode: chosen at 7 updates, the source is published once
        // its count differs from 7.
        _selectionGeneration = health ? health->updateCount() : 0;
        _freshSinceSelection = false;
        _gcsPosition = QGeoCoordinate();
        _gcsHeading = qQNaN();
        _gcsAccuracy = qInf();
        _positioningError = QGeoPositionInfoSource::NoError;
        publish = (_sourceMode == SourceMode::Automatic);
    }
    // Any call can find that the published position has grown too old; publishing again then
    // empties it.
    if (!publish && _gcsPosition.isValid() && !_sourceObservation(_selected, GPSObservationUse::Position, std::nullopt)) {
        publish = true;
    }
    if (publish) {
        _publish();
    }
    _publishedSource = _selectedHealth ? _selected : SelectedSource::None;

    if (_selectedHealth) {
        switch (_selectedHealth->state()) {
        case GPSSourceHealth::State::NoData:
            _status = SourceStatus::WaitingForFix;
            break;
        case GPSSourceHealth::State::Usable:
            // The health may say Usable while the observation fails the receiver id or freshness
            // test. An observation that is there but not published yet reads as WaitingForFix.
            if (!_sourceObservation(_selected, GPSObservationUse::Position, std::nullopt)) {
                _status = SourceStatus::Stale;
            } else {
                _status = _gcsPosition.isValid() ? SourceStatus::Active : SourceStatus::WaitingForFix;
            }
            break;
        case GPSSourceHealth::State::Invalid:
            _status = SourceStatus::InvalidFix;
            break;
        case GPSSourceHealth::State::Stale:
            _status = SourceStatus::Stale;
            break;
        }
    } else {
        _status = (_sourceMode == SourceMode::ReceiverOnly) ? SourceStatus::NoSource : _internalStatus;
    }
    if ((_publishedSource == SelectedSource::Internal)
        && ((_internalStatus == SourceStatus::PermissionDenied) || (_internalStatus == SourceStatus::BackendUnavailable))) {
        _status = _internalStatus;
    }
    _emitChanges();
}

void PositionManager::_publish()
{
    _gcsPosition = QGeoCoordinate();
    _gcsHeading = qQNaN();
    _gcsAccuracy = qInf();
    if (!_selectedHealth) {
        return;
    }
    _freshSinceSelection = (_sourceMode == SourceMode::Automatic) || (_selectedHealth->updateCount() != _selectionGeneration);
    const std::optional<GPSObservation> observation = selectedObservation(GPSObservationUse::Position);
    if (observation) {
        _positioningError = QGeoPositionInfoSource::NoError;
        _gcsPosition = observation->position.coordinate();
        _gcsHeading = GPSObservation::heading(*observation);
        _gcsAccuracy = observation->position.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)
                           ? observation->position.attribute(QGeoPositionInfo::HorizontalAccuracy)
                           : qInf();
    } else if ((_selectedHealth->state() != GPSSourceHealth::State::NoData) && (_positioningError == QGeoPositionInfoSource::NoError)) {
        // NoData means that the source has yet to report, which is no timeout. An error already
        // set tells more and stays.
        _setPositioningError(QGeoPositionInfoSource::UpdateTimeoutError);
    }
}

void PositionManager::_setPositioningError(QGeoPositionInfoSource::Error error)
{
    if (error == _positioningError) {
        return;
    }
    _positioningError = error;
    if (error != QGeoPositionInfoSource::NoError) {
        qCDebug(PositionManagerLog) << "Positioning error:" << positionEnumKey(error);
    }
}

// Each last value is stored before its signal goes out, so a slot that leads back into _update
// compares with current values and a change is not signalled twice.
void PositionManager::_emitChanges()
{
    const QString name = selectedSourceName();
    const bool selectionDiffers = (_publishedSource != _lastSource) || (_status != _lastStatus) || (name != _lastSourceName);
    _lastSource = _publishedSource;
    _lastStatus = _status;
    _lastSourceName = name;
    if (selectionDiffers) {
        emit selectionChanged();
    }

    const double previousAccuracy = _lastAccuracy;
    _lastAccuracy = _gcsAccuracy;
    if (!(previousAccuracy == _gcsAccuracy)) {
        emit gcsPositionHorizontalAccuracyChanged(_gcsAccuracy);
    }

    const double previousHeading = _lastHeading;
    _lastHeading = _gcsHeading;
    // NaN never equals itself, so without the isnan test an unknown heading would be signalled on
    // each call.
    if (!(std::isnan(previousHeading) && std::isnan(_gcsHeading)) && !(previousHeading == _gcsHeading)) {
        emit gcsHeadingChanged(_gcsHeading);
    }

    const QGeoCoordinate previousPosition = _lastPosition;
    _lastPosition = _gcsPosition;
    if (previousPosition != _gcsPosition) {
        emit gcsPositionChanged(_gcsPosition);
    }
}
