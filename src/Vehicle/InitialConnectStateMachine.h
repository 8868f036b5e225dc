#pragma once

// The sequence a newly heard vehicle runs once to learn what it talks to and to load its state:
// AUTOPILOT_VERSION and capabilities, the standard flight-mode list, component metadata,
// parameters, mission, geofence and rally points, then Vehicle::initialConnectComplete. Every step
// does its work, is skipped for a logged reason or gives up within bounded time, so the sequence
// never stops half-way; its weighted progress drives the vehicle's load progress.

#include "MAVLinkLib.h"
#include "MOXLoggingCategory.h"
#include "MOXStateMachine.h"

class SkippableAsyncState;
class Vehicle;

MOX_DECLARE_LOGGING_CATEGORY(InitialConnectStateMachineLog)

class InitialConnectStateMachine : public MOXStateMachine
{
    Q_OBJECT

public:
    static constexpr int autopilotVersionTimeoutMs = 5000;
    static constexpr int autopilotVersionRetries = 1;
    /// Capabilities assumed when AUTOPILOT_VERSION never arrives.
    static constexpr uint64_t assumedCapabilitiesArduPilotPX4 = 57356;
    static constexpr uint64_t assumedCapabilitiesOther = 8192;

    InitialConnectStateMachine(Vehicle *vehicle, QObject *parent = nullptr);
    ~InitialConnectStateMachine() override;

    QString skipReason() const { return _skipReason; }

private slots:
    void _onSubProgressUpdate(double progressValue);

private:
    void _createStates();
    bool _shouldSkipAutopilotVersionRequest() const;
    bool _shouldSkipPlanDownload(bool needsCapability, uint64_t capability);
    void _handleAutopilotVersionSuccess(const mavlink_message_t &message);
    void _handleAutopilotVersionFailure();
    void _requestStandardModes(class AsyncFunctionState *state);
    void _requestCompInfo(class AsyncFunctionState *state);
    void _requestParameters(SkippableAsyncState *state);
    void _requestPlan(SkippableAsyncState *state, int planIndex);
    void _signalComplete();

    Vehicle *_vehicle = nullptr;
    QString _skipReason;
    bool _latestStableChecked = false;
    QList<QMetaObject::Connection> _stepConnections;
};
