/*
 * Polls one radio for the mesh state and turns the last accepted state into the node and link
 * lists shown to the operator. Two timers drive it: refresh() sends a request whose reply ends in
 * _replyFinished, while _rebuildLists derives the lists afresh from the stored state, the bindings
 * and live vehicle positions. Freshness rests on stamps taken from `_clock`, where -1 means
 * nothing received. A change of mode, topology switch or address goes through _applySettings,
 * which drops the request, the state and the lists before polling restarts.
 */
#include "DroviMeshController.h"

#include <QtCore/QUrlQuery>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkProxy>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <chrono>

#include "DroviSettings.h"
#include "MAVLinkProtocol.h"
#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"
#include "Vehicle.h"
#include "VehicleGPSFactGroup.h"
#include "VehicleLinkManager.h"

MOX_LOGGING_CATEGORY(DroviMeshControllerLog, "Drovi.Fleet.DroviMeshController")

namespace {

constexpr int kGpsFix3D = 3;

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

QVariant coordinateValue(const QGeoCoordinate &coordinate)
{
    return QVariant::fromValue(coordinate);
}

QVariantList withValidPosition(const QVariantList &entries)
{
    QVariantList out;
    for (const QVariant &entry : entries) {
        if (entry.toMap().value(QStringLiteral("positionValid")).toBool()) {
            out.append(entry);
        }
    }
    return out;
}

} // namespace

DroviMeshController::DroviMeshController(MultiVehicleManager *vehicleManager, DroviSettings *settings, QObject *parent)
    : QObject(parent)
    , _vehicleManager(vehicleManager)
    , _settings(settings)
    , _network(new QNetworkAccessManager(this))
    , _clock(&steadyMs)
{
    // The radio is on the local radio LAN: never reach it through a system proxy.
    _network->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));

    _pollTimer.setObjectName(QStringLiteral("meshPollTimer"));
    _pollTimer.setInterval(kPollIntervalMs);
    _mapTimer.setObjectName(QStringLiteral("meshRebuildTimer"));
    _mapTimer.setInterval(kRebuildIntervalMs);
    (void) connect(&_pollTimer, &QTimer::timeout, this, &DroviMeshController::refresh);
    (void) connect(&_mapTimer, &QTimer::timeout, this, &DroviMeshController::_rebuildLists);

    if (settings) {
        // These three decide whether and whom to poll, so a change restarts everything. The ground
        // node, ground position and bindings below only affect how the stored state is presented,
        // so a rebuild is enough.
        for (Fact *fact : {static_cast<Fact *>(settings->networkMode()), static_cast<Fact *>(settings->meshShowTopology()),
                           static_cast<Fact *>(settings->meshEndpoint())}) {
            (void) connect(fact, &Fact::rawValueChanged, this, &DroviMeshController::_applySettings);
        }
        (void) connect(settings->meshGroundNode(), &Fact::rawValueChanged, this, &DroviMeshController::_rebuildLists);
        (void) connect(settings->meshGroundPosition(), &Fact::rawValueChanged, this, &DroviMeshController::_rebuildLists);
        (void) connect(settings->meshBindings(), &Fact::rawValueChanged, this, &DroviMeshController::_bindingsSettingChanged);
    }
    if (vehicleManager) {
        (void) connect(vehicleManager, &MultiVehicleManager::vehicleAdded, this, &DroviMeshController::_vehicleAdded);
        (void) connect(vehicleManager, &MultiVehicleManager::vehicleRemoved, this, &DroviMeshController::_vehicleRemoved);
        if (QmlObjectListModel *const vehicles = vehicleManager->vehicles()) {
            for (int i = 0; i < vehicles->count(); ++i) {
                _vehicleAdded(vehicles->value<Vehicle *>(i));
            }
        }
    }
    _applySettings();
}

DroviMeshController::~DroviMeshController()
{
    // Disconnected first because abort() emits finished, which would call _replyFinished on a
    // controller already being torn down.
    if (_reply) {
        _reply->disconnect(this);
        _reply->abort();
    }
}

