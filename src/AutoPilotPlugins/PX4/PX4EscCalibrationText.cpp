/*
 * Classifies a status text by stripping the "[cal] " prefix and then an optional start phrase, and
 * matching the remainder against the known messages, with Other as the catch-all.
 */
#include "PX4EscCalibrationText.h"

#include <QtCore/QStringList>

namespace PX4EscCalibrationText {

Message parse(const QString &text)
{
    const QLatin1String prefix("[cal] ");
    if (!text.startsWith(prefix)) {
        return {};
    }
    QString rest = text.mid(prefix.size());
    const QLatin1String started("calibration started: ");
    if (rest.startsWith(started)) {
        rest = rest.mid(started.size());
        // "2 esc" has two parts and goes on to the matches below, where it ends as Other; "esc"
        // alone is a wrong form. Empty parts count too, so a double space between two words makes
        // three.
        if (rest.split(QLatin1Char(' ')).count() != 2) {
            return {Kind::WrongStartForm, rest};
        }
    }
    const QLatin1String failed("calibration failed: ");
    const QLatin1String warning("config warning: ");
    if (rest == QLatin1String("Connect battery now")) {
        return {Kind::ConnectBattery, QString()};
    }
    if (rest == QLatin1String("Battery connected")) {
        return {Kind::BatteryConnected, QString()};
    }
    if (rest.startsWith(failed)) {
        const QString reason = rest.mid(failed.size());
        // The reason is kept in both cases, so the detail is filled for DisconnectBattery as well.
        return {reason.startsWith(QLatin1String("Disconnect battery")) ? Kind::DisconnectBattery : Kind::Failed, reason};
    }
    if (rest.startsWith(QLatin1String("calibration done:"))) {
        return {Kind::Done, QString()};
    }
    if (rest.startsWith(warning)) {
        return {Kind::ConfigWarning, rest.mid(warning.size())};
    }
    return {Kind::Other, rest};
}

} // namespace PX4EscCalibrationText
