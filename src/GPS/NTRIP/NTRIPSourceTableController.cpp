/*
 * Downloads a source table over one NTRIPHttpSession at a time and puts it into the mountpoint
 * model. fetch() chooses between keeping the running download, reusing the cached table and
 * starting anew; received bytes pass through _onBody() into the buffer, and the end line, an
 * error, a timeout and the end of the response all meet in _finish(). _key, the settings without
 * the mountpoint, tells which settings the running fetch, the cache and the security warning
 * belong to. _fetch is set only while a download runs, and _dropFetch() is the one place that ends
 * it.
 */
#include "NTRIPSourceTableController.h"

#include "NTRIPFailure.h"
#include "NTRIPHttpSession.h"
#include "NTRIPSourceTableBuffer.h"
#include "NTRIPSourceTableModel.h"
#include "QtRuntimeScheduler.h"

MOX_LOGGING_CATEGORY(NTRIPSourceTableControllerLog, "GPS.NTRIPSourceTableController")

struct NTRIPSourceTableController::Fetch
{
    Fetch(RuntimeScheduler *scheduler, QObject *owner) : timeout(scheduler, owner) {}

    // Not owned here: _dropFetch() ends the session through dispose(), and the QPointer reads null
    // if the session is destroyed earlier.
    QPointer<NTRIPHttpSession> session;
    ScheduledTask timeout;
    NTRIPSourceTableBuffer buffer{NTRIPSourceTableController::kMaxTableBytes};
};

NTRIPSourceTableController::NTRIPSourceTableController(QObject *parent, RuntimeScheduler *scheduler)
    : QObject(parent)
    , _sourceModel(new NTRIPSourceTableModel(this))
    , _sortModel(new NTRIPSourceTableSortModel(_sourceModel, this))
    , _scheduler(scheduler ? scheduler : new QtRuntimeScheduler(this))
{
}

NTRIPSourceTableController::~NTRIPSourceTableController()
{
    _dropFetch();
}

QAbstractItemModel *NTRIPSourceTableController::mountpointModel() const
{
    return _sortModel;
}

bool NTRIPSourceTableController::_isCacheHit() const
{
    if ((_sourceModel->count() < 1) || !_cacheValid || (_cacheTimeUs <= 0)) {
        return false;
    }
    const qint64 now = _scheduler->nowUs();
    // A time stamp later than now is refused, and the age must stay below the lifetime: 59.9 s is
    // a hit, 60 s is not.
    return (_cacheTimeUs <= now) && ((now - _cacheTimeUs) < kCacheLifetimeUs);
}

void NTRIPSourceTableController::fetch(const NTRIPConnectionConfig &config, const QGeoCoordinate &userPosition)
{
    // A source table belongs to the caster, not to a mountpoint.
    NTRIPConnectionConfig key = config;
    key.mountpoint.clear();
    const bool sameKey = (key == _key);

    // A mountpoint is not needed to browse, but one that is set must still be a valid name.
    const QString validationError = config.validateEndpoint();

    // The running download already answers this request; the new position is used when _finish()
    // fills the model.
    if (validationError.isEmpty() && _fetch && sameKey) {
        _userPosition = userPosition;
        return;
    }

    _dropFetch();

    if (!validationError.isEmpty()) {
        _fail(validationError);
        return;
    }

    if (sameKey && _isCacheHit()) {
        qCDebug(NTRIPSourceTableControllerLog) << "Source table cache hit, age:" << (_scheduler->nowUs() - _cacheTimeUs) / 1000 << "ms";
        _userPosition = userPosition;
        _sourceModel->updateDistances(_userPosition);
        _setStatus(FetchStatus::Success, QString());
        return;
    }

    // The cache is given up before the download starts, so that a cancelled fetch cannot leave the
    // old table counting as fresh.
    _cacheValid = false;
    _userPosition = userPosition;
    const QString previousWarning = securityWarning();
    _key = key;
    if (!_key.useTls && (!_key.username.isEmpty() || !_key.password.isEmpty())) {
        qCWarning(NTRIPSourceTableControllerLog) << "Sending source-table credentials without TLS";
    }
    _start();
    if (securityWarning() != previousWarning) {
        emit securityWarningChanged();
    }
    // _start() may have failed at once and already set Error through _finish(); InProgress must
    // not cover that.
    if (_fetch) {
        _setStatus(FetchStatus::InProgress, QString());
    }
}

void NTRIPSourceTableController::cancel()
{
    _dropFetch();
    if (_fetchStatus == FetchStatus::InProgress) {
        _setStatus(FetchStatus::Idle, QString());
    }
}