bool DroviMeshController::enabled() const
{
    return _settings && (_settings->networkMode()->rawValue().toInt() == 1) && _settings->meshShowTopology()->rawValue().toBool();
}

bool DroviMeshController::fresh() const
{
    return enabled() && (_stateAgeMs() < kStateLifetimeMs);
}

// With no state the age is the full lifetime, which makes fresh() false without a separate test.
qint64 DroviMeshController::_stateAgeMs() const
{
    return (_stateStampMs < 0) ? kStateLifetimeMs : (_clock() - _stateStampMs);
}

QString DroviMeshController::status() const
{
    if (!enabled()) {
        return tr("Mesh topology is disabled");
    }
    // A message outranks a state that is still fresh, so after a failed poll the lists can stay on
    // show for the rest of their lifetime while this text reports the failure.
    if (!_error.isEmpty()) {
        return _error;
    }
    if (!fresh()) {
        return tr("Waiting for Mesh state; expired links will be removed");
    }
    if (_state.topologyReported) {
        return tr("%1 / 16 nodes · %2 radio links · Source N%3").arg(_nodes.size()).arg(_links.size()).arg(_state.ownNodeId);
    }
    return tr("The node has not reported directed topology. Check its Mesh firmware version");
}

QVariantList DroviMeshController::mapNodes() const
{
    return withValidPosition(_nodes);
}

QVariantList DroviMeshController::mapLinks() const
{
    return withValidPosition(_links);
}

QVariantList DroviMeshController::bindings() const
{
    const DroviMeshBindings::Bindings loaded = _loadBindings();
    QVariantList out;
    for (int nodeId = 1; nodeId <= DroviMeshBindings::kMaxNodeId; ++nodeId) {
        out.append(QVariantMap{{QStringLiteral("nodeId"), nodeId}, {QStringLiteral("vehicleId"), loaded.value(nodeId, 0)}});
    }
    return out;
}

void DroviMeshController::setClock(Clock clock)
{
    if (!clock) {
        clock = &steadyMs;
    }
    const qint64 now = clock();
    if (_stateStampMs >= 0) {
        _stateStampMs = now - _stateAgeMs();
    }
    for (auto it = _positionStampMs.begin(); it != _positionStampMs.end(); ++it) {
        if (it.value() >= 0) {
            it.value() = now - (_clock() - it.value());
        }
    }
    _clock = std::move(clock);
}

void DroviMeshController::_applySettings()
{
    _pollTimer.stop();
    _mapTimer.stop();
    if (QNetworkReply *const reply = _reply.data()) {
        // abort() emits finished at once, so the reply is disconnected first; otherwise
        // _replyFinished would run in the middle of this reset and report a failure that is only a
        // change of settings. Clearing `_reply` lets refresh() below start a new request.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        _reply.clear();
    }
    // The stamp of -1 makes fresh() false, so _rebuildLists empties both lists and nothing from
    // the former address stays on the map.
    _stateStampMs = -1;
    _state = DroviMeshState();
    _buffer.clear();
    _error.clear();
    _rebuildLists();
    emit changed();
    if (enabled()) {
        _pollTimer.start();
        _mapTimer.start();
        refresh();
    }
}

void DroviMeshController::refresh()
{
    if (!enabled() || _reply) {
        return;
    }
    QUrl url(_settings->meshEndpoint()->rawValue().toString().trimmed(), QUrl::TolerantMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || ((scheme != QLatin1String("http")) && (scheme != QLatin1String("https"))) || url.host().isEmpty()
        || !url.userInfo().isEmpty() || url.hasFragment() || url.authority().contains(QLatin1Char('@'))) {
        _error = tr("Enter a valid HTTP / HTTPS address for a Mesh node");
        emit changed();
        return;
    }
    // Any path or query typed into the setting is replaced, so only the scheme, host and port of
    // the address count.
    url.setPath(QString::fromLatin1(kStatePath));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("req"), QStringLiteral("get_state"));
    url.setQuery(query);

    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    // A redirect is then delivered as an ordinary finished reply with its 3xx status, which the
    // test for 200 in _replyFinished refuses.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache, no-store"));

    _buffer.clear();
    QNetworkReply *const reply = _network->get(request);
    _reply = reply;
    reply->setReadBufferSize(DroviMeshLimits::kMaxBodyBytes + 1);

    // The transfer timeout starts again whenever bytes move, so a radio that trickles data could
    // hold the request open; this timer caps the whole exchange. As a child of the reply it is
    // deleted with it.
    auto *const deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    (void) connect(deadline, &QTimer::timeout, reply, [reply]() {
        if (!reply->isFinished()) {
            reply->abort();
        }
    });
    deadline->start(kDeadlineMs);
    (void) connect(reply, &QNetworkReply::readyRead, this, [this, reply]() { _replyReadyRead(reply); });
    (void) connect(reply, &QNetworkReply::finished, this, [this, reply]() { _replyFinished(reply); });
    qCDebug(DroviMeshControllerLog) << "Polling" << url.toString(QUrl::RemoveUserInfo);
    emit changed();
}

