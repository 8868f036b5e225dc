/*
 * Runs one simulation at a time: it brings the simulator files into the cache, starts a runner
 * process for each aircraft, connects a TCP link to it and takes everything down again. After
 * startFleet() accepts a request, _downloadNextComponent() works through the files and hands over
 * to _startSession(); _startNextAircraft() then brings up one aircraft after another, each waiting
 * for the previous vehicle to appear. Failures go through _fail() into _stop(), and a session is
 * over only when _finishStop() finds nothing left running. Asynchronous callbacks compare
 * _generation to recognise that their session has ended.
 */
#include "DroviSitlController.h"

#include <QtCore/QCoreApplication>
#include <cctype>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QSettings>
#include <QtCore/QUrl>
#include <QtCore/QUuid>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QNetworkRequest>
#include <QtNetwork/QTcpServer>

#include "DroviSitlSession.h"
#include "DroviSitlStartRequest.h"
#include "LinkManager.h"
#include "MAVLinkProtocol.h"
#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"
#include "TCPLink.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

MOX_LOGGING_CATEGORY(DroviSitlControllerLog, "Drovi.Simulation.DroviSitlController")

namespace {

/// The controller whose simulation runs; empty when none does.
QPointer<DroviSitlController> runningController;

constexpr qint64 kReadChunkBytes = 65536;
const QString kLocalComponentsKey = QStringLiteral("DroviSITL/localComponents");
// _output keeps the last 64 KiB of all aircraft together. The 4 KiB tail is kept per aircraft, and
// lets a port announcement that is split between two reads still be found.
constexpr int kOutputBytes = 65536;
constexpr int kTailBytes = 4096;
constexpr int kTransferTimeoutMs = 30000;

QByteArray lastBytes(const QByteArray &bytes, qsizetype count)
{
    return (bytes.size() > count) ? bytes.right(count) : bytes;
}

} // namespace

DroviSitlController::DroviSitlController(QObject *parent, int startupTimeoutMs, int killTimeoutMs)
    : QObject(parent)
    , _vehicleManager(MultiVehicleManager::instance())
    , _linkManager(LinkManager::instance())
{
    // The startup timer is restarted for each aircraft, so its limit applies to one aircraft and
    // not to the whole fleet. The poll timer repeats, because _finishStop() also waits for links
    // and vehicles to go, and no signal calls it when they do.
    _startupTimer.setSingleShot(true);
    _startupTimer.setInterval(startupTimeoutMs);
    _killTimer.setSingleShot(true);
    _killTimer.setInterval(killTimeoutMs);
    _stopPollTimer.setInterval(100);
    // The stored path is taken over unchecked; its manifest is read again by _prepareComponents()
    // at each start, so a folder that has since vanished leads to a refusal there.
    _localComponents = QSettings().value(kLocalComponentsKey).toString();
    (void) connect(&_startupTimer, &QTimer::timeout, this, [this]() { _fail(tr("Simulation startup timed out.")); });
    (void) connect(&_killTimer, &QTimer::timeout, this, &DroviSitlController::_killRemainingProcesses);
    (void) connect(&_stopPollTimer, &QTimer::timeout, this, &DroviSitlController::_finishStop);

    if (_vehicleManager) {
        (void) connect(_vehicleManager, &MultiVehicleManager::vehicleAdded, this, &DroviSitlController::_vehicleAdded);
        (void) connect(_vehicleManager, &MultiVehicleManager::vehicleRemoved, this, &DroviSitlController::_vehicleRemoved);
        if (_vehicleManager->vehicles()) {
            // canStart follows the vehicle list.
            (void) connect(_vehicleManager->vehicles(), &QmlObjectListModel::countChanged, this, &DroviSitlController::_vehicleCountChanged);
        }
    }
    if (QCoreApplication *const app = QCoreApplication::instance()) {
        (void) connect(app, &QCoreApplication::aboutToQuit, this, [this]() { _stop(false); });
    }
}

DroviSitlController::~DroviSitlController()
{
    // _stop() only asks the runners to end and returns, so the destructor has to wait for them
    // itself: up to 2.5 s for a normal end and another 2.5 s after a kill, for each aircraft in
    // turn. Three runners that do not react to the closed input can thus take more than 7.5 s.
    _stop(false);
    for (Instance *aircraft : std::as_const(_aircraft)) {
        // Waiting for a process can emit its finished() signal, which must no longer reach the
        // handlers of an object being destroyed.
        aircraft->process.disconnect(this);
        if (aircraft->process.state() != QProcess::NotRunning) {
            if (!aircraft->process.waitForFinished(2500)) {
                aircraft->process.kill();
                (void) aircraft->process.waitForFinished(2500);
            }
        }
    }
    if (runningController == this) {
        runningController.clear();
    }
}

int DroviSitlController::maximumAircraft() const
{
    return DroviSitlStartRequest::kMaximumAircraft;
}

