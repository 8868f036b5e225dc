/*
 * Downloads the autopilot's flight modes one AVAILABLE_MODES message at a time and hands the
 * finished list to the firmware plugin. Each answer passes from _gotMessage to _handleAnswer,
 * which adds the mode to _modes and requests the next index until the reported number is reached.
 * The sequence number in the answers shows whether the list changed midway, in which case the
 * download starts over, a limited number of times. A change announced through
 * availableModesMonitorReceived during a download is only noted and acted on at the next answer.
 */
#include "StandardModes.h"

#include "MOXMAVLink.h"
#include "RequestMessageCoordinator.h"
#include "Vehicle.h"

#include <QtCore/QPointer>

MOX_LOGGING_CATEGORY(StandardModesLog, "Vehicle.StandardModes")

StandardModes::StandardModes(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
{
}

StandardModes::~StandardModes() = default;

// Returns an empty string for modes not listed here, which makes _handleAnswer keep the name the
// vehicle sent.
QString StandardModes::_standardModeName(uint8_t standardMode)
{
    switch (standardMode) {
    case MAV_STANDARD_MODE_POSITION_HOLD: return tr("Position");
    case MAV_STANDARD_MODE_ORBIT: return tr("Orbit");
    case MAV_STANDARD_MODE_CRUISE: return tr("Cruise");
    case MAV_STANDARD_MODE_ALTITUDE_HOLD: return tr("Altitude");
    case MAV_STANDARD_MODE_SAFE_RECOVERY: return tr("Safe Recovery");
    case MAV_STANDARD_MODE_MISSION: return tr("Mission");
    case MAV_STANDARD_MODE_LAND: return tr("Land");
    case MAV_STANDARD_MODE_TAKEOFF: return tr("Takeoff");
    default: return QString();
    }
}

// Leaves _restartCount alone, so that restarts after a sequence change add up to the limit; code
// in this class that begins a fresh download zeroes it first. Mode indexes start at 1.
void StandardModes::startRequest()
{
    qCDebug(StandardModesLog) << "Requesting available modes";
    _downloadSequence = 0;
    _modes.clear();
    requestMode(1);
}

void StandardModes::requestMode(int modeIndex)
{
    // Set before the call, because a refused duplicate is answered inside requestMessage and
    // _handleAnswer then clears the flag. Set afterwards, it would stay true with nothing under
    // way.
    _requestActive = true;
    // The callback gets a heap-allocated QPointer rather than this, so an answer that arrives
    // after the object is gone finds null. _gotMessage deletes it.
    _vehicle->requestMessageCoordinator()->requestMessage(&StandardModes::_gotMessage, new QPointer<StandardModes>(this),
                                                          MAV_COMP_ID_AUTOPILOT1, MAVLINK_MSG_ID_AVAILABLE_MODES,
                                                          static_cast<float>(modeIndex));
}

void StandardModes::_gotMessage(void *resultHandlerData, MAV_RESULT result, VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                                const mavlink_message_t &message)
{
    auto *guard = static_cast<QPointer<StandardModes> *>(resultHandlerData);
    const QPointer<StandardModes> self = *guard;
    delete guard;
    if (self) {
        self->_handleAnswer(result, failureCode, message);
    }
}

void StandardModes::_handleAnswer(MAV_RESULT result, VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                                  const mavlink_message_t &message)
{
    _requestActive = false;
    // The list is known to be outdated, so this answer is dropped, even a failed one, and
    // requestCompleted waits for the new download.
    if (_restartPending) {
        _restartPending = false;
        _restartCount = 0;
        startRequest();
        return;
    }
    if (result != MAV_RESULT_ACCEPTED) {
        qCWarning(StandardModesLog) << "Failed to retrieve available modes - REQUEST_MESSAGE:MAV_RESULT" << MOXMAVLink::mavResultToString(result)
                                    << "failureCode:" << failureCode;
        // Completion is signalled on failure too, but without modesUpdated and without a call to
        // the plugin.
        emit requestCompleted();
        return;
    }

    mavlink_available_modes_t modes;
    mavlink_msg_available_modes_decode(&message, &modes);
    // seq is a MAVLink 2 extension after the name (offset 46); 0 when the sender does not fill it.
    constexpr int seqOffset = 46;
    // A payload of 46 bytes ends at offset 45 and has no seq; MAVLink 2 also cuts trailing zero
    // bytes, so a missing seq and a zero one both read as 0.
    const uint8_t seq = (message.len > seqOffset) ? static_cast<uint8_t>(_MAV_PAYLOAD(&message)[seqOffset]) : 0;

    // The first nonzero seq marks the download. If modes 1 and 2 carry 7 and mode 3 carries 8, the
    // entries may belong to different lists, so all are fetched again from mode 1.
    if (seq != 0) {
        if (_downloadSequence == 0) {
            _downloadSequence = seq;
        } else if (seq != _downloadSequence) {
            ++_restartCount;
            if (_restartCount <= maxSequenceRestarts) {
                qCDebug(StandardModesLog) << "AVAILABLE_MODES sequence changed during download, restarting" << _restartCount << maxSequenceRestarts;
                startRequest();
                return;
            }
            qCWarning(StandardModesLog) << "AVAILABLE_MODES sequence kept changing; giving up after" << maxSequenceRestarts << "restarts";
            _downloadSequence = 0;
            _modes.clear();
            emit requestCompleted();
            return;
        }
    }

    char nameBuffer[MAVLINK_MSG_AVAILABLE_MODES_FIELD_MODE_NAME_LEN + 1] = {};
    std::memcpy(nameBuffer, modes.mode_name, MAVLINK_MSG_AVAILABLE_MODES_FIELD_MODE_NAME_LEN);
    nameBuffer[MAVLINK_MSG_AVAILABLE_MODES_FIELD_MODE_NAME_LEN - 1] = '\0';
    QString name = QString::fromUtf8(nameBuffer);
    // A known standard mode takes the translated name in place of the vehicle's own.
    const QString standardName = _standardModeName(modes.standard_mode);
    if (!standardName.isEmpty()) {
        name = standardName;
    }
    const bool cannotBeSet = (modes.properties & MAV_MODE_PROPERTY_NOT_USER_SELECTABLE) || (modes.standard_mode == MAV_STANDARD_MODE_ORBIT);
    const bool advanced = (modes.properties & MAV_MODE_PROPERTY_ADVANCED) != 0;
    qCDebug(StandardModesLog) << "Available mode received - name:" << name << "index:" << modes.mode_index << "standard_mode:"
                              << modes.standard_mode << "advanced:" << advanced << "cannotBeSet:" << cannotBeSet
                              << "custom_mode:" << modes.custom_mode;

    bool add = !name.isEmpty();
    if (name.isEmpty()) {
        qCWarning(StandardModesLog) << "Ignoring mode without a name - custom_mode:" << modes.custom_mode;
    }
    // custom_mode identifies a mode: the first entry with a given value stays, and a later one is
    // dropped whether its name agrees or not.
    for (const FirmwareFlightMode &existing : std::as_const(_modes)) {
        if (existing.custom_mode != modes.custom_mode) {
            continue;
        }
        if (existing.mode_name == name) {
            qCDebug(StandardModesLog) << "Ignoring duplicate mode - name:" << name << modes.custom_mode;
        } else {
            qCWarning(StandardModesLog) << "Ignoring mode with conflicting name - custom_mode:" << modes.custom_mode << "existing:"
                                        << existing.mode_name << "new:" << name;
        }
        add = false;
        break;
    }
    if (add) {
        FirmwareFlightMode mode;
        mode.mode_name = name;
        mode.standard_mode = modes.standard_mode;
        mode.custom_mode = modes.custom_mode;
        mode.userSelectable = !cannotBeSet;
        mode.advanced = advanced;
        mode.fixedWing = true;
        mode.multiRotor = true;
        _modes.append(mode);
    }

    // Continues from the index received: with number_modes 3, answers 1 and 2 request 2 and 3, and
    // answer 3 ends the download. Index 0 ends it as well.
    if ((modes.mode_index >= 1) && (modes.mode_index < modes.number_modes)) {
        requestMode(modes.mode_index + 1);
        return;
    }

    qCDebug(StandardModesLog) << "Completed, num modes:" << modes.number_modes;
    // Remembered so that a monitor message with the same number does not trigger another download.
    if (_downloadSequence != 0) {
        _lastSequence = _downloadSequence;
    }
    _makeNamesUnique();
    if (FirmwarePlugin *plugin = _vehicle->firmwarePlugin()) {
        plugin->applyAvailableFlightModes(_vehicle, _modes);
    }
    emit modesUpdated();
    emit requestCompleted();
}

// Keeps the first of several equal names and numbers the later ones: three modes called "Hold"
// become "Hold", "Hold (1)" and "Hold (2)". They differ in custom_mode, so none may be dropped.
void StandardModes::_makeNamesUnique()
{
    for (qsizetype i = 0; i < _modes.count(); ++i) {
        int duplicates = 0;
        const QString name = _modes.at(i).mode_name;
        for (qsizetype j = i + 1; j < _modes.count(); ++j) {
            if (_modes.at(j).mode_name == name) {
                _modes[j].mode_name = QStringLiteral("%1 (%2)").arg(name).arg(++duplicates);
            }
        }
    }
}

void StandardModes::availableModesMonitorReceived(uint8_t seq)
{
    if (static_cast<int>(seq) == _lastSequence) {
        return;
    }
    qCDebug(StandardModesLog) << "Available modes changed, re-requesting";
    // Stored at once, so that repeats of the same number are ignored while the download runs.
    _lastSequence = seq;
    // A second request now would be refused as a duplicate of the active one, so the restart is
    // left to _handleAnswer.
    if (_requestActive) {
        _restartPending = true;
    } else {
        _restartCount = 0;
        startRequest();
    }
}
