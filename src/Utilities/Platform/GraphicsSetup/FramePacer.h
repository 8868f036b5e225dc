#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <vector>

class QTimer;
class QWindow;

// Application-wide event filter that draws a window's next frame as soon as something changed,
// but no sooner than a minimum interval after its last frame. Qt's own pacing
// (QT_QPA_UPDATE_IDLE_TIME) waits a fixed time after every request: a change that comes long
// after the last frame (a batch of telemetry, a clock's second) was drawn a frame's time later
// in a wake-up of the GUI thread of its own. With the platform told to draw at once (an idle time
// of 0) such a change is drawn in the same wake-up that brought it, and a request that comes too
// soon after a frame waits here for the rest of the interval.
class FramePacer : public QObject
{
    Q_OBJECT

public:
    /// Before the GUI application exists: windows are paced to `intervalMs` (0: not paced, Qt's
    /// own idle time holds). Sets the platform's idle time to 0 when pacing.
    static void preparePacing(int intervalMs);
    /// The interval prepared (0: none).
    static int preparedIntervalMs();

    explicit FramePacer(int intervalMs, QObject *parent = nullptr);
    ~FramePacer() override;

    int intervalMs() const { return _intervalMs; }
    /// How many requests were held back so far (for tests).
    int heldRequests() const { return _heldRequests; }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Paced {
        QPointer<QWindow> window;
        QElapsedTimer lastFrame;
        QTimer *timer = nullptr;  ///< asks for the held frame once the interval is over
    };
    Paced &_pacedFor(QWindow *window);

    int _intervalMs = 0;
    int _heldRequests = 0;
    std::vector<Paced> _paced;
};