bool DroviSitlController::canStart() const
{
    // runningController is shared by all controllers of the program, so a second one cannot start
    // beside a running simulation. The vehicle list must be empty because _vehicleAdded() treats
    // each vehicle that appears later as either one of this session's aircraft or a stranger.
    return !_active && !runningController && _vehicleManager && _linkManager && _vehicleManager->vehicles()
           && (_vehicleManager->vehicles()->count() == 0);
}

QString DroviSitlController::startBlocker() const
{
    if (_active || canStart()) {
        return QString();
    }
    return tr("Disconnect all aircraft before starting a simulation.");
}

// The message text itself tells this refusal from other failures, so the string must stay the same
// here, in startBlocker() and in _startSession(). A failed download, for example, keeps its
// message when the vehicle list empties.
void DroviSitlController::_vehicleCountChanged()
{
    // A refusal for connected aircraft no longer holds once they have gone.
    if (!_active && (_state == QLatin1String("failed")) && canStart()
        && (_message == tr("Disconnect all aircraft before starting a simulation."))) {
        _setStatus(QStringLiteral("idle"), QString());
        return;
    }
    emit changed();
}

int DroviSitlController::vehicleId() const
{
    // Reports the first aircraft only, also for a fleet; 0 means that its vehicle has not appeared
    // yet or is gone.
    if (_aircraft.isEmpty() || !_aircraft.constFirst()->vehicle) {
        return 0;
    }
    return _aircraft.constFirst()->vehicle->id();
}

QVariantList DroviSitlController::aircraft() const
{
    QVariantList list;
    for (const Instance *aircraft : _aircraft) {
        // An aircraft keeps the state "ready" while its link is silent, so the link manager is
        // asked as well.
        const bool connected = (aircraft->state == QLatin1String("ready")) && aircraft->vehicle && aircraft->vehicle->vehicleLinkManager()
                               && !aircraft->vehicle->vehicleLinkManager()->communicationLost();
        list.append(QVariantMap{{QStringLiteral("id"), aircraft->systemId},
                                {QStringLiteral("state"), aircraft->state},
                                {QStringLiteral("connected"), connected},
                                {QStringLiteral("port"), aircraft->port},
                                {QStringLiteral("latitude"), aircraft->start.latitude()},
                                {QStringLiteral("longitude"), aircraft->start.longitude()},
                                {QStringLiteral("folder"), aircraft->folder}});
    }
    return list;
}

QVariantMap DroviSitlController::lastStart() const
{
    QSettings settings;
    return DroviSitlStartRequest::lastStart(settings);
}

bool DroviSitlController::start(int model, double latitude, double longitude, double altitude, double heading)
{
    return startFleet(model, latitude, longitude, altitude, heading, 1, DroviSitlStartRequest::kDefaultSpacing);
}

bool DroviSitlController::startFleet(int model, double latitude, double longitude, double altitude, double heading, int count, double spacing)
{
    if (_active) {
        // No refusal message here: _refuse() would set the state to "failed" and overwrite the
        // status of the session that is running.
        return false;
    }
    if (!canStart()) {
        return _refuse(startBlocker());
    }
    const DroviSitlStartRequest request{model, latitude, longitude, altitude, heading, count, spacing};
    if (const QString error = request.positionError(); !error.isEmpty()) {
        return _refuse(error);
    }
    if (const QString error = request.fleetError(); !error.isEmpty()) {
        return _refuse(error);
    }
    // _prepareComponents() has already set the message for its refusal. It is the last check, so a
    // refused start leaves the previous session's aircraft in the list.
    if (!_prepareComponents(model)) {
        return false;
    }

    // The previous session's aircraft have ended: a start passes its checks only when none runs.
    for (Instance *old : std::as_const(_aircraft)) {
        // Deletion is left to the event loop, so that a process whose signal is still being
        // delivered is not destroyed during that call.
        old->deleteLater();
    }
    _aircraft.clear();
    _createAircraft(model, QGeoCoordinate(latitude, longitude, altitude), altitude, heading, count, spacing);

    runningController = this;
    // The number rises at each start and at each _stop() of an active session. Callbacks that
    // carry an older number belong to a session that has ended and do nothing.
    ++_generation;
    const quint64 startedGeneration = _generation;
    _active = true;
    _failed = false;
    _model = model;
    _nextAircraft = 0;
    _componentIndex = 0;
    _bytesDone = 0;
    _downloadBytes = 0;
    _progress = 0;
    _output.clear();
    _sessionFolder.clear();
    {
        // The request is remembered as soon as it is accepted, so lastStart() can offer it again
        // even when the download or the startup fails afterwards.
        QSettings settings;
        request.remember(settings);
    }
    qCDebug(DroviSitlControllerLog) << "Simulation of" << count << "aircraft accepted, model" << model;
    _setStatus(QStringLiteral("preparing"), tr("Checking simulation components…"));
    // _setStatus() emits signals, and a receiver may stop the session at once. If this start made
    // the generation 5, such a stop makes it 6 and the component check is not begun. The call
    // still returns true, since the request was accepted.
    if (_active && (_generation == startedGeneration)) {
        beginComponentCheck();
    }
    return true;
}

