#pragma once

#include <QtCore/QString>

#include <optional>

#include "GPSReceiverTypes.h"

/// What the receiver controller knows of its session when it words its state for the user.
struct GPSReceiverStatusInputs
{
    bool connected = false;      ///< the session's receiver is ready (telemetry available)
    bool liveSession = false;    ///< a session runs
    bool automatic = false;      ///< the session's receiver family is detected automatically
    bool reconnecting = false;   ///< automatic reconnection is armed and no receiver is live
    bool passive = false;        ///< the session only listens to the receiver
    bool forwarding = false;     ///< the session forwards the receiver's RTCM
    int baseMode = -1;           ///< the session's base mode (survey-in 0, fixed 1, averaging 2)
    bool surveyActive = false;   ///< a survey-in is running
    int fixType = 0;             ///< the receiver's fix quality (GPSFixQuality value)
};

/// The receiver's state in words, translated in the context "GPSReceiver": the sentence of the
/// status panel, the short label of the toolbar and the output-overflow warning.
namespace GPSReceiverStatusText {

/// The status sentence; empty while there is nothing to say.
QString statusText(const GPSReceiverStatusInputs &inputs);

/// The short label: the fix of a receiver used for its position, "Survey" or "Base" for a live
/// configured base; empty when the fix is unknown.
QString summaryLabel(const GPSReceiverStatusInputs &inputs);

/// The name of the receiver family the session detected: manufacturer and protocol for a
/// passive session, the manufacturer alone for a configured base; empty without a detection.
QString detectedReceiver(std::optional<GPSType> detectedFamily, bool passive);

/// The kind of session whose receiver produces more output than its connection carries.
enum class OverflowSession {
    None,         ///< no session
    Passive,      ///< a receiver only listened to
    CompactBase,  ///< a configured base already sending compact RTCM
    Base,         ///< any other configured base
};

QString overflowWarning(OverflowSession session);

} // namespace GPSReceiverStatusText
