#pragma once

/// The camera and gimbal protocols wait on fixed intervals (request retries, back-off, silence
/// limits). Tests run them on a shorter clock: every interval is multiplied by the scale, which
/// is 1 in the program.
namespace CameraTiming {

void setScale(double scale);
double scale();
/// The interval in milliseconds on the current scale (at least 1 ms for a positive interval).
int ms(int milliseconds);

} // namespace CameraTiming