void NTRIPSourceTableController::followSettings(const NTRIPConnectionConfig &config)
{
    NTRIPConnectionConfig key = config;
    key.mountpoint.clear();
    // A copy with the held pin put in, so that the comparison below leaves the pin out.
    NTRIPConnectionConfig samePin = key;
    samePin.pinnedCertificate = _key.pinnedCertificate;
    if (samePin == _key) {
        // Nothing or only the pin changed: a pin is written while a fetch over TLS trusts it.
        _key.pinnedCertificate = key.pinnedCertificate;
        return;
    }
    _dropFetch();
    _cacheValid = false;
    const bool otherCaster = (key.host != _key.host) || (key.port != _key.port) || (key.useTls != _key.useTls);
    // A change of login alone keeps the rows on show, though the cache no longer serves them.
    if (otherCaster && (_sourceModel->count() > 0)) {
        _sourceModel->clear();
    }
    const QString previousWarning = securityWarning();
    _key = key;
    if (securityWarning() != previousWarning) {
        emit securityWarningChanged();
    }
    _setStatus(FetchStatus::Idle, QString());
}

void NTRIPSourceTableController::_start()
{
    _fetch = std::make_unique<Fetch>(_scheduler, this);
    auto *session = new NTRIPHttpSession(this, _scheduler, kSourceTableRequestMode);
    _fetch->session = session;

    // The signals are connected before start(), so that nothing the session emits from within it
    // is missed.
    connect(session, &NTRIPHttpSession::certificatePinned, this, &NTRIPSourceTableController::certificatePinned);
    connect(session, &NTRIPHttpSession::responseStarted, this, [this]() { _armTimeout(); });
    connect(session, &NTRIPHttpSession::bodyReceived, this, [this](const QByteArray &body, qint64) { _onBody(body); });
    connect(session, &NTRIPHttpSession::failed, this, [this](const NTRIPFailure &failure) { _finish(failure.message); });
    // The end of the response is an error here: a table that came with its end line has already
    // finished the fetch and cut this connection.
    connect(session, &NTRIPHttpSession::finished, this, [this]() { _finish(tr("Response does not contain a valid source table")); });

    _armTimeout();

    const QString error = session->start(_key);
    if (!error.isEmpty()) {
        _finish(error);
    }
}

void NTRIPSourceTableController::_armTimeout()
{
    if (_fetch) {
        _fetch->timeout.schedule(std::chrono::microseconds(kTimeoutUs), [this]() { _onTimeout(); });
    }
}

void NTRIPSourceTableController::_onTimeout()
{
    // Ten seconds without the answer, or without more of it once it has begun: a caster that sent
    // its status line and then stalls must not keep the fetch running for ever.
    _finish(tr("Source table request timed out"));
}

void NTRIPSourceTableController::_onBody(const QByteArray &body)
{
    if (!_fetch) {
        return;
    }
    // Each piece restarts the wait, so a slow table may take longer than ten seconds overall as
    // long as data keeps coming.
    _armTimeout();
    switch (_fetch->buffer.append(body)) {
    case NTRIPSourceTableBuffer::Progress::TooLarge:
        _finish(tr("Source table too large (exceeds %1 MB)").arg(kMaxTableBytes / (1024 * 1024)));
        break;
    case NTRIPSourceTableBuffer::Progress::Complete:
        _finish(QString());
        break;
    case NTRIPSourceTableBuffer::Progress::NeedMore:
        break;
    }
}

void NTRIPSourceTableController::_dropFetch()
{
    if (!_fetch) {
        return;
    }
    // Moved out first, so that _fetch is already null while the session closes and a nested call
    // returns at once.
    std::unique_ptr<Fetch> fetch = std::move(_fetch);
    fetch->timeout.cancel();
    if (NTRIPHttpSession *session = fetch->session.data()) {
        // The signals are cut before dispose(), so that closing cannot report a failure for a
        // fetch that is over.
        disconnect(session, nullptr, this, nullptr);
        session->dispose();
    }
}

void NTRIPSourceTableController::_finish(const QString &error)
{
    if (!_fetch) {
        return;
    }
    // The bytes must be taken first, since _dropFetch() destroys the buffer with the fetch.
    const QByteArray buffer = _fetch->buffer.take();
    _dropFetch();

    if (!error.isEmpty()) {
        _fail(error);
        return;
    }
    _sourceModel->setSourceTable(QString::fromUtf8(buffer), _userPosition);
    if (_sourceModel->count() == 0) {
        // An empty list would show nothing at all.
        _fail(tr("The caster's source table lists no mountpoints. Enter the mountpoint by hand."));
        return;
    }
    // Only a table with at least one mountpoint gets here, so an empty one is never cached and the
    // next fetch asks the caster again.
    _cacheTimeUs = _scheduler->nowUs();
    _cacheValid = true;
    _setStatus(FetchStatus::Success, QString());
}

void NTRIPSourceTableController::_fail(const QString &error)
{
    _cacheValid = false;
    if (_sourceModel->count() > 0) {
        _sourceModel->clear();
    }
    _setStatus(FetchStatus::Error, error);
}

void NTRIPSourceTableController::_setStatus(FetchStatus status, const QString &error)
{
    const bool statusChanged = (status != _fetchStatus);
    const bool errorChanged = (error != _fetchError);
    // Both members are set before either signal goes out, so a slot on fetchErrorChanged already
    // sees the new status.
    _fetchStatus = status;
    _fetchError = error;
    if (errorChanged) {
        emit fetchErrorChanged();
    }
    if (statusChanged) {
        emit fetchStatusChanged();
    }
}
