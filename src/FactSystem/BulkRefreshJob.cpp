/*
 * Sends one read request for each pending name through the caller's function and sorts the
 * manager's answers into two sets: a success drops the name from both, a failure moves it from
 * pending to failed. Once pending is empty the round is over, and the failed names either become
 * the next round's pending set behind the timer or end the job.
 */
#include "BulkRefreshJob.h"

#include "ParameterManager.h"
#include "SettingsProviders.h"

BulkRefreshJob::BulkRefreshJob(ParameterManager *manager, int componentId, const QStringList &names, bool notifyFailure,
                               SendRequest sendRequest, QObject *parent)
    : QObject(parent)
    , _componentId(componentId)
    , _notifyFailure(notifyFailure)
    , _sendRequest(std::move(sendRequest))
    , _pending(names.cbegin(), names.cend())
{
    _retryTimer.setSingleShot(true);
    (void) connect(&_retryTimer, &QTimer::timeout, this, &BulkRefreshJob::_sendPendingRequests);
    (void) connect(manager, &ParameterManager::_paramRequestReadSuccess, this, &BulkRefreshJob::_readSuccess);
    (void) connect(manager, &ParameterManager::_paramRequestReadFailure, this, &BulkRefreshJob::_readFailure);
    // Comes after the connects, so a request answered before _sendRequest returns is still
    // counted.
    _sendPendingRequests();
}

BulkRefreshJob::~BulkRefreshJob() = default;

void BulkRefreshJob::_sendPendingRequests()
{
    // A copy, because an answer that arrives during the loop changes _pending.
    const QSet<QString> names = _pending;
    for (const QString &name : names) {
        _sendRequest(name);
    }
}

void BulkRefreshJob::_readSuccess(int componentId, const QString &paramName, int paramIndex)
{
    Q_UNUSED(paramIndex);
    if (_done || (componentId != _componentId)) {
        return;
    }
    const bool wasPending = _pending.remove(paramName);
    const bool wasFailed = _failed.remove(paramName);
    if (wasPending || wasFailed) {
        _checkRoundComplete();
    }
}

void BulkRefreshJob::_readFailure(int componentId, const QString &paramName, int paramIndex)
{
    Q_UNUSED(paramIndex);
    if (_done || (componentId != _componentId) || !_pending.contains(paramName)) {
        return;
    }
    _pending.remove(paramName);
    _failed.insert(paramName);
    _checkRoundComplete();
}

void BulkRefreshJob::_checkRoundComplete()
{
    if (!_pending.isEmpty()) {
        return;
    }
    // A late success can empty _pending during the pause, so the retry may still be scheduled
    // here.
    _retryTimer.stop();
    if (_failed.isEmpty()) {
        qCDebug(ParameterManagerLog) << "BulkRefreshJob: complete after round" << _round << "- all parameters refreshed";
        _done = true;
        deleteLater();
        return;
    }
    if (_round < maxRetryRounds) {
        // Read before _round is raised: 1000 << 0, 1000 << 1 and 1000 << 2 give 1000, 2000 and
        // 4000 ms.
        const int pause = basePauseMs << _round;
        _pending = _failed;
        _failed.clear();
        ++_round;
        _retryTimer.start(pause);
        return;
    }
    qCDebug(ParameterManagerLog) << "BulkRefreshJob: giving up," << _failed.count() << "params still failing";
    if (_notifyFailure) {
        const QStringList names(_failed.cbegin(), _failed.cend());
        SettingsProviders::showAppMessage(tr("Parameter refresh failed for: %1").arg(names.join(QStringLiteral(", "))),
                                          tr("Parameter Bulk Refresh"));
    }
    _done = true;
    deleteLater();
}