void DroviMeshController::_replyReadyRead(QNetworkReply *reply)
{
    if (reply != _reply) {
        return;
    }
    if (reply->isReadable()) {
        _buffer += reply->readAll();
    }
    // abort() runs _replyFinished before it returns. The buffer is still over the limit there, so
    // nothing more is read and the cancelled request ends as a failed poll, with `_reply` cleared
    // and the buffer emptied.
    if (_buffer.size() > DroviMeshLimits::kMaxBodyBytes) {
        qCDebug(DroviMeshControllerLog) << "State body over" << DroviMeshLimits::kMaxBodyBytes << "bytes - aborted";
        reply->abort();
    }
}

void DroviMeshController::_replyFinished(QNetworkReply *reply)
{
    if (reply != _reply) {
        reply->deleteLater();
        return;
    }
    if (reply->isReadable() && (_buffer.size() <= DroviMeshLimits::kMaxBodyBytes)) {
        _buffer += reply->readAll();
    }
    const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if ((reply->error() == QNetworkReply::NoError) && (httpStatus == 200)) {
        // Parsing goes into a local state, so a refused document changes only the message and the
        // previous state goes on ageing.
        DroviMeshState state;
        QString error;
        if (parseMeshState(_buffer, state, error)) {
            _state = state;
            _stateStampMs = _clock();
            _error.clear();
        } else {
            qCDebug(DroviMeshControllerLog) << "State refused:" << error;
            _error = error;
        }
    } else {
        qCDebug(DroviMeshControllerLog) << "State request failed:" << reply->error() << "HTTP" << httpStatus;
        _error = tr("Failed to read Mesh state. Check the node address and connection");
    }
    _reply.clear();
    reply->deleteLater();
    _buffer.clear();
    _rebuildLists();
    emit changed();
}

