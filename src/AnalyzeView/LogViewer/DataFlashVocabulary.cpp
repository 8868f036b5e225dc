/*
 * Turns the numbers and texts found in DataFlash records into names for display, and holds the
 * small rules on time, events and numeric values that the log reader shares. Mode, subsystem,
 * error and event names come from constant tables, and a number missing from its table gets a
 * generic text with the number in it, so lookups never fail. Vehicle detection comes before mode
 * naming: vehicleTypeFromText gives the exact spelling by which flightModeName picks its table. No
 * state is kept between calls apart from the mode tables, which are built on first use.
 */
#include "DataFlashVocabulary.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>

namespace DataFlashVocabulary {

namespace {

// Mode numbers differ between vehicles: 5 is FBWA here and Loiter in copterModes. The gaps at 9
// and 16 end in the fallback of flightModeName.
const QHash<int, QString> &planeModes()
{
    // A static local is built once, on the first call, and its initialisation is thread-safe. The
    // returned reference stays valid for later lookups.
    static const QHash<int, QString> modes = {
        {0, QStringLiteral("Manual")}, {1, QStringLiteral("CIRCLE")}, {2, QStringLiteral("STABILIZE")},
        {3, QStringLiteral("TRAINING")}, {4, QStringLiteral("ACRO")}, {5, QStringLiteral("FBWA")},
        {6, QStringLiteral("FBWB")}, {7, QStringLiteral("CRUISE")}, {8, QStringLiteral("AUTOTUNE")},
        {10, QStringLiteral("Auto")}, {11, QStringLiteral("RTL")}, {12, QStringLiteral("Loiter")},
        {13, QStringLiteral("TAKEOFF")}, {14, QStringLiteral("AVOID_ADSB")}, {15, QStringLiteral("Guided")},
        {17, QStringLiteral("QSTABILIZE")}, {18, QStringLiteral("QHOVER")}, {19, QStringLiteral("QLOITER")},
        {20, QStringLiteral("QLAND")}, {21, QStringLiteral("QRTL")}, {22, QStringLiteral("QAUTOTUNE")},
        {23, QStringLiteral("QACRO")}, {24, QStringLiteral("THERMAL")}, {25, QStringLiteral("Loiter to QLand")},
        {26, QStringLiteral("AUTOLAND")},
    };
    return modes;
}

// Numbers 8, 10 and 12 have no entry and are shown as "Mode 8" and so on. Like the plane names,
// these are not passed through translation.
const QHash<int, QString> &copterModes()
{
    static const QHash<int, QString> modes = {
        {0, QStringLiteral("Stabilize")}, {1, QStringLiteral("Acro")}, {2, QStringLiteral("AltHold")},
        {3, QStringLiteral("Auto")}, {4, QStringLiteral("Guided")}, {5, QStringLiteral("Loiter")},
        {6, QStringLiteral("RTL")}, {7, QStringLiteral("Circle")}, {9, QStringLiteral("Land")},
        {11, QStringLiteral("Drift")}, {13, QStringLiteral("Sport")}, {14, QStringLiteral("Flip")},
        {15, QStringLiteral("AutoTune")}, {16, QStringLiteral("PosHold")}, {17, QStringLiteral("Brake")},
        {18, QStringLiteral("Throw")}, {19, QStringLiteral("Avoid_ADSB")}, {20, QStringLiteral("Guided_NoGPS")},
        {21, QStringLiteral("Smart_RTL")}, {22, QStringLiteral("FlowHold")}, {23, QStringLiteral("Follow")},
        {24, QStringLiteral("ZigZag")}, {25, QStringLiteral("SystemID")}, {26, QStringLiteral("Heli_Autorotate")},
        {27, QStringLiteral("Auto RTL")}, {28, QStringLiteral("Turtle")},
    };
    return modes;
}

// The position in the array is the subsystem number, so a new entry goes at the end and none may
// be removed or moved. Number 0 has no name, and its null pointer must not reach translate.
// QT_TRANSLATE_NOOP leaves the plain literal in place; the translation happens at lookup.
const char *const kSubsystems[] = {
    nullptr,
    QT_TRANSLATE_NOOP("DataFlash", "Main"),
    QT_TRANSLATE_NOOP("DataFlash", "Radio"),
    QT_TRANSLATE_NOOP("DataFlash", "Compass"),
    QT_TRANSLATE_NOOP("DataFlash", "Optflow"),
    QT_TRANSLATE_NOOP("DataFlash", "Radio Failsafe"),
    QT_TRANSLATE_NOOP("DataFlash", "Battery Failsafe"),
    QT_TRANSLATE_NOOP("DataFlash", "GPS Failsafe"),
    QT_TRANSLATE_NOOP("DataFlash", "GCS Failsafe"),
    QT_TRANSLATE_NOOP("DataFlash", "Fence Failsafe"),
    QT_TRANSLATE_NOOP("DataFlash", "Flight mode"),
    QT_TRANSLATE_NOOP("DataFlash", "GPS"),
    QT_TRANSLATE_NOOP("DataFlash", "Crash Check"),
    QT_TRANSLATE_NOOP("DataFlash", "Flip"),
    QT_TRANSLATE_NOOP("DataFlash", "Autotune"),
    QT_TRANSLATE_NOOP("DataFlash", "Parachute"),
    QT_TRANSLATE_NOOP("DataFlash", "EKF Check"),
    QT_TRANSLATE_NOOP("DataFlash", "EKF Failsafe"),
    QT_TRANSLATE_NOOP("DataFlash", "Barometer"),
    QT_TRANSLATE_NOOP("DataFlash", "CPU Load Watchdog"),
    QT_TRANSLATE_NOOP("DataFlash", "ADSB Failsafe"),
    QT_TRANSLATE_NOOP("DataFlash", "Terrain Data"),
    QT_TRANSLATE_NOOP("DataFlash", "Navigation"),
    QT_TRANSLATE_NOOP("DataFlash", "Terrain Failsafe"),
    QT_TRANSLATE_NOOP("DataFlash", "EKF Primary"),
    QT_TRANSLATE_NOOP("DataFlash", "Thrust Loss Check"),
    QT_TRANSLATE_NOOP("DataFlash", "Sensor Failsafe"),
    QT_TRANSLATE_NOOP("DataFlash", "Leak Failsafe"),
    QT_TRANSLATE_NOOP("DataFlash", "Pilot Input"),
    QT_TRANSLATE_NOOP("DataFlash", "Vibration Failsafe"),
    QT_TRANSLATE_NOOP("DataFlash", "Internal Error"),
    QT_TRANSLATE_NOOP("DataFlash", "Deadreckon Failsafe"),
};
// Comes to 32 with the unused slot 0, so the valid numbers are 1 to 31. It follows the array when
// an entry is added.
constexpr int kSubsystemCount = int(sizeof(kSubsystems) / sizeof(kSubsystems[0]));

// These texts are shared by many rows of kErrorCodes, which store the pointer, so a change of
// wording here reaches all of them.
const char *const kFailsafeResolved = QT_TRANSLATE_NOOP("DataFlash", "Failsafe Resolved");
const char *const kFailsafeTriggered = QT_TRANSLATE_NOOP("DataFlash", "Failsafe Triggered");
const char *const kErrorsResolved = QT_TRANSLATE_NOOP("DataFlash", "Errors Resolved");

// One row per pair of subsystem and code, as the same code means different things in different
// subsystems: code 2 is "Late Frame" for 2 and "Flip abandoned" for 13.
struct CodeText
{
    // Same numbering as the positions in kSubsystems.
    int subsystem;
    int code;
    const char *text;
};

// Not each subsystem has rows: 4 and 14 have none, and their codes are shown by number. Code 0
// often means that a problem has cleared, but not everywhere: for 10 it is a failure, and for 24
// it names the first EKF. Pairs should be unique, because errorText stops at the first match.
const CodeText kErrorCodes[] = {
    {1, 1, QT_TRANSLATE_NOOP("DataFlash", "INS delay")},
    {2, 0, kErrorsResolved}, {2, 2, QT_TRANSLATE_NOOP("DataFlash", "Late Frame")},
    {3, 0, kErrorsResolved}, {3, 1, QT_TRANSLATE_NOOP("DataFlash", "Failed to initialise")},
    {3, 4, QT_TRANSLATE_NOOP("DataFlash", "Unhealthy")},
    {5, 0, kFailsafeResolved}, {5, 1, kFailsafeTriggered},
    {6, 0, kFailsafeResolved}, {6, 1, kFailsafeTriggered},
    {7, 0, kFailsafeResolved}, {7, 1, kFailsafeTriggered},
    {8, 0, kFailsafeResolved}, {8, 1, kFailsafeTriggered},
    {9, 0, kFailsafeResolved}, {9, 1, QT_TRANSLATE_NOOP("DataFlash", "Altitude fence breach")},
    {9, 2, QT_TRANSLATE_NOOP("DataFlash", "Circular fence breach")},
    {9, 3, QT_TRANSLATE_NOOP("DataFlash", "Altitude and circular fence breach")},
    {9, 4, QT_TRANSLATE_NOOP("DataFlash", "Polygon fence breach")},
    {10, 0, QT_TRANSLATE_NOOP("DataFlash", "Flight mode change failure")},
    {11, 0, QT_TRANSLATE_NOOP("DataFlash", "Glitch cleared")}, {11, 2, QT_TRANSLATE_NOOP("DataFlash", "GPS glitch occurred")},
    {12, 1, QT_TRANSLATE_NOOP("DataFlash", "Crash into ground detected")},
    {12, 2, QT_TRANSLATE_NOOP("DataFlash", "Loss of control detected")},
    {13, 2, QT_TRANSLATE_NOOP("DataFlash", "Flip abandoned")},
    {15, 2, QT_TRANSLATE_NOOP("DataFlash", "Parachute not deployed (too low)")},
    {15, 3, QT_TRANSLATE_NOOP("DataFlash", "Parachute not deployed (landed)")},
    {16, 0, QT_TRANSLATE_NOOP("DataFlash", "Variance cleared")}, {16, 2, QT_TRANSLATE_NOOP("DataFlash", "Bad variance")},
    {17, 0, kFailsafeResolved}, {17, 1, kFailsafeTriggered},
    {18, 0, kErrorsResolved}, {18, 2, QT_TRANSLATE_NOOP("DataFlash", "Baro glitch")},
    {18, 3, QT_TRANSLATE_NOOP("DataFlash", "Bad depth")}, {18, 4, QT_TRANSLATE_NOOP("DataFlash", "Unhealthy")},
    {19, 0, kFailsafeResolved}, {19, 1, kFailsafeTriggered},
    {20, 0, kFailsafeResolved}, {20, 1, QT_TRANSLATE_NOOP("DataFlash", "No action report only")},
    {20, 2, QT_TRANSLATE_NOOP("DataFlash", "Avoid by climb/descend")},
    {20, 3, QT_TRANSLATE_NOOP("DataFlash", "Avoid by horizontal move")},
    {20, 4, QT_TRANSLATE_NOOP("DataFlash", "Avoid perpendicular move")},
    {20, 5, QT_TRANSLATE_NOOP("DataFlash", "RTL invoked")},
    {21, 2, QT_TRANSLATE_NOOP("DataFlash", "Missing terrain data")},
    {22, 2, QT_TRANSLATE_NOOP("DataFlash", "Failed to set destination")},
    {22, 3, QT_TRANSLATE_NOOP("DataFlash", "RTL restarted")},
    {22, 4, QT_TRANSLATE_NOOP("DataFlash", "Circle initialisation failed")},
    {22, 5, QT_TRANSLATE_NOOP("DataFlash", "Destination outside fence")},
    {22, 6, QT_TRANSLATE_NOOP("DataFlash", "RTL missing rangefinder")},
    {23, 0, kFailsafeResolved}, {23, 1, kFailsafeTriggered},
    {24, 0, QT_TRANSLATE_NOOP("DataFlash", "1st EKF became primary")},
    {24, 1, QT_TRANSLATE_NOOP("DataFlash", "2nd EKF became primary")},
    {25, 0, QT_TRANSLATE_NOOP("DataFlash", "Thrust restored")}, {25, 1, QT_TRANSLATE_NOOP("DataFlash", "Thrust loss detected")},
    {26, 0, kFailsafeResolved}, {26, 1, kFailsafeTriggered},
    {27, 0, kFailsafeResolved}, {27, 1, kFailsafeTriggered},
    {28, 0, kFailsafeResolved}, {28, 1, kFailsafeTriggered},
    {29, 0, QT_TRANSLATE_NOOP("DataFlash", "Excessive vibration compensation de-activated")},
    {29, 1, QT_TRANSLATE_NOOP("DataFlash", "Excessive vibration compensation activated")},
    {30, 1, QT_TRANSLATE_NOOP("DataFlash", "Internal errors detected")},
    {31, 0, kFailsafeResolved}, {31, 1, kFailsafeTriggered},
};

// The id is stored with the text, since event ids have wide gaps (from 90 to 163, for example)
// that would leave an array indexed by id mostly empty.
struct EventName
{
    int id;
    const char *text;
};

// Searched from the start for each event, so the order has no effect on the result as long as each
// id occurs once.
const EventName kEvents[] = {
    {10, QT_TRANSLATE_NOOP("DataFlash", "Armed")}, {11, QT_TRANSLATE_NOOP("DataFlash", "Disarmed")},
    {15, QT_TRANSLATE_NOOP("DataFlash", "Auto Armed")}, {17, QT_TRANSLATE_NOOP("DataFlash", "Land Complete Maybe")},
    {18, QT_TRANSLATE_NOOP("DataFlash", "Land Complete")}, {19, QT_TRANSLATE_NOOP("DataFlash", "Lost GPS")},
    {21, QT_TRANSLATE_NOOP("DataFlash", "Flip Start")}, {22, QT_TRANSLATE_NOOP("DataFlash", "Flip End")},
    {25, QT_TRANSLATE_NOOP("DataFlash", "Set Home")}, {26, QT_TRANSLATE_NOOP("DataFlash", "Simple Mode Enabled")},
    {27, QT_TRANSLATE_NOOP("DataFlash", "Simple Mode Disabled")}, {28, QT_TRANSLATE_NOOP("DataFlash", "Not Landed")},
    {29, QT_TRANSLATE_NOOP("DataFlash", "Super Simple Mode Enabled")},
    {30, QT_TRANSLATE_NOOP("DataFlash", "AutoTune Initialised")}, {31, QT_TRANSLATE_NOOP("DataFlash", "AutoTune Off")},
    {32, QT_TRANSLATE_NOOP("DataFlash", "AutoTune Restart")}, {33, QT_TRANSLATE_NOOP("DataFlash", "AutoTune Success")},
    {34, QT_TRANSLATE_NOOP("DataFlash", "AutoTune Failed")}, {35, QT_TRANSLATE_NOOP("DataFlash", "AutoTune Reached Limit")},
    {36, QT_TRANSLATE_NOOP("DataFlash", "AutoTune Pilot Testing")},
    {37, QT_TRANSLATE_NOOP("DataFlash", "AutoTune Saved Gains")}, {38, QT_TRANSLATE_NOOP("DataFlash", "Save Trim")},
    {39, QT_TRANSLATE_NOOP("DataFlash", "Save Waypoint Add")}, {41, QT_TRANSLATE_NOOP("DataFlash", "Fence Enabled")},
    {42, QT_TRANSLATE_NOOP("DataFlash", "Fence Disabled")}, {43, QT_TRANSLATE_NOOP("DataFlash", "Acro Trainer Off")},
    {44, QT_TRANSLATE_NOOP("DataFlash", "Acro Trainer Leveling")},
    {45, QT_TRANSLATE_NOOP("DataFlash", "Acro Trainer Limited")}, {46, QT_TRANSLATE_NOOP("DataFlash", "Gripper Grab")},
    {47, QT_TRANSLATE_NOOP("DataFlash", "Gripper Release")}, {49, QT_TRANSLATE_NOOP("DataFlash", "Parachute Disabled")},
    {50, QT_TRANSLATE_NOOP("DataFlash", "Parachute Enabled")}, {51, QT_TRANSLATE_NOOP("DataFlash", "Parachute Released")},
    {52, QT_TRANSLATE_NOOP("DataFlash", "Landing Gear Deployed")},
    {53, QT_TRANSLATE_NOOP("DataFlash", "Landing Gear Retracted")},
    {54, QT_TRANSLATE_NOOP("DataFlash", "Motors Emergency Stopped")},
    {55, QT_TRANSLATE_NOOP("DataFlash", "Motors Emergency Stop Cleared")},
    {56, QT_TRANSLATE_NOOP("DataFlash", "Motors Interlock Disabled")},
    {57, QT_TRANSLATE_NOOP("DataFlash", "Motors Interlock Enabled")},
    {58, QT_TRANSLATE_NOOP("DataFlash", "Rotor Runup Complete")},
    {59, QT_TRANSLATE_NOOP("DataFlash", "Rotor Speed Below Critical")},
    {60, QT_TRANSLATE_NOOP("DataFlash", "EKF Altitude Reset")}, {61, QT_TRANSLATE_NOOP("DataFlash", "Land Cancelled By Pilot")},
    {62, QT_TRANSLATE_NOOP("DataFlash", "EKF Yaw Reset")}, {63, QT_TRANSLATE_NOOP("DataFlash", "ADSB Avoidance Enabled")},
    {64, QT_TRANSLATE_NOOP("DataFlash", "ADSB Avoidance Disabled")},
    {65, QT_TRANSLATE_NOOP("DataFlash", "Proximity Avoidance Enabled")},
    {66, QT_TRANSLATE_NOOP("DataFlash", "Proximity Avoidance Disabled")},
    {67, QT_TRANSLATE_NOOP("DataFlash", "GPS Primary Changed")}, {71, QT_TRANSLATE_NOOP("DataFlash", "ZigZag Store A")},
    {72, QT_TRANSLATE_NOOP("DataFlash", "ZigZag Store B")}, {73, QT_TRANSLATE_NOOP("DataFlash", "Land Repo Active")},
    {74, QT_TRANSLATE_NOOP("DataFlash", "Standby Enabled")}, {75, QT_TRANSLATE_NOOP("DataFlash", "Standby Disabled")},
    {76, QT_TRANSLATE_NOOP("DataFlash", "Fence Alt Max Enabled")},
    {77, QT_TRANSLATE_NOOP("DataFlash", "Fence Alt Max Disabled")},
    {78, QT_TRANSLATE_NOOP("DataFlash", "Fence Circle Enabled")},
    {79, QT_TRANSLATE_NOOP("DataFlash", "Fence Circle Disabled")},
    {80, QT_TRANSLATE_NOOP("DataFlash", "Fence Alt Min Enabled")},
    {81, QT_TRANSLATE_NOOP("DataFlash", "Fence Alt Min Disabled")},
    {82, QT_TRANSLATE_NOOP("DataFlash", "Fence Polygon Enabled")},
    {83, QT_TRANSLATE_NOOP("DataFlash", "Fence Polygon Disabled")},
    {85, QT_TRANSLATE_NOOP("DataFlash", "EK3 Source Set: Primary")},
    {86, QT_TRANSLATE_NOOP("DataFlash", "EK3 Source Set: Secondary")},
    {87, QT_TRANSLATE_NOOP("DataFlash", "EK3 Source Set: Tertiary")},
    {90, QT_TRANSLATE_NOOP("DataFlash", "Airspeed Primary Changed")}, {163, QT_TRANSLATE_NOOP("DataFlash", "Surfaced")},
    {164, QT_TRANSLATE_NOOP("DataFlash", "Not Surfaced")}, {165, QT_TRANSLATE_NOOP("DataFlash", "Bottomed")},
    {166, QT_TRANSLATE_NOOP("DataFlash", "Not Bottomed")},
};

} // namespace

// Looks for the firmware name anywhere in the text, so "ArduCopter V4.3.7" gives "ArduCopter". An
// empty result means that the text names none of these vehicles, and the log reader then tries the
// next message.
QString vehicleTypeFromText(const QString &text)
{
    // Lowering the text once makes the search independent of case; the names searched for must
    // therefore be in lower case.
    const QString lowered = text.toLower();
    // The returned spellings are keys: flightModeName compares them exactly, case included, to
    // choose its table. If a text held several names, the earliest test would win.
    if (lowered.contains(QLatin1String("arducopter"))) return QStringLiteral("ArduCopter");
    if (lowered.contains(QLatin1String("arduplane"))) return QStringLiteral("ArduPlane");
    if (lowered.contains(QLatin1String("ardurover"))) return QStringLiteral("ArduRover");
    if (lowered.contains(QLatin1String("ardusub"))) return QStringLiteral("ArduSub");
    return QString();
}

// Gives the record's time in seconds, whichever time column it has: TimeUS 1500000 and TimeMS 1500
// both give 1.5. The log reader repeats the order and divisors of these columns in its planFor, so
// a change here is needed there too.
double recordTime(const QMap<QString, QVariant> &record)
{
    // TimeUS is tried first, so it decides when a record also has one of the other columns.
    auto it = record.constFind(QStringLiteral("TimeUS"));
    if (it != record.cend()) return it->toDouble() / 1000000.0;
    it = record.constFind(QStringLiteral("TimeMS"));
    if (it != record.cend()) return it->toDouble() / 1000.0;
    // A plain Time column is taken as milliseconds.
    it = record.constFind(QStringLiteral("Time"));
    if (it != record.cend()) return it->toDouble() / 1000.0;
    // A negative value stands for no time. Callers test for t < 0, so 0 remains a valid time at
    // the very start.
    return -1;
}

// Maps a mode number to its name for the given vehicle. Mode 4 is "Guided" for "ArduCopter" and
// "ACRO" for "ArduPlane".
QString flightModeName(const QString &vehicleType, int mode)
{
    // Stays null for types without a table, which includes an empty type and the "ArduRover" and
    // "ArduSub" that vehicleTypeFromText can return.
    const QHash<int, QString> *table = nullptr;
    if (vehicleType == QLatin1String("ArduPlane")) {
        table = &planeModes();
    } else if (vehicleType == QLatin1String("ArduCopter")) {
        table = &copterModes();
    }
    if (table) {
        // Looked up with constFind, so an unknown number adds nothing to the shared table.
        const auto it = table->constFind(mode);
        if (it != table->cend()) {
            return it.value();
        }
    }
    // Reached both without a table and for a number the table lacks, so a mode is never shown with
    // an empty name.
    return QStringLiteral("Mode %1").arg(mode);
}

// The context is the translation context of the caller, under which the text is looked up;
// translate returns the source text when it finds no translation.
QString errorSubsystemName(int subsystem, const char *context)
{
    // Starts at 1 to keep the null entry at index 0 out, and the upper bound guards against
    // numbers that a log may hold but the table doesn't. Subsystem 40 gives "Subsystem 40", as do
    // negative numbers in the same form.
    if (subsystem >= 1 && subsystem < kSubsystemCount) {
        return QCoreApplication::translate(context, kSubsystems[subsystem]);
    }
    return QCoreApplication::translate(context, "Subsystem %1").arg(subsystem);
}

// Joins both names with their numbers, so that the raw values stay visible next to the text.
// Subsystem 5 with code 1 gives "Radio Failsafe (5): Failsafe Triggered (1)"; subsystem 4 with
// code 7, which has no row, gives "Optflow (4): Code 7 (7)".
QString errorText(int subsystem, int code, const char *context)
{
    QString codeText;
    for (const CodeText &entry : kErrorCodes) {
        // Both numbers have to match; the code alone is ambiguous.
        if (entry.subsystem == subsystem && entry.code == code) {
            codeText = QCoreApplication::translate(context, entry.text);
            break;
        }
    }
    // An empty text serves as the sign that no row matched.
    if (codeText.isEmpty()) {
        codeText = QCoreApplication::translate(context, "Code %1").arg(code);
    }
    // The arg overload with several strings replaces all markers in one pass, so a percent sign
    // inside a name is not taken for a marker, as could happen with chained calls.
    return QStringLiteral("%1 (%2): %3 (%4)")
        .arg(errorSubsystemName(subsystem, context), QString::number(subsystem), codeText, QString::number(code));
}

// Gives the name of an event id, for example "Armed" for 10. An id without a row, such as 12,
// becomes "Event 12", so the description is not empty and appendEvent keeps the event.
QString eventText(int id, const char *context)
{
    for (const EventName &entry : kEvents) {
        if (entry.id == id) {
            return QCoreApplication::translate(context, entry.text);
        }
    }
    return QCoreApplication::translate(context, "Event %1").arg(id);
}

// The one place that sets the shape of an event entry: time in seconds, a type key such as "mode"
// or "error", and the text to show.
void appendEvent(QVariantList &events, double time, const QString &type, const QString &description)
{
    // Events without a time can't be placed on a time axis and are dropped without notice, so
    // callers may pass the -1 of recordTime unchecked. A time of 0 is kept.
    if (time < 0 || description.isEmpty()) {
        return;
    }
    events.append(QVariantMap{{QStringLiteral("time"), time},
                              {QStringLiteral("type"), type},
                              {QStringLiteral("description"), description}});
}

// Decides whether a decoded column can become a series. The log reader asks this for each column
// of a record that it reads by name.
bool isNumeric(const QVariant &value)
{
    // Tests the stored type rather than whether a conversion would work, because a string such as
    // "12" converts to a number too and text columns would then be plotted.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    // Strings, booleans and invalid values end here, and so do the narrower char and short types:
    // a number has to be stored as one of the types above to count.
    default:
        return false;
    }
}

} // namespace DataFlashVocabulary
