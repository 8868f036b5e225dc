#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include "GPSReceiverStatusText.h"
#include "ScheduledTask.h"

class RuntimeScheduler;

/// The warning that the receiver sends more than its connection carries. It is raised whenever
/// the receiver's count of dropped output grows, and cleared 30 s after the last growth (on the
/// scheduler's clock). GUI thread.
class GPSOutputOverflowWarning : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::microseconds kHold = std::chrono::seconds(30);

    explicit GPSOutputOverflowWarning(RuntimeScheduler *scheduler, QObject *parent = nullptr);

    /// The receiver's dropped-output count so far and the kind of session it belongs to. A count
    /// of zero or one equal to the last does nothing (and does not extend the warning).
    void update(quint64 droppedCount, GPSReceiverStatusText::OverflowSession session);
    /// Forgets the count and clears the warning (a session starts, stops or ends).
    void reset();

    QString text() const { return _text; }

signals:
    void textChanged();

private:
    void _setText(const QString &text);

    ScheduledTask _clearTask;
    quint64 _lastDropped = 0;
    QString _text;
};