// Takes a path or a "file:" URL, of a manifest or of its folder. An empty text removes the local
// choice and returns to downloads. A path without a usable manifest leaves the earlier choice in
// place.
bool DroviSitlController::useLocalComponents(const QString &pathOrUrl)
{
    QString path = pathOrUrl.trimmed();
    if (path.startsWith(QLatin1String("file:"))) {
        path = QUrl(path).toLocalFile();
    }
    if (!path.isEmpty()) {
        path = QFileInfo(path).absoluteFilePath();
        QList<Component> components;
        qint64 bytes = 0;
        // The model is not known yet, so a manifest that serves either one is accepted. A start
        // with the other model is refused later by _prepareComponents().
        const bool usable = (DroviSitlComponents::readLocalManifest(path, 0, components, bytes) == DroviSitlComponents::ManifestStatus::Ok)
                            || (DroviSitlComponents::readLocalManifest(path, 1, components, bytes) == DroviSitlComponents::ManifestStatus::Ok);
        if (!usable) {
            if (!_active) {
                // The state is kept and only the message changes, so a wrong folder does not look
                // like a failed simulation. While a session runs even the message is left alone.
                _setStatus(_state, tr("No valid simulation component manifest (%1) was found there.")
                                       .arg(QString::fromLatin1(DroviSitlComponents::kLocalManifestName)));
            }
            return false;
        }
    }
    _localComponents = path;
    QSettings settings;
    if (path.isEmpty()) {
        settings.remove(kLocalComponentsKey);
    } else {
        settings.setValue(kLocalComponentsKey, path);
    }
    qCDebug(DroviSitlControllerLog) << "Simulation components from" << (path.isEmpty() ? QStringLiteral("downloads") : path);
    if (!_active) {
        _setStatus(_state, QString());
    }
    return true;
}

bool DroviSitlController::_prepareComponents(int model)
{
    // A local choice replaces the downloads entirely: when its manifest is missing or invalid the
    // start is refused and does not fall back to downloading. The cache folder is needed in both
    // cases, because local files are copied into it before use.
    if (!_localComponents.isEmpty()) {
        switch (DroviSitlComponents::readLocalManifest(_localComponents, model, _components, _totalBytes)) {
        case DroviSitlComponents::ManifestStatus::Missing:
            return _refuse(tr("The local simulation component manifest is missing: %1").arg(DroviSitlComponents::localManifestFile(_localComponents)));
        case DroviSitlComponents::ManifestStatus::Invalid:
        case DroviSitlComponents::ManifestStatus::WrongCount:
            return _refuse(tr("The local simulation component manifest is invalid: %1").arg(DroviSitlComponents::localManifestFile(_localComponents)));
        case DroviSitlComponents::ManifestStatus::Ok:
            break;
        }
        if (!QDir().mkpath(DroviSitlComponents::cacheRoot())) {
            return _refuse(tr("Could not prepare the simulation cache."));
        }
        return true;
    }
    switch (DroviSitlComponents::readManifest(model, _components, _totalBytes)) {
    case DroviSitlComponents::ManifestStatus::Missing:
        return _refuse(tr("The simulation component manifest is missing."));
    case DroviSitlComponents::ManifestStatus::Invalid:
        return _refuse(tr("The simulation component manifest is invalid."));
    case DroviSitlComponents::ManifestStatus::WrongCount:
        return _refuse(tr("Could not prepare the simulation cache."));
    case DroviSitlComponents::ManifestStatus::Ok:
        break;
    }
    if (!QDir().mkpath(DroviSitlComponents::cacheRoot())) {
        return _refuse(tr("Could not prepare the simulation cache."));
    }
    return true;
}

void DroviSitlController::_createAircraft(int model, const QGeoCoordinate &home, double altitude, double heading, int count, double spacing)
{
    Q_UNUSED(model);
    const QList<int> ids = DroviSitlSession::systemIds(count, int(MAVLinkProtocol::getSystemId()));
    for (int index = 0; index < count; ++index) {
        auto *const aircraft = new Instance(this);
        aircraft->systemId = ids.at(index);
        aircraft->index = index;
        aircraft->start = DroviSitlSession::startPosition(home, heading, spacing, index);
        aircraft->start.setAltitude(altitude);
        aircraft->home = DroviSitlSession::homeText(aircraft->start, altitude, heading);
        // With merged channels the runner's error output arrives on the same signal as its
        // standard output, so the port announcement is found on either. The handlers below may
        // keep the bare aircraft pointer because the sender is the aircraft's own process: the
        // connections end when that is destroyed.
        aircraft->process.setProcessChannelMode(QProcess::MergedChannels);
        (void) connect(&aircraft->process, &QProcess::readyReadStandardOutput, this, [this, aircraft]() { _readProcessOutput(aircraft); });
        (void) connect(&aircraft->process, &QProcess::errorOccurred, this,
                       [this, aircraft](QProcess::ProcessError error) { _processError(aircraft, error); });
        (void) connect(&aircraft->process, &QProcess::finished, this,
                       [this, aircraft](int exitCode, QProcess::ExitStatus) { _processFinished(aircraft, exitCode); });
        _aircraft.append(aircraft);
    }
}

