/*
 * Builds one line of text from the listening text and up to two recently seen senders, and signals
 * when that line changes. Reports go through _note(), which stamps the name and makes sure the
 * single timer shared by both names is running; _expire() drops aged names and sets the timer
 * again for the next one due.
 */
#include "GPSUdpSenderPresence.h"

#include "GPSReceiverText.h"
#include "RuntimeScheduler.h"

#include <algorithm>

GPSUdpSenderPresence::GPSUdpSenderPresence(RuntimeScheduler *scheduler, QObject *parent)
    : QObject(parent)
    , _scheduler(scheduler)
    , _expiry(scheduler, this)
{
}

qint64 GPSUdpSenderPresence::_nowMs() const
{
    return _scheduler->nowUs() / 1000;
}

void GPSUdpSenderPresence::start(const QString &listening)
{
    _expiry.cancel();
    _listening = listening;
    _sender = {};
    _refused = {};
    _publish();
}

void GPSUdpSenderPresence::clear()
{
    start(QString());
}

void GPSUdpSenderPresence::senderSeen(const QString &endpoint)
{
    _note(_sender, endpoint);
}

void GPSUdpSenderPresence::refusedSeen(const QString &endpoint)
{
    _note(_refused, endpoint);
}

void GPSUdpSenderPresence::_note(Named &named, const QString &endpoint)
{
    // A report that arrives after clear() is dropped, so it neither shows a name nor starts the
    // timer.
    if (_listening.isEmpty()) {
        return;
    }
    named = {endpoint, _nowMs()};
    // A pending timer is left alone. Pushing it back on each report would let a busy sender keep a
    // silent one's name on show.
    if (!_expiry.isValid()) {
        (void) _expiry.schedule(std::chrono::milliseconds(kShownMs), [this]() { _expire(); });
    }
    _publish();
}

void GPSUdpSenderPresence::_expire()
{
    const qint64 now = _nowMs();
    qint64 nextMs = -1;
    for (Named *named : {&_sender, &_refused}) {
        if (named->endpoint.isEmpty()) {
            continue;
        }
        // Say the sender was last seen at 4000 ms and the refused one at 3000 ms. At 5000 ms they
        // have 4000 and 3000 ms left, so both stay and the timer is set for 3000 ms.
        const qint64 left = named->seenMs + kShownMs - now;
        if (left <= 0) {
            *named = {};
        } else {
            nextMs = (nextMs < 0) ? left : std::min(nextMs, left);
        }
    }
    if (nextMs >= 0) {
        (void) _expiry.schedule(std::chrono::milliseconds(nextMs), [this]() { _expire(); });
    }
    _publish();
}

void GPSUdpSenderPresence::_publish()
{
    QString text = _listening;
    if (!text.isEmpty()) {
        if (!_sender.endpoint.isEmpty()) {
            // The two-argument arg() fills both places in one pass, so a percent sign inside the
            // text or the endpoint is not taken for a place marker.
            text = receiverText("%1; receiving from %2").arg(text, _sender.endpoint);
        }
        if (!_refused.endpoint.isEmpty()) {
            text = receiverText("%1. Refusing datagrams from %2: not the expected sender. Check the sender setting and the program sending them.")
                       .arg(text, _refused.endpoint);
        }
    }
    // Repeated reports from the same sender only renew its time; without this test each would emit
    // changed().
    if (text != _text) {
        _text = text;
        emit changed();
    }
}