// Builds both lists from scratch and compares them with the current ones, so a tick that changes
// nothing emits nothing. Without a fresh state the new lists stay empty, which is how expired data
// leaves the display.
void DroviMeshController::_rebuildLists()
{
    const DroviMeshBindings::Bindings bindings = _loadBindings();
    const int groundNode = _groundNode();
    QVariantList nodes;
    QVariantList links;
    if (fresh()) {
        const qint64 stateAge = _stateAgeMs();
        QHash<int, QVariantMap> entries;
        for (const DroviMeshNode &node : std::as_const(_state.nodes)) {
            // A record's age is what the radio reported plus the time since the state arrived: one
            // reported 4 s old drops out 2000 ms later, at 4000 + 2000 = 6000, though the state
            // itself is still fresh.
            if (stateAge + node.ageMs >= kStateLifetimeMs) {
                continue;
            }
            const bool ground = (node.nodeId == groundNode);
            const int vehicleId = ground ? 0 : bindings.value(node.nodeId, 0);
            const QGeoCoordinate coordinate = _nodeCoordinate(node.nodeId, vehicleId, groundNode);
            const QVariantMap entry{
                {QStringLiteral("nodeId"), node.nodeId},
                {QStringLiteral("ip"), node.ip},
                {QStringLiteral("mac"), node.mac},
                {QStringLiteral("vehicleId"), vehicleId},
                {QStringLiteral("ground"), ground},
                {QStringLiteral("positionValid"), coordinate.isValid()},
                {QStringLiteral("coordinate"), coordinateValue(coordinate)},
            };
            nodes.append(entry);
            entries.insert(node.nodeId, entry);
        }
        // Directed links are merged by unordered pair, keyed with the lower id first. Links 3 to 7
        // and 7 to 3 share the key (3, 7): the first fills the forward values and the second the
        // reverse ones. The ordered map also keeps the list order stable, so the comparison below
        // does not mistake a reordering for a change.
        QMap<QPair<int, int>, QVariantMap> pairs;
        for (const DroviMeshLink &link : std::as_const(_state.links)) {
            if ((stateAge + link.ageMs >= kStateLifetimeMs) || !entries.contains(link.fromNode) || !entries.contains(link.toNode)) {
                continue;
            }
            const int low = qMin(link.fromNode, link.toNode);
            const int high = qMax(link.fromNode, link.toNode);
            auto it = pairs.find({low, high});
            if (it == pairs.end()) {
                const QVariantMap &from = entries[low];
                const QVariantMap &to = entries[high];
                it = pairs.insert({low, high},
                                  QVariantMap{
                                      {QStringLiteral("from"), low},
                                      {QStringLiteral("to"), high},
                                      {QStringLiteral("forwardSnr"), -1},
                                      {QStringLiteral("reverseSnr"), -1},
                                      {QStringLiteral("forwardPresent"), false},
                                      {QStringLiteral("reversePresent"), false},
                                      {QStringLiteral("positionValid"), from.value(QStringLiteral("positionValid")).toBool()
                                                                            && to.value(QStringLiteral("positionValid")).toBool()},
                                      {QStringLiteral("fromCoordinate"), from.value(QStringLiteral("coordinate"))},
                                      {QStringLiteral("toCoordinate"), to.value(QStringLiteral("coordinate"))},
                                  });
            }
            const bool forward = (link.fromNode == low);
            it->insert(forward ? QStringLiteral("forwardSnr") : QStringLiteral("reverseSnr"), link.snr);
            // The flag tells a link reported without a usable SNR (-1, present) from a direction
            // for which there is no record (-1, not present).
            it->insert(forward ? QStringLiteral("forwardPresent") : QStringLiteral("reversePresent"), true);
        }
        for (const QVariantMap &entry : std::as_const(pairs)) {
            links.append(entry);
        }
    }
    if ((nodes != _nodes) || (links != _links)) {
        _nodes = nodes;
        _links = links;
        emit changed();
    }
}

void DroviMeshController::_bindingsSettingChanged()
{
    _rebuildLists();
    emit bindingsChanged();
}

DroviMeshBindings::Bindings DroviMeshController::_loadBindings() const
{
    if (!_settings) {
        return {};
    }
    return DroviMeshBindings::fromText(_settings->meshBindings()->rawValue().toString());
}

int DroviMeshController::_groundNode() const
{
    return _settings ? _settings->meshGroundNode()->rawValue().toInt() : 0;
}

// Returns an invalid coordinate whenever a requirement is not met, and the caller turns that into
// positionValid false. The ground radio uses the configured "latitude,longitude" text. A node
// bound to an aircraft uses the live position, which needs a working link, a recent position
// message and a GPS fix of at least 3D.
QGeoCoordinate DroviMeshController::_nodeCoordinate(int nodeId, int vehicleId, int groundNode) const
{
    if (nodeId == groundNode) {
        if (!_settings) {
            return {};
        }
        const QStringList parts = _settings->meshGroundPosition()->rawValue().toString().split(QLatin1Char(','), Qt::KeepEmptyParts);
        if (parts.size() != 2) {
            return {};
        }
        bool latitudeOk = false;
        bool longitudeOk = false;
        const double latitude = parts.at(0).trimmed().toDouble(&latitudeOk);
        const double longitude = parts.at(1).trimmed().toDouble(&longitudeOk);
        const QGeoCoordinate coordinate(latitude, longitude);
        return (latitudeOk && longitudeOk && coordinate.isValid()) ? coordinate : QGeoCoordinate();
    }
    if ((vehicleId == 0) || !_vehicleManager) {
        return {};
    }
    Vehicle *const vehicle = _vehicleManager->getVehicleById(static_cast<uint>(vehicleId));
    if (!vehicle || !vehicle->vehicleLinkManager() || vehicle->vehicleLinkManager()->communicationLost()) {
        return {};
    }
    // The message time is checked besides the link, since a link can be alive while position
    // messages have stopped.
    const qint64 stamp = _positionStampMs.value(vehicle, -1);
    if ((stamp < 0) || ((_clock() - stamp) >= kPositionLifetimeMs)) {
        return {};
    }
    VehicleGPSFactGroup *const gps = vehicle->gpsFactGroup();
    if (!gps || (gps->lock()->rawValue().toInt() < kGpsFix3D)) {
        return {};
    }
    return vehicle->coordinate();
}

