#pragma once

// The ESC calibration's reading of a vehicle status text: what a "[cal] " message says (connect
// the battery, battery seen, failed with a reason, done, a configuration warning) and whether a
// calibration-start message has the expected form (protocol version and calibration type).

#include <QtCore/QString>

namespace PX4EscCalibrationText {

enum class Kind {
    NotCalibration,    ///< no "[cal] " prefix
    WrongStartForm,    ///< a start message without exactly two words after it
    ConnectBattery,
    BatteryConnected,
    DisconnectBattery, ///< failed because the battery was connected at the start
    Failed,            ///< failed; detail: the reason
    Done,
    ConfigWarning,     ///< detail: the warning
    Other,
};

struct Message {
    Kind kind = Kind::NotCalibration;
    QString detail;
};

/// Comparisons are case-sensitive; the battery texts must match whole.
Message parse(const QString &text);

} // namespace PX4EscCalibrationText