// For requests turned down before a session exists: it only sets the status and stops nothing,
// unlike _fail(). It returns false so that callers can return its result directly.
bool DroviSitlController::_refuse(const QString &message)
{
    qCDebug(DroviSitlControllerLog) << "Simulation start refused:" << message;
    _setStatus(QStringLiteral("failed"), message);
    return false;
}

// Receivers run inside these two emits and may stop the session or start another. Callers that go
// on afterwards therefore have to check again that their session still runs.
void DroviSitlController::_setStatus(const QString &state, const QString &message)
{
    _state = state;
    _message = message;
    emit aircraftChanged();
    emit changed();
}

void DroviSitlController::_fail(const QString &message)
{
    // The first failure wins. Taking the aircraft down can cause further errors, and without this
    // test they would replace the message that names the real reason.
    if (!_active || (_state == QLatin1String("stopping"))) {
        return;
    }
    qCWarning(DroviSitlControllerLog) << "Simulation failed:" << message;
    _message = message;
    _stop(true);
}

bool DroviSitlController::_running() const
{
    // _active stays true until the stop has finished, so it is not enough to tell a running
    // session from one that is being taken down.
    return _active && (_state != QLatin1String("stopping"));
}

// ---- components ----

bool DroviSitlController::_copyLocalComponent(const Component &component, const QString &path)
{
    // The operator's file is checked as a download would be, before and after it is copied.
    if (!DroviSitlComponents::componentValid(component.source, component)) {
        _fail(tr("The local simulation component %1 does not match its manifest (size or SHA-256): %2").arg(component.name, component.source));
        return false;
    }
    _setStatus(QStringLiteral("preparing"), tr("Copying simulation component: %1").arg(component.name));
    QFile source(component.source);
    // QSaveFile replaces the cached file only at commit(), so a copy that breaks off leaves no
    // half-written component under its final name.
    QSaveFile target(path);
    bool copied = source.open(QIODevice::ReadOnly) && target.open(QIODevice::WriteOnly);
    while (copied && !source.atEnd()) {
        const QByteArray block = source.read(kReadChunkBytes);
        // An empty block before the end of the file means a read error; treating it as failure
        // also keeps the loop from running on without progress.
        copied = !block.isEmpty() && (target.write(block) == block.size());
    }
    // The second check reads the written file back, which also catches a source that changed
    // between the first check and the copy.
    if (!copied || !target.commit() || !DroviSitlComponents::componentValid(path, component)) {
        QFile::remove(path);
        _fail(tr("Could not write a simulation component: %1").arg(component.name));
        return false;
    }
    return true;
}

void DroviSitlController::_downloadNextComponent()
{
    // The loop passes over components that are already in the cache and copies local ones
    // directly. It starts at most one download and then returns; _downloadFinished() calls this
    // method again for the next component. Cached and copied files count in _bytesDone too, so
    // progress refers to the whole model.
    while (_active) {
        if (_componentIndex >= _components.size()) {
            _startSession();
            return;
        }
        const Component &component = _components.at(_componentIndex);
        const QString path = DroviSitlComponents::cacheRoot() + QLatin1Char('/') + component.name;
        if (DroviSitlComponents::componentValid(path, component)) {
            _bytesDone += component.bytes;
            ++_componentIndex;
            continue;
        }

        if (!component.source.isEmpty()) {
            if (!_copyLocalComponent(component, path)) {
                return;
            }
            _bytesDone += component.bytes;
            ++_componentIndex;
            continue;
        }

        _saveFile = std::make_unique<QSaveFile>(path);
        if (!_saveFile->open(QIODevice::WriteOnly)) {
            _fail(tr("Could not write a simulation component: %1").arg(component.name));
            return;
        }
        _downloadBytes = 0;
        QNetworkRequest request(component.url);
        // A redirect to another scheme, host or port ends the download with an error instead of
        // being followed.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
        request.setTransferTimeout(kTransferTimeoutMs);
        QNetworkReply *const reply = _network.get(request);
        _download = reply;
        // The limit keeps Qt from gathering a large reply in memory. It also means that data can
        // still be unread when the reply finishes, which _downloadFinished() has to collect.
        reply->setReadBufferSize(kReadChunkBytes);
        // The handlers below capture the component by copy, because the reference points into
        // _components, which a later start fills anew.
        const quint64 generation = _generation;
        (void) connect(reply, &QNetworkReply::readyRead, this, [this, reply, component, generation]() {
            _downloadReadyRead(reply, component, generation);
        });
        (void) connect(reply, &QNetworkReply::finished, this, [this, reply, component, path, generation]() {
            _downloadFinished(reply, component, path, generation);
        });
        // The status is set last: a receiver may stop the session and abort this reply, and
        // nothing after this line uses it.
        _setStatus(QStringLiteral("downloading"), tr("Downloading simulation component: %1").arg(component.name));
        return;
    }
}

