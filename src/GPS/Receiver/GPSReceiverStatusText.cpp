/*
 * Turns a snapshot of the session's flags, base mode and fix type into translated user text. The
 * functions keep no state and depend only on their arguments and the installed translation. Where
 * several flags are set at once, the order of the tests decides which one is worded.
 */
#include "GPSReceiverStatusText.h"

#include "GPSFixQuality.h"

#include <QtCore/QCoreApplication>

namespace {

// These match the numbers listed for baseMode in GPSReceiverStatusInputs. Survey-in (0) and unset
// (-1) need no constant, because both fall through to the last line of the connected branch.
constexpr int kBaseFixed = 1;
constexpr int kBaseReceiverAveraging = 2;

QString tr(const char *text, const char *note = nullptr)
{
    return QCoreApplication::translate("GPSReceiver", text, note);
}

} // namespace

namespace GPSReceiverStatusText {

QString statusText(const GPSReceiverStatusInputs &inputs)
{
    if (inputs.connected) {
        // Passive is tested first, so a base mode set alongside it has no effect on the text.
        if (inputs.passive) {
            return inputs.forwarding ? tr("Passive receiver connected; forwarding its RTCM") : tr("Passive receiver connected; position only");
        }
        if (inputs.baseMode == kBaseReceiverAveraging) {
            return tr("Receiver-managed averaging — no accuracy guarantee");
        }
        if (inputs.baseMode == kBaseFixed) {
            return tr("Fixed position");
        }
        return inputs.surveyActive ? tr("Survey-In active") : tr("Receiver connected");
    }
    if (inputs.liveSession) {
        return inputs.automatic ? tr("Identifying receiver...") : tr("Connecting to receiver...");
    }
    return inputs.reconnecting ? tr("Connecting automatically...") : QString();
}

QString summaryLabel(const GPSReceiverStatusInputs &inputs)
{
    // Asks for a live session, not a connected one, so a base reads "Base" while it is still
    // connecting; a passive receiver falls through to its fix.
    if (inputs.liveSession && !inputs.passive) {
        return inputs.surveyActive ? tr("Survey", "Base survey-in in progress") : tr("Base");
    }
    switch (GPSFixQualities::fromInt(inputs.fixType)) {
    case GPSFixQuality::NoFix:
        return tr("No fix");
    case GPSFixQuality::Fix2D:
        return tr("2D");
    case GPSFixQuality::Fix3D:
        return tr("3D");
    case GPSFixQuality::Differential:
        return tr("DGPS");
    case GPSFixQuality::RTKFloat:
        return tr("Float", "RTK float fix");
    case GPSFixQuality::RTKFixed:
        return tr("Fixed", "RTK fixed fix");
    case GPSFixQuality::Extrapolated:
        return tr("DR", "Dead reckoning (extrapolated) fix");
    case GPSFixQuality::Unknown:
        break;
    }
    return QString();
}

QString detectedReceiver(std::optional<GPSType> detectedFamily, bool passive)
{
    // Dereferencing an empty optional is undefined, so this test must stay ahead of the lookup.
    if (!detectedFamily) {
        return QString();
    }
    return passive ? GPSTypes::displayName(*detectedFamily) : GPSTypes::manufacturerName(*detectedFamily);
}

QString overflowWarning(OverflowSession session)
{
    switch (session) {
    case OverflowSession::Passive:
        return tr("The receiver produces more output than the connection carries, so data is being lost. Use a higher baud rate or reduce the receiver's output.");
    case OverflowSession::CompactBase:
        return tr("The receiver produces more output than the connection carries, so corrections are being lost. Use a higher baud rate.");
    // Only CompactBase drops the advice to turn on compact corrections, since it already sends
    // them.
    case OverflowSession::Base:
    case OverflowSession::None:
        break;
    }
    return tr("The receiver produces more output than the connection carries, so corrections are being lost. Use a higher baud rate or turn on Compact RTCM corrections (MSM4).");
}

} // namespace GPSReceiverStatusText
