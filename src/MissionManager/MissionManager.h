#pragma once

// The plan manager of a vehicle's mission items. Besides reading, writing and clearing the
// mission it follows the item the vehicle flies (MISSION_CURRENT, HIGH_LATENCY, HIGH_LATENCY2)
// and the last item flown in the mission flight mode (confirmed by a heartbeat in that mode),
// sends ArduPilot's single guided go-to item, and uploads a shortened mission that resumes an
// interrupted one from a chosen item.

#include "PlanManager.h"

#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

MOX_DECLARE_LOGGING_CATEGORY(MissionManagerLog)

class MissionManager : public PlanManager
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")

public:
    explicit MissionManager(Vehicle *vehicle);
    ~MissionManager() override;

    /// ArduPilot's guided-mode target: one MISSION_ITEM with current = 2, answered by MISSION_ACK.
    /// Asked while a transaction runs, the target waits and goes out once it ends; a newer target
    /// replaces one still waiting, so only the latest is ever flown to.
    void writeArduPilotGuidedMissionItem(const QGeoCoordinate &coordinate, bool altChangeOnly);
    /// Builds and uploads the mission from resumeIndex (vehicle numbering) on; settings that the
    /// flight before that point set (camera, speed, region of interest) are kept.
    void generateResumeMission(int resumeIndex);

    void mavlinkMessageReceived(const mavlink_message_t &message) override;

private:
    void _sendGuidedItem(const QGeoCoordinate &coordinate);
    void _sendWaitingGuidedItem();
    void _updateMissionIndex(int index);
    void _handleHeartbeat();

    int _pendingLastCurrentIndex = -1;
    /// The newest go-to target asked for while a transaction ran (invalid when none waits).
    QGeoCoordinate _waitingGuidedTarget;
};
