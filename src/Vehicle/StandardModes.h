#pragma once

// The flight modes an autopilot announces with the MAVLink AVAILABLE_MODES protocol, one mode per
// requested message. Standard modes get their standard names, duplicates and conflicts are
// dropped, and the finished list goes to the vehicle's firmware plugin. A changed mode set
// (AVAILABLE_MODES_MONITOR, or a new seq during a download) starts the download again.

#include "FirmwarePlugin.h"
#include "MOXLoggingCategory.h"
#include "VehicleTypes.h"

#include <QtCore/QObject>

class Vehicle;

MOX_DECLARE_LOGGING_CATEGORY(StandardModesLog)

class StandardModes : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxSequenceRestarts = 3;

    explicit StandardModes(Vehicle *vehicle);
    ~StandardModes() override;

    void startRequest();
    void requestMode(int modeIndex);
    void availableModesMonitorReceived(uint8_t seq);
    bool requestActive() const { return _requestActive; }
    void setRestartPending() { _restartPending = true; }
    void resetRestartCount() { _restartCount = 0; }
    int lastSequence() const { return _lastSequence; }
    const FlightModeList &modes() const { return _modes; }

signals:
    void modesUpdated();
    void requestCompleted();

private:
    static void _gotMessage(void *resultHandlerData, MAV_RESULT result, VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                            const mavlink_message_t &message);
    void _handleAnswer(MAV_RESULT result, VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode, const mavlink_message_t &message);
    void _makeNamesUnique();
    static QString _standardModeName(uint8_t standardMode);

    Vehicle *_vehicle = nullptr;
    bool _requestActive = false;
    bool _restartPending = false;
    int _lastSequence = -1;
    uint8_t _downloadSequence = 0;
    int _restartCount = 0;
    FlightModeList _modes;
};
