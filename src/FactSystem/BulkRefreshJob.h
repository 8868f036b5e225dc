#pragma once

// Re-reads a list of parameters of one component in rounds: every name is read once; names
// whose read failed are read again after 1, 2 and 4 seconds; after the fourth round the job
// gives up (telling the user when asked to). The job deletes itself when it is done.

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QTimer>

#include <functional>

class ParameterManager;

class BulkRefreshJob : public QObject
{
    Q_OBJECT

public:
    static constexpr int basePauseMs = 1000;
    static constexpr int maxRetryRounds = 3;

    using SendRequest = std::function<void(const QString &name)>;

    BulkRefreshJob(ParameterManager *manager, int componentId, const QStringList &names, bool notifyFailure, SendRequest sendRequest,
                   QObject *parent);
    ~BulkRefreshJob() override;

    int round() const { return _round; }

private slots:
    void _readSuccess(int componentId, const QString &paramName, int paramIndex);
    void _readFailure(int componentId, const QString &paramName, int paramIndex);

private:
    void _sendPendingRequests();
    void _checkRoundComplete();

    int _componentId = 0;
    bool _notifyFailure = false;
    SendRequest _sendRequest;
    QSet<QString> _pending;
    QSet<QString> _failed;
    int _round = 0;
    QTimer _retryTimer;
    bool _done = false;
};
