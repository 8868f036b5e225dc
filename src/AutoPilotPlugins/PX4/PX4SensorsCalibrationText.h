#pragma once

// The sensor calibration's reading of one vehicle status text. The autopilot reports a running
// calibration in texts beginning "[cal] ": the start with the protocol version and the sensor,
// the side of the vehicle it detected or finished, progress markers "progress <NN>", and the end
// (done, cancelled, failed). Literals are matched case-sensitively.

#include <QtCore/QString>

namespace PX4SensorsCalibrationText {

enum class Kind {
    Plain,                ///< no "[cal] " prefix (and no progress marker)
    Progress,             ///< percent: the marker's number, clamped to 0..100
    UnreadableProgress,   ///< a progress marker whose number does not read; ignored
    Started,              ///< detail: the sensor name ("accel", "mag", "gyro", "level", ...)
    UnsupportedStart,     ///< a start text in another protocol version or form
    OrientationDetected,  ///< side: the side the vehicle is resting on
    SideDone,             ///< side: the side just finished
    SideAlreadyCompleted,
    Done,
    Cancelled,
    Failed,               ///< detail: the text after the prefix
    Other,                ///< a calibration text with nothing to act on
};

enum class Side { None, Down, UpsideDown, Left, Right, NoseDown, TailDown };

struct Message {
    Kind kind = Kind::Plain;
    QString text;   ///< the text with "&lt;" and "&gt;" turned back into angle brackets
    QString detail;
    Side side = Side::None;
    int percent = 0;
};

/// The protocol version this reading understands.
inline constexpr int supportedVersion = 2;

Message parse(const QString &text);

} // namespace PX4SensorsCalibrationText
