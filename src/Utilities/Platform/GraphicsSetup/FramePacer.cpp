/*
 * Limits how often a window draws by filtering its UpdateRequest events: a request that comes at
 * least the interval after the last frame passes, while an earlier one is swallowed and made again
 * by that window's single-shot timer. Each window has its own slot with timer and frame time, so
 * windows do not hold each other back.
 */
#include "FramePacer.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QWindow>

#include <algorithm>

namespace FramePacerDetail {

int preparedInterval = 0;

} // namespace FramePacerDetail

void FramePacer::preparePacing(int intervalMs)
{
    FramePacerDetail::preparedInterval = std::max(0, intervalMs);
    if (intervalMs > 0) {
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    }
}

int FramePacer::preparedIntervalMs()
{
    return FramePacerDetail::preparedInterval;
}

FramePacer::FramePacer(int intervalMs, QObject *parent)
    : QObject(parent)
    , _intervalMs(intervalMs)
{
}

FramePacer::~FramePacer() = default;

FramePacer::Paced &FramePacer::_pacedFor(QWindow *window)
{
    // Closed windows leave their slot to the next one.
    for (Paced &paced : _paced) {
        if (paced.window == window) {
            return paced;
        }
    }
    auto free = std::find_if(_paced.begin(), _paced.end(), [](const Paced &paced) { return paced.window.isNull(); });
    if (free == _paced.end()) {
        _paced.emplace_back();
        free = _paced.end() - 1;
        free->timer = new QTimer(this);
        free->timer->setSingleShot(true);
        free->timer->setTimerType(Qt::PreciseTimer);
    } else {
        // The timer may still be running for the closed window, and its old frame time would hold
        // back the new window's first frame.
        free->timer->stop();
        free->lastFrame.invalidate();
    }
    free->window = window;
    QTimer *const timer = free->timer;
    (void) timer->disconnect();
    (void) connect(timer, &QTimer::timeout, window, [window]() { window->requestUpdate(); });
    return *free;
}

bool FramePacer::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() != QEvent::UpdateRequest) || (_intervalMs <= 0) || !watched->isWindowType()) {
        return false;
    }
    auto *const window = static_cast<QWindow *>(watched);
    Paced &paced = _pacedFor(window);
    // A window without a frame so far is due at once. With an interval of 16 ms and 10 ms since
    // the last frame, the request is held and the timer runs for the remaining 6 ms.
    const qint64 sinceFrame = paced.lastFrame.isValid() ? paced.lastFrame.elapsed() : _intervalMs;
    if (sinceFrame >= _intervalMs) {
        paced.timer->stop();
        paced.lastFrame.start();
        return false;
    }
    // Too soon: the frame is asked for again once the interval since the last one is over.
    ++_heldRequests;
    if (!paced.timer->isActive()) {
        paced.timer->start(int(_intervalMs - sinceFrame));
    }
    return true;
}
