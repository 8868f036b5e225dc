/*
 * Turns one mission item, given as a JSON object or as a tab-separated text line, into a
 * MissionItemData. parseJson rewrites the older JSON layouts step by step into the newest one, a
 * "params" array of seven values, so that one set of checks covers them all. parseTextLine applies
 * its own rules to the fields of a line. Both collect and check in local variables and write to
 * the caller's data only at the end, so a false return leaves that data as it was. Only parseJson
 * gives a reason for a failure.
 */
#include "MissionItemParser.h"

#include "GeoJsonHelper.h"
#include "JsonParsing.h"
#include "MOXNumberText.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QStringList>

#include <cmath>
#include <limits>

namespace MissionItemParserDetail {

constexpr const char *coordinateKey = "coordinate";

// MISSION_ITEM_INT carries the command in 16 bits and the frame in 8.
constexpr int maxCommand = 65535;
constexpr int maxFrame = 255;

// These are free functions without a class of their own to translate in, so their texts are looked
// up under the "MissionItem" context; renaming it would lose the existing translations.
QString tr(const char *text)
{
    return QCoreApplication::translate("MissionItem", text);
}

double numberOrNaN(const QJsonValue &value)
{
    return value.isNull() ? std::numeric_limits<double>::quiet_NaN() : value.toDouble();
}

// NaN fails both comparisons and infinities fail one of them, so neither reaches the floor test.
// With limits 0 and 255, 3 passes while 3.5, -1 and 256 do not.
bool wholeNumberInRange(double number, double min, double max)
{
    return (number >= min) && (number <= max) && (std::floor(number) == number);
}

QString outOfRange(const char *key, double value, int max)
{
    // The shortest exact form shows the offending digits, so 16.5 is reported as such and not
    // rounded to a number that would look valid.
    return tr("Value %1 of key %2 out of range: must be a whole number from %3 to %4")
        .arg(MOXNumberText::significant(value, QLocale::FloatingPointShortest))
        .arg(QString::fromLatin1(key))
        .arg(0)
        .arg(max);
}

} // namespace MissionItemParserDetail

