#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include "ScheduledTask.h"

class RuntimeScheduler;

/// What the operator is told of a UDP receiver input: where it listens and whom it takes, the
/// sender being used while it sends, and a refused sender while that one sends. A sender is
/// named until kShownMs after it was last reported, so a text never outlives what it says.
/// GUI thread.
class GPSUdpSenderPresence : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kShownMs = 5000;

    GPSUdpSenderPresence(RuntimeScheduler *scheduler, QObject *parent);

    /// A new input: the listening text, no sender named.
    void start(const QString &listening);
    /// No input: nothing to say.
    void clear();
    /// The input's data comes from this sender ("address:port") now.
    void senderSeen(const QString &endpoint);
    /// Datagrams from this sender ("address:port") are refused now.
    void refusedSeen(const QString &endpoint);

    /// Empty without an input.
    QString text() const { return _text; }
    /// The sender refused within kShownMs, or empty.
    QString refusedSender() const { return _refused.endpoint; }

signals:
    void changed();

private:
    struct Named
    {
        QString endpoint;
        qint64 seenMs = 0;
    };

    qint64 _nowMs() const;
    void _note(Named &named, const QString &endpoint);
    void _expire();
    void _publish();

    RuntimeScheduler *_scheduler = nullptr;
    ScheduledTask _expiry;
    QString _listening;
    Named _sender;
    Named _refused;
    QString _text;
};