// Keeps the bindings one to one. With {"3":7} stored, binding node 5 to aircraft 7 is refused with
// a message, whereas binding node 3 to aircraft 9 replaces the entry. The id 0 is let through for
// the ground node too, so an old binding there can still be removed.
bool DroviMeshController::bindVehicle(int nodeId, int vehicleId)
{
    if (!_settings || (nodeId < 1) || (nodeId > DroviMeshBindings::kMaxNodeId) || (vehicleId < 0)
        || (vehicleId > DroviMeshBindings::kMaxVehicleId) || ((vehicleId != 0) && (nodeId == _groundNode()))) {
        return false;
    }
    DroviMeshBindings::Bindings bindings = _loadBindings();
    if (vehicleId != 0) {
        const int other = DroviMeshBindings::nodeOfVehicle(bindings, vehicleId);
        if ((other != 0) && (other != nodeId)) {
            _error = tr("Aircraft %1 is already bound to N%2. Remove that binding first").arg(vehicleId).arg(other);
            emit changed();
            return false;
        }
    }
    bindings.remove(nodeId);
    if (vehicleId != 0) {
        bindings.insert(nodeId, vehicleId);
    }
    _settings->meshBindings()->setRawValue(DroviMeshBindings::toText(bindings));
    _error.clear();
    _rebuildLists();
    emit changed();
    return true;
}

void DroviMeshController::_vehicleAdded(Vehicle *vehicle)
{
    if (!vehicle || _positionStampMs.contains(vehicle)) {
        return;
    }
    // The entry doubles as the mark that this vehicle is already watched; -1 gives it no position
    // until its first message.
    _positionStampMs.insert(vehicle, -1);
    (void) vehicle->watchMessages(this, {MAVLINK_MSG_ID_GLOBAL_POSITION_INT},
                                  [this, vehicle](const mavlink_message_t &message) { _positionMessage(vehicle, message); });
    (void) connect(vehicle, &QObject::destroyed, this, [this, vehicle]() { _positionStampMs.remove(vehicle); });
}

// A position from another system id or another component does not refresh the stamp, so it cannot
// make a stale aircraft position look current.
void DroviMeshController::_positionMessage(Vehicle *vehicle, const mavlink_message_t &message)
{
    // Only the latest position's time is kept: a later one of the same block stamps it.
    if ((message.msgid == MAVLINK_MSG_ID_GLOBAL_POSITION_INT) && (message.sysid == vehicle->id())
        && (message.compid == vehicle->defaultComponentId()) && !MAVLinkProtocol::deliveringSupersededState()) {
        _positionStampMs.insert(vehicle, _clock());
    }
}

void DroviMeshController::_vehicleRemoved(Vehicle *vehicle)
{
    if (!vehicle) {
        return;
    }
    // _positionMessage would insert the key again if a message still came, leaving a raw pointer
    // to a vehicle that is going, so the watch is ended as well. With the stamp gone,
    // _rebuildLists gives the aircraft no position even if the manager still finds it.
    _positionStampMs.remove(vehicle);
    vehicle->disconnect(this);
    vehicle->unwatchMessages(this);
    _rebuildLists();
}
