#pragma once

// Asks a vehicle for a flight mode or to arm, and waits for the answer on the vehicle's own
// signals and a timer, never blocking the main thread: a flight mode is asked up to three times,
// each time waiting 1.3 s for the vehicle to report it; arming is asked once and waited for
// 1.5 s. A vehicle's requests run one after the other in the order they were made, so that an
// action of several steps (pause, then guided, then a new altitude) reaches the vehicle as it was
// meant, and two requests never ask the vehicle for different modes in turn. Each request ends
// with its callback on the main thread. A mode the vehicle does not offer is never asked for. A
// vehicle that goes away takes its waiting requests with it (their callbacks are not called).

#include "MOXLoggingCategory.h"

#include <QtCore/QObject>
#include <QtCore/QQueue>
#include <QtCore/QString>
#include <QtCore/QTimer>

#include <functional>

class Vehicle;

MOX_DECLARE_LOGGING_CATEGORY(VehicleStateRequestsLog)

class VehicleStateRequests : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        Done,       ///< the vehicle reports the mode (or is armed)
        NotOffered, ///< the vehicle has no such mode: nothing was sent
        NoAnswer,   ///< asked, but the vehicle did not take it in time
    };
    using Callback = std::function<void(Outcome outcome)>;

    static constexpr int flightModeAttempts = 3;
    static constexpr int flightModeWaitMs = 1300;
    static constexpr int armWaitMs = 1500;

    /// The vehicle's requests (made its child on first use).
    static VehicleStateRequests *of(Vehicle *vehicle);

    void requestFlightMode(const QString &flightMode, const Callback &done);
    void requestArmed(const Callback &done);

    /// Requests not yet ended, the running one included.
    int pendingCount() const { return static_cast<int>(_queue.count()) + (_running ? 1 : 0); }

signals:
    /// The last request ended and no other waits.
    void idle();

private:
    explicit VehicleStateRequests(Vehicle *vehicle);

    struct Request {
        bool arm = false;
        QString flightMode;
        Callback done;
    };

    void _enqueue(Request request);
    void _startNext();
    void _ask();
    void _vehicleChanged();
    void _timedOut();
    void _finish(Outcome outcome);
    bool _reached() const;

    Vehicle *_vehicle = nullptr;
    QQueue<Request> _queue;
    Request _current;
    bool _running = false;
    int _attempt = 0;
    QTimer _timer;
};