void DroviSitlController::_downloadReadyRead(QNetworkReply *reply, const Component &component, quint64 generation)
{
    if ((reply != _download) || (generation != _generation)) {
        return;
    }
    while (reply->bytesAvailable() > 0) {
        const QByteArray block = reply->read(kReadChunkBytes);
        // The limit is tested before writing, so the save file does not grow beyond the manifest's
        // size. With 100000 bytes expected and 65536 received, a block of 40000 would make 105536
        // and ends the session.
        if ((_downloadBytes + block.size() > component.bytes) || !_saveFile || (_saveFile->write(block) < block.size())) {
            _fail(tr("A simulation download exceeded its size limit or could not be saved."));
            return;
        }
        _downloadBytes += block.size();
    }
    // With components of 10, 20 and 30 bytes, the first one cached and 5 bytes of the second
    // received, this gives (10 + 5) / 60 = 0.25.
    _progress = (_totalBytes > 0) ? double(_bytesDone + _downloadBytes) / double(_totalBytes) : 0.0;
    emit changed();
}

void DroviSitlController::_downloadFinished(QNetworkReply *reply, const Component &component, const QString &path, quint64 generation)
{
    if ((reply != _download) || (generation != _generation)) {
        return;
    }
    // Whatever the last notification left unread counts too (and may break the size limit).
    if (reply->bytesAvailable() > 0) {
        _downloadReadyRead(reply, component, generation);
        // Collecting the rest may have failed the session, which clears _download and raises the
        // generation. Going on would then handle a reply that _abortDownload() has already dealt
        // with.
        if ((reply != _download) || (generation != _generation)) {
            return;
        }
    }
    // A reply without a network error is not enough: the status must be exactly 200 and the length
    // exactly the manifest's, so that a short or substituted answer is not committed.
    const bool succeeded = (reply->error() == QNetworkReply::NoError)
                           && (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
                           && (_downloadBytes == component.bytes);
    const QString errorText = (reply->error() != QNetworkReply::NoError) ? reply->errorString()
                              : (_downloadBytes != component.bytes)    ? tr("%1 of %2 bytes received").arg(_downloadBytes).arg(component.bytes)
                                                                       : tr("HTTP status %1").arg(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
    // This runs inside a signal of the reply, so its deletion must wait for the event loop.
    // Clearing _download keeps a following _fail() from aborting a reply that has finished.
    reply->deleteLater();
    _download.clear();

    if (succeeded && _saveFile && _saveFile->commit()) {
        _saveFile.reset();
        // A reply of the right length can still have the wrong content. The digest is taken from
        // the committed file, and a mismatch removes it.
        if (!DroviSitlComponents::componentValid(path, component)) {
            (void) QFile::remove(path);
            _fail(tr("Simulation component verification failed. The official download may have changed; update this app and retry."));
            return;
        }
        _bytesDone += component.bytes;
        ++_componentIndex;
        _downloadNextComponent();
        return;
    }
    // A save file that was not committed is still open here; _fail() reaches _abortDownload()
    // through _stop(), which discards it.
    _fail(tr("Simulation download failed: %1").arg(errorText));
}

void DroviSitlController::_abortDownload()
{
    if (QNetworkReply *const reply = _download.data()) {
        // The pointer is cleared before abort(), because abort() emits finished().
        // _downloadFinished() then sees a reply that is no longer the current one and returns
        // without reporting a failure.
        _download.clear();
        reply->abort();
        reply->deleteLater();
    }
    // An uncommitted save file is discarded: the component's file stays as it was.
    if (_saveFile) {
        _saveFile->cancelWriting();
        _saveFile.reset();
    }
}

// ---- session ----

void DroviSitlController::_startSession()
{
    // Tested again, although startFleet() did so already: an aircraft may have connected while the
    // components were being downloaded.
    if (!_vehicleManager || !_vehicleManager->vehicles() || (_vehicleManager->vehicles()->count() != 0)) {
        _fail(tr("Disconnect all aircraft before starting a simulation."));
        return;
    }
    const QString runner = DroviSitlSession::runnerPath();
    if (!QFile::exists(runner)) {
        _fail(tr("The simulation runner is missing. Reinstall this app."));
        return;
    }
    // The simulator is a program of its own: the runner starts it only when it may be executed.
    const QString simulator = DroviSitlComponents::simulatorPath(_model);
    if (!QFile::setPermissions(simulator, QFile::permissions(simulator) | QFileDevice::ExeOwner | QFileDevice::ExeUser)) {
        _fail(tr("Could not start the simulation runner: %1").arg(tr("the simulator cannot be made executable")));
        return;
    }
    _sessionFolder = DroviSitlSession::sessionFolder(QDateTime::currentDateTimeUtc(), QUuid::createUuid());

    // Every port is reserved before any is released, so that they all differ.
    std::vector<std::unique_ptr<QTcpServer>> reservations;
    QList<DroviSitlAircraftPlan> plans;
    for (Instance *aircraft : std::as_const(_aircraft)) {
        auto server = std::make_unique<QTcpServer>();
        // Port 0 lets the system choose a free port on the loopback interface. When a later step
        // fails, leaving this method closes the servers and with them the reservations.
        if (!server->listen(QHostAddress::LocalHost, 0)) {
            _fail(tr("Could not reserve a simulation connection port."));
            return;
        }
        aircraft->port = server->serverPort();
        reservations.push_back(std::move(server));
        aircraft->folder = DroviSitlSession::aircraftFolder(_sessionFolder, int(_aircraft.size()), aircraft->systemId);
        if (!QDir().mkpath(aircraft->folder)) {
            _fail(tr("Could not create the simulation session folder."));
            return;
        }
        aircraft->arguments = DroviSitlSession::runnerArguments(_model, aircraft->home, aircraft->systemId, aircraft->index, aircraft->port);
        aircraft->process.setProgram(runner);
        aircraft->process.setArguments(aircraft->arguments);
        aircraft->process.setWorkingDirectory(aircraft->folder);
        plans.append(DroviSitlAircraftPlan{aircraft->systemId, aircraft->index, aircraft->start, aircraft->home, aircraft->folder, aircraft->arguments});
    }
    // The session is recorded before the first runner starts, so there is no running simulator
    // without its session.json; if the file cannot be written, nothing is started.
    QSaveFile session(_sessionFolder + QStringLiteral("/session.json"));
    const QString localManifest = _localComponents.isEmpty() ? QString() : DroviSitlComponents::localManifestFile(_localComponents);
    const QByteArray json = DroviSitlSession::sessionJson(runner, _model, _components, plans, localManifest);
    if (!session.open(QIODevice::WriteOnly) || (session.write(json) != json.size()) || !session.commit()) {
        _fail(tr("Could not record the simulation session."));
        return;
    }
    _progress = 1.0;
    // The simulators listen on these ports themselves, so the reservations must be closed before
    // the first runner starts.
    reservations.clear();
    _startNextAircraft();
}

void DroviSitlController::_startNextAircraft()
{
    // Called once by _startSession() and then again after each vehicle that appears. With three
    // aircraft the fourth call finds _nextAircraft equal to 3 and reports "ready"; the aircraft
    // are thus not started side by side.
    if (!_running()) {
        return;
    }
    if (_nextAircraft >= _aircraft.size()) {
        _startupTimer.stop();
        if (_aircraft.size() == 1) {
            _setStatus(QStringLiteral("ready"), tr("Simulated aircraft connected. Open Flight or Missions to continue."));
        } else {
            _setStatus(QStringLiteral("ready"), tr("All %1 simulated aircraft are connected. Open Fleet control to continue.").arg(_aircraft.size()));
        }
        return;
    }
    Instance *const aircraft = _aircraft.at(_nextAircraft++);
    aircraft->state = QStringLiteral("starting");
    _setStatus(QStringLiteral("starting"),
               tr("Starting simulated aircraft %1 (%2/%3)…").arg(aircraft->systemId).arg(aircraft->index + 1).arg(_aircraft.size()));
    if (_running() && _inList(aircraft)) {
        // The time limit covers the whole way of this aircraft: the start of the runner, the port
        // announcement and the first vehicle message. _vehicleAdded() stops the timer.
        _startupTimer.start();
        // Standard input stays open: closing it is how the runner is told to stop.
        aircraft->process.start(QIODevice::ReadWrite);
    }
}

void DroviSitlController::_readProcessOutput(Instance *aircraft)
{
    if (!_inList(aircraft)) {
        return;
    }
    const QByteArray read = aircraft->process.readAll();
    if (read.isEmpty()) {
        return;
    }
    // The aircraft's number is put before each block read, not before each line: "[2] " can be
    // followed by several lines, or by the rest of one.
    const QByteArray block = lastBytes(QByteArray("[") + QByteArray::number(aircraft->systemId) + QByteArray("] ") + read, kOutputBytes);
    _output = lastBytes(_output + block, kOutputBytes);
    emit changed();

    // The announcement is looked for only in the state "starting". _openLink() changes that state,
    // so repeated announcements do not open a second link.
    if (!_running() || (aircraft->state != QLatin1String("starting"))) {
        return;
    }
    // One read may end with "SERIAL0 on TCP po" and the next begin with "rt 5760", so the search
    // runs over the kept tail and the new bytes together.
    aircraft->outputTail += lastBytes(read, kTailBytes);
    const QByteArray announcement = QByteArray("SERIAL0 on TCP port ") + QByteArray::number(aircraft->port);
    qsizetype found = aircraft->outputTail.indexOf(announcement);
    // The port number must end where the announcement does ("port 5760" is not "port 57601").
    while ((found >= 0) && (found + announcement.size() < aircraft->outputTail.size())
           && std::isdigit(static_cast<unsigned char>(aircraft->outputTail.at(found + announcement.size())))) {
        found = aircraft->outputTail.indexOf(announcement, found + 1);
    }
    if (found >= 0) {
        aircraft->outputTail.clear();
        _openLink(aircraft);
        return;
    }
    aircraft->outputTail = lastBytes(aircraft->outputTail, kTailBytes);
}

void DroviSitlController::_openLink(Instance *aircraft)
{
    if (!_linkManager) {
        _fail(tr("The connection manager is unavailable."));
        return;
    }
    auto configuration = std::make_shared<TCPConfiguration>(QStringLiteral("DROVI SITL %1").arg(aircraft->systemId));
    configuration->setHost(QStringLiteral("127.0.0.1"));
    configuration->setPort(aircraft->port);
    // The configuration is stored before connecting, because _vehicleAdded() recognises the
    // aircraft by the link that belongs to it.
    aircraft->linkConfiguration = configuration;
    aircraft->state = QStringLiteral("connecting");
    _setStatus(QStringLiteral("connecting"), tr("Waiting for simulated aircraft %1 heartbeat…").arg(aircraft->systemId));
    if (_running() && _inList(aircraft)) {
        if (!_linkManager->createConnectedLink(aircraft->linkConfiguration)) {
            _fail(tr("Could not connect to the simulated aircraft."));
        }
    }
}

void DroviSitlController::_processError(Instance *aircraft, QProcess::ProcessError error)
{
    // Only a failed start is handled here, since QProcess emits no finished() for it. A crash does
    // emit finished() and is reported by _processFinished().
    if (!_inList(aircraft) || !_running() || (error != QProcess::FailedToStart)) {
        return;
    }
    _fail(tr("Could not start the simulation runner: %1").arg(aircraft->process.errorString()));
}

void DroviSitlController::_processFinished(Instance *aircraft, int exitCode)
{
    if (!_inList(aircraft)) {
        return;
    }
    // Output that arrived just before the end is collected first, so that the runner's last words
    // are in _output when the failure is shown.
    _readProcessOutput(aircraft);
    // While the session runs any exit is a failure, even with code 0. During a stop it is
    // expected, and _finishStop() can complete without waiting for the next poll.
    if (_running()) {
        _fail(tr("Simulated aircraft %1 exited unexpectedly (%2).").arg(aircraft->systemId).arg(exitCode));
    }
    _finishStop();
}

void DroviSitlController::_vehicleAdded(Vehicle *vehicle)
{
    if (!_active || !vehicle || (_state == QLatin1String("stopping"))) {
        emit changed();
        return;
    }
    Instance *match = nullptr;
    for (Instance *aircraft : std::as_const(_aircraft)) {
        const std::shared_ptr<LinkInterface> link = aircraft->linkConfiguration ? aircraft->linkConfiguration->sharedLink() : nullptr;
        // Both the system id and the link must fit. A real aircraft that also has id 2 but comes
        // in over a serial link does not contain the simulation's link, finds no match and ends
        // the session.
        if (link && (aircraft->systemId >= 0) && (aircraft->systemId == vehicle->id()) && vehicle->vehicleLinkManager()
            && vehicle->vehicleLinkManager()->containsLink(link.get())) {
            match = aircraft;
            break;
        }
    }
    if (!match) {
        _fail(tr("Another aircraft connected. The simulation has been stopped."));
        return;
    }
    if (match->vehicle) {
        return;
    }
    match->vehicle = vehicle;
    match->state = QStringLiteral("ready");
    VehicleLinkManager *const links = vehicle->vehicleLinkManager();
    (void) connect(links, &VehicleLinkManager::linkNamesChanged, match, [this, match]() { _aircraftLinksChanged(match); });
    (void) connect(links, &VehicleLinkManager::communicationLostChanged, match, [this, match]() { _aircraftLinksChanged(match); });
    _startupTimer.stop();
    emit aircraftChanged();
    emit changed();
    const quint64 generation = _generation;
    // The next start is queued so that the other receivers of vehicleAdded can finish with this
    // vehicle first. The session may be stopped before the queued call runs, hence the comparison
    // of the generation.
    QMetaObject::invokeMethod(this, [this, generation]() {
        if (generation == _generation) {
            _startNextAircraft();
        }
    }, Qt::QueuedConnection);
}

void DroviSitlController::_vehicleRemoved(Vehicle *vehicle)
{
    // During a stop the vehicles are expected to go, so only a removal from a running session is a
    // failure, and only when the vehicle is one of its own.
    if (_running() && vehicle) {
        for (Instance *aircraft : std::as_const(_aircraft)) {
            if (aircraft->vehicle == vehicle) {
                _fail(tr("The simulated aircraft disconnected."));
                break;
            }
        }
    }
    emit changed();
}

void DroviSitlController::_aircraftLinksChanged(Instance *aircraft)
{
    if (!_running() || !_inList(aircraft) || !aircraft->vehicle) {
        return;
    }
    VehicleLinkManager *const links = aircraft->vehicle->vehicleLinkManager();
    // Each simulated aircraft has exactly one link. A second name means that something else
    // reports the same system id over another connection, and the vehicle would then mix the two.
    if (links->linkNames().size() >= 2) {
        _fail(tr("Another aircraft connected. The simulation has been stopped."));
    } else if (links->communicationLost()) {
        _fail(tr("The simulated aircraft disconnected."));
    }
}

// ---- stopping ----

void DroviSitlController::_stop(bool failed)
{
    // Stopping has two steps: this method asks the links and runners to end and returns, and
    // _finishStop() completes the session once they have. A further call while stopping does not
    // repeat the requests or restart the timers.
    if (!_active) {
        return;
    }
    _failed = _failed || failed;
    // From here on, download callbacks and a queued start of the next aircraft see a different
    // number and do nothing.
    ++_generation;
    _abortDownload();
    _startupTimer.stop();
    if (_state != QLatin1String("stopping")) {
        // The state must change before the links are disconnected: lost links and removed vehicles
        // reported during the loop below would otherwise count as failures of a running session.
        _state = QStringLiteral("stopping");
        if (!_failed) {
            _message = tr("Stopping simulation…");
        }
        for (Instance *aircraft : std::as_const(_aircraft)) {
            if (_linkManager && aircraft->linkConfiguration && aircraft->linkConfiguration->link()) {
                _linkManager->disconnectLink(aircraft->linkConfiguration->link());
            }
            aircraft->state = QStringLiteral("stopping");
            if (aircraft->process.state() != QProcess::NotRunning) {
                // The runner ends the simulator when its standard input closes.
                aircraft->process.closeWriteChannel();
            }
        }
        _killTimer.start();
        _stopPollTimer.start();
    }
    // When no runner has been started yet, as during a download, nothing has to be waited for and
    // the session ends within this call. It has then sent its own signals, so the test below skips
    // the ones for "stopping".
    _finishStop();
    if (_active && (_state == QLatin1String("stopping"))) {
        emit aircraftChanged();
        emit changed();
    }
}

void DroviSitlController::_killRemainingProcesses()
{
    for (Instance *aircraft : std::as_const(_aircraft)) {
        if (aircraft->process.state() != QProcess::NotRunning) {
            qCWarning(DroviSitlControllerLog) << "Simulation runner of aircraft" << aircraft->systemId << "did not end: killing it";
            // Killing leads to finished() and from there to _finishStop(), so the session still
            // ends by the normal path.
            aircraft->process.kill();
        }
    }
}

void DroviSitlController::_finishStop()
{
    // Can be called at any time: by the poll timer, by a process that has ended and by _stop(). It
    // does nothing until each aircraft has no running process and no link.
    if (!_active || (_state != QLatin1String("stopping"))) {
        return;
    }
    for (const Instance *aircraft : std::as_const(_aircraft)) {
        if (aircraft->process.state() != QProcess::NotRunning) {
            return;
        }
        if (aircraft->linkConfiguration && aircraft->linkConfiguration->link()) {
            return;
        }
        // A vehicle that has lost its last link is about to be removed.
        if (aircraft->vehicle && _vehicleManager && (_vehicleManager->getVehicleById(uint(aircraft->systemId)) == aircraft->vehicle)
            && aircraft->vehicle->vehicleLinkManager() && aircraft->vehicle->vehicleLinkManager()->linkNames().isEmpty()) {
            return;
        }
    }
    _killTimer.stop();
    _stopPollTimer.stop();
    for (Instance *aircraft : std::as_const(_aircraft)) {
        aircraft->linkConfiguration.reset();
        aircraft->vehicle.clear();
        // The aircraft stay in the list as "stopped", with their folders and ports, until the next
        // accepted start replaces them.
        aircraft->state = QStringLiteral("stopped");
    }
    if (runningController == this) {
        runningController.clear();
    }
    // This and runningController are reset before the signals go out, so a receiver that asks
    // canStart() already gets the answer for the ended session. After a failure _message still
    // holds the text from _fail() and is left unchanged.
    _active = false;
    if (_failed) {
        _state = QStringLiteral("failed");
        emit aircraftChanged();
        emit changed();
    } else {
        _setStatus(QStringLiteral("idle"), tr("Simulation stopped."));
    }
}