namespace MissionItemParser {

// JSON has no NaN, so an unset parameter has to be written as null to survive a save and a load.
QJsonValue numberOrNull(double value)
{
    return std::isnan(value) ? QJsonValue(QJsonValue::Null) : QJsonValue(value);
}

bool parseJson(const QJsonObject &json, int sequenceNumber, MissionItemData &data, QString &errorString)
{
    using namespace MissionItemParserDetail;

    // The conversions below add, replace and remove keys, so they work on a copy of the caller's
    // object.
    QJsonObject convertedObject = json;

    // The first form: "type" "missionItem" with single "param1" to "param4" keys.
    if (!convertedObject.contains(QLatin1String(paramsKey))) {
        // The four values must be numbers in this form; null is accepted only inside a "params"
        // array.
        const QList<JsonParsing::KeyValidateInfo> firstFormKeys{
            {typeKey, QJsonValue::String, true},
            {"param1", QJsonValue::Double, true},
            {"param2", QJsonValue::Double, true},
            {"param3", QJsonValue::Double, true},
            {"param4", QJsonValue::Double, true},
        };
        if (!JsonParsing::validateKeys(convertedObject, firstFormKeys, errorString)) {
            return false;
        }
        // Only the old type name is translated. Any other type is left as it is and fails the type
        // check further down.
        if (convertedObject.value(QLatin1String(typeKey)).toString() == QLatin1String("missionItem")) {
            convertedObject[QLatin1String(typeKey)] = QString::fromLatin1(typeSimpleItemValue);
        }
        // The key order in the loop decides the positions: "param1" becomes params[0] and "param4"
        // becomes params[3].
        QJsonArray params;
        for (const char *key : {"param1", "param2", "param3", "param4"}) {
            params.append(convertedObject.value(QLatin1String(key)));
            convertedObject.remove(QLatin1String(key));
        }
        convertedObject[QLatin1String(paramsKey)] = params;
    }

    // The second form: the position in a separate "coordinate" array.
    if (convertedObject.contains(QLatin1String(coordinateKey))) {
        const QList<JsonParsing::KeyValidateInfo> coordinateKeys{{coordinateKey, QJsonValue::Array, true}};
        if (!JsonParsing::validateKeys(convertedObject, coordinateKeys, errorString)) {
            return false;
        }
        QGeoCoordinate coordinate;
        if (!GeoJsonHelper::loadGeoJsonCoordinate(convertedObject.value(QLatin1String(coordinateKey)), true, coordinate, errorString)) {
            return false;
        }
        // Latitude, longitude and altitude become values five to seven. Four parameters plus these
        // three make the seven checked below; an item that has seven already and a "coordinate"
        // too ends up with ten and is refused.
        QJsonArray params = convertedObject.value(QLatin1String(paramsKey)).toArray();
        params.append(numberOrNull(coordinate.latitude()));
        params.append(numberOrNull(coordinate.longitude()));
        params.append(numberOrNull(coordinate.altitude()));
        convertedObject[QLatin1String(paramsKey)] = params;
        convertedObject.remove(QLatin1String(coordinateKey));
    }

    const QList<JsonParsing::KeyValidateInfo> keys{
        {typeKey, QJsonValue::String, true},
        {frameKey, QJsonValue::Double, true},
        {commandKey, QJsonValue::Double, true},
        {paramsKey, QJsonValue::Array, true},
        {autoContinueKey, QJsonValue::Bool, true},
        {doJumpIdKey, QJsonValue::Double, false},
    };
    // Runs after both conversions, so the keys they produced pass the same check as those read
    // from the file.
    if (!JsonParsing::validateKeys(convertedObject, keys, errorString)) {
        return false;
    }

    const QString type = convertedObject.value(QLatin1String(typeKey)).toString();
    if (type != QLatin1String(typeSimpleItemValue)) {
        errorString = tr("Type found: %1 must be: %2").arg(type, QString::fromLatin1(typeSimpleItemValue));
        return false;
    }

    const QJsonArray params = convertedObject.value(QLatin1String(paramsKey)).toArray();
    // The loops below index seven values here and in data.params, so they rely on this count.
    if (params.count() != 7) {
        errorString = tr("%1 key must contains 7 values").arg(QString::fromLatin1(paramsKey));
        return false;
    }

    // Every parameter, the position too, must be a number or null: a malformed value never
    // turns into a silent 0 (a waypoint at latitude 0 could be uploaded and flown).
    for (int i = 0; i < 7; i++) {
        const QJsonValue value = params[i];
        if (!value.isDouble() && !value.isNull()) {
            errorString = tr("Param %1 incorrect type %2, must be double or null").arg(i + 1).arg(static_cast<int>(value.type()));
            return false;
        }
    }

    // Read as a double, not with toInt(), which would turn 16.5 into its default of 0 before the
    // range check could see it.
    const double command = convertedObject.value(QLatin1String(commandKey)).toDouble();
    if (!wholeNumberInRange(command, 0, maxCommand)) {
        errorString = outOfRange(commandKey, command, maxCommand);
        return false;
    }
    const double frame = convertedObject.value(QLatin1String(frameKey)).toDouble();
    if (!wholeNumberInRange(frame, 0, maxFrame)) {
        errorString = outOfRange(frameKey, frame, maxFrame);
        return false;
    }

    data.command = static_cast<int>(command);
    data.frame = static_cast<int>(frame);
    data.doJumpId = -1;
    if (convertedObject.contains(QLatin1String(doJumpIdKey))) {
        data.doJumpId = convertedObject.value(QLatin1String(doJumpIdKey)).toInt();
    }
    // A plan file's item carries no current flag here, and its number comes from the caller, not
    // from the JSON.
    data.isCurrentItem = false;
    data.sequenceNumber = sequenceNumber;
    data.autoContinue = convertedObject.value(QLatin1String(autoContinueKey)).toBool();
    for (int i = 0; i < 7; i++) {
        data.params[i] = numberOrNaN(params[i]);
    }
    return true;
}

// On success everything but doJumpId is set; that field keeps the caller's value, as the text form
// has no such column.
bool parseTextLine(const QString &line, MissionItemData &data)
{
    using namespace MissionItemParserDetail;

    QString text = line;
    if (text.endsWith(QLatin1Char('\r'))) {
        text.chop(1);
    }
    // Empty fields are kept by the split, so two tabs in a row still count as a column, which then
    // fails to parse as a number. The 12 columns are four integers, seven parameters and the
    // auto-continue flag.
    const QStringList fields = text.split(QLatin1Char('\t'));
    if (fields.count() != 12) {
        return false;
    }

    // Every field must parse: a damaged line is refused, never read as zeros.
    int integers[4] = {}; // sequence number, current flag, frame, command
    for (int i = 0; i < 4; i++) {
        bool ok = false;
        integers[i] = fields[i].toInt(&ok, 10);
        if (!ok) {
            return false;
        }
    }
    // The number reader takes "nan" and "inf": no parameter is infinite, and the position and
    // altitude (the last three) must be numbers; the first four may be "nan" (unused or
    // unchanged, as the text form writes them).
    double params[7] = {};
    for (int i = 0; i < 7; i++) {
        bool ok = false;
        // Parameters sit in columns 4 to 10, so i = 4, the latitude, is read from column 8.
        params[i] = fields[4 + i].toDouble(&ok);
        if (!ok || std::isinf(params[i]) || ((i >= 4) && std::isnan(params[i]))) {
            return false;
        }
    }
    bool ok = false;
    const int autoContinue = fields[11].toInt(&ok, 10);
    if (!ok || (integers[2] < 0) || (integers[2] > maxFrame) || (integers[3] < 0) || (integers[3] > maxCommand)) {
        return false;
    }

    data.sequenceNumber = integers[0];
    // Only 1 marks the current item; any other integer parses but reads as false. Auto-continue
    // below follows the same rule.
    data.isCurrentItem = integers[1] == 1;
    data.frame = integers[2];
    data.command = integers[3];
    for (int i = 0; i < 7; i++) {
        data.params[i] = params[i];
    }
    data.autoContinue = autoContinue == 1;
    return true;
}

} // namespace MissionItemParser
