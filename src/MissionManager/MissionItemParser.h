#pragma once

// Reads the plan-file and text forms of a MAVLink mission item into plain values, checking
// everything before anything is used: a value that is missing, of the wrong type or out of
// range is an error, never a silent 0. MissionItem applies the result.

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

struct MissionItemData
{
    int sequenceNumber = 0;
    int doJumpId = -1;
    bool isCurrentItem = false;
    int command = 16;
    int frame = 3;
    bool autoContinue = true;
    double params[7] = {0, 0, 0, 0, 0, 0, 0};
};

namespace MissionItemParser {

constexpr const char *typeSimpleItemValue = "SimpleItem";

// Keys of an item in a plan file.
constexpr const char *typeKey = "type";
constexpr const char *frameKey = "frame";
constexpr const char *commandKey = "command";
constexpr const char *autoContinueKey = "autoContinue";
constexpr const char *doJumpIdKey = "doJumpId";
constexpr const char *paramsKey = "params";

/// A parameter as a plan file stores it: a number, or null for not a number.
QJsonValue numberOrNull(double value);

/// Any of the three plan-file forms of one item. sequenceNumber is the item's place in the plan.
bool parseJson(const QJsonObject &json, int sequenceNumber, MissionItemData &data, QString &errorString);
/// One tab-separated line of a legacy text mission: 12 fields that must all parse.
bool parseTextLine(const QString &line, MissionItemData &data);

} // namespace MissionItemParser
