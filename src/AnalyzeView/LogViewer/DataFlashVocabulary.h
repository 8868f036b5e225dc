#pragma once

// What the log viewer's two DataFlash readings share: flight-mode names, the texts of ERR and EV
// records, the vehicle type named by a status text, the time of a decoded record and the event
// entry. Texts are translated in the context the caller names.

#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantList>

namespace DataFlashVocabulary {

// "ArduCopter", "ArduPlane", "ArduRover" or "ArduSub" when the text names one; empty otherwise.
QString vehicleTypeFromText(const QString &text);

// Seconds from "TimeUS", else "TimeMS", else "Time"; -1 when the record has none of them.
double recordTime(const QMap<QString, QVariant> &record);

// The name of a flight-mode number for ArduPlane and ArduCopter; "Mode N" otherwise.
QString flightModeName(const QString &vehicleType, int mode);

// The subsystem name of an ERR record, or "Subsystem N" (translated in the given context).
QString errorSubsystemName(int subsystem, const char *context);

// "Subsystem (N): code text (code)" with the code decoded into words where known.
QString errorText(int subsystem, int code, const char *context);

// The text of an EV record, or "Event N".
QString eventText(int id, const char *context);

// Appends {"time", "type", "description"}; nothing when the time is negative or the text empty.
void appendEvent(QVariantList &events, double time, const QString &type, const QString &description);

// True for the variant types that become samples: 32/64-bit integers, float, double.
bool isNumeric(const QVariant &value);

} // namespace DataFlashVocabulary
