#include "MissionItem.h"

#include "GeoJsonHelper.h"
#include "JsonParsing.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QTextStream>

#include <cmath>
#include <limits>

MOX_LOGGING_CATEGORY(MissionItemLog, "Plan.MissionItem")

namespace MissionItemDetail {

constexpr const char *typeKey = "type";
constexpr const char *frameKey = "frame";
constexpr const char *commandKey = "command";
constexpr const char *autoContinueKey = "autoContinue";
constexpr const char *doJumpIdKey = "doJumpId";
constexpr const char *paramsKey = "params";
constexpr const char *coordinateKey = "coordinate";

QString tr(const char *text)
{
    return QCoreApplication::translate("MissionItem", text);
}

QJsonValue numberOrNull(double value)
{
    return std::isnan(value) ? QJsonValue(QJsonValue::Null) : QJsonValue(value);
}

/// A JSON number that is a whole number within [min, max].
bool wholeNumberInRange(const QJsonValue &value, double min, double max)
{
    const double number = value.toDouble();
    return (number >= min) && (number <= max) && (std::floor(number) == number);
}

} // namespace MissionItemDetail

MissionItem::MissionItem(QObject *parent)
    : QObject(parent)
    , _autoContinueFact(0, QStringLiteral("AutoContinue"), FactMetaData::valueTypeUint32)
    , _commandFact(0, QString(), FactMetaData::valueTypeUint32)
    , _frameFact(0, QString(), FactMetaData::valueTypeUint32)
    , _param1Fact(0, QStringLiteral("Param1:"), FactMetaData::valueTypeDouble)
    , _param2Fact(0, QStringLiteral("Param2:"), FactMetaData::valueTypeDouble)
    , _param3Fact(0, QStringLiteral("Param3:"), FactMetaData::valueTypeDouble)
    , _param4Fact(0, QStringLiteral("Param4:"), FactMetaData::valueTypeDouble)
    , _param5Fact(0, QStringLiteral("Lat/X:"), FactMetaData::valueTypeDouble)
    , _param6Fact(0, QStringLiteral("Lon/Y:"), FactMetaData::valueTypeDouble)
    , _param7Fact(0, QStringLiteral("Alt/Z:"), FactMetaData::valueTypeDouble)
{
    _initFacts();
}

MissionItem::MissionItem(int sequenceNumber, int command, int frame, double param1, double param2, double param3, double param4,
                         double param5, double param6, double param7, bool autoContinue, bool isCurrentItem, QObject *parent)
    : MissionItem(parent)
{
    _sequenceNumber = sequenceNumber;
    _isCurrentItem = isCurrentItem;
    setCommand(command);
    setFrame(frame);
    setAutoContinue(autoContinue);
    setParam1(param1);
    setParam2(param2);
    setParam3(param3);
    setParam4(param4);
    setParam5(param5);
    setParam6(param6);
    setParam7(param7);
}

MissionItem::MissionItem(const MissionItem &other, QObject *parent)
    : MissionItem(parent)
{
    *this = other;
}

MissionItem::~MissionItem() = default;

void MissionItem::_initFacts()
{
    _commandFact.setRawValue(16);  // MAV_CMD_NAV_WAYPOINT
    _frameFact.setRawValue(3);     // MAV_FRAME_GLOBAL_RELATIVE_ALT
    _autoContinueFact.setRawValue(1);
    for (Fact *fact : {&_param1Fact, &_param2Fact, &_param3Fact, &_param4Fact, &_param5Fact, &_param6Fact, &_param7Fact}) {
        fact->setRawValue(0.0);
    }
    (void) connect(&_param1Fact, &Fact::rawValueChanged, this, &MissionItem::_param1Changed);
    (void) connect(&_param2Fact, &Fact::rawValueChanged, this, &MissionItem::_param2Changed);
    (void) connect(&_param3Fact, &Fact::rawValueChanged, this, &MissionItem::_param3Changed);
}

MissionItem &MissionItem::operator=(const MissionItem &other)
{
    if (this == &other) {
        return *this;
    }
    _doJumpId = other._doJumpId;
    setCommand(other.command());
    setFrame(other.frame());
    setSequenceNumber(other._sequenceNumber);
    setAutoContinue(other.autoContinue());
    setIsCurrentItem(other._isCurrentItem);
    _param1Fact.setRawValue(other._param1Fact.rawValue());
    _param2Fact.setRawValue(other._param2Fact.rawValue());
    _param3Fact.setRawValue(other._param3Fact.rawValue());
    _param4Fact.setRawValue(other._param4Fact.rawValue());
    _param5Fact.setRawValue(other._param5Fact.rawValue());
    _param6Fact.setRawValue(other._param6Fact.rawValue());
    _param7Fact.setRawValue(other._param7Fact.rawValue());
    return *this;
}

int MissionItem::command() const { return _commandFact.rawValue().toInt(); }
int MissionItem::frame() const { return _frameFact.rawValue().toInt(); }
bool MissionItem::autoContinue() const { return _autoContinueFact.rawValue().toBool(); }

double MissionItem::_paramValue(const Fact &fact)
{
    return fact.rawValue().toDouble();
}

void MissionItem::_setParam(Fact &fact, double value)
{
    // A NaN never equals anything, so a NaN on either side always reaches the fact, which
    // decides whether anything is announced.
    if (_paramValue(fact) != value) {
        fact.setRawValue(value);
    }
}

QGeoCoordinate MissionItem::coordinate() const
{
    const double latitude = param5();
    const double longitude = param6();
    if (std::isnan(latitude) || std::isnan(longitude)) {
        return QGeoCoordinate();
    }
    return QGeoCoordinate(latitude, longitude, param7());
}

double MissionItem::specifiedFlightSpeed() const
{
    if ((command() == 178) && (param2() > 0)) {  // MAV_CMD_DO_CHANGE_SPEED
        return param2();
    }
    return std::numeric_limits<double>::quiet_NaN();
}

double MissionItem::specifiedGimbalYaw() const
{
    // MAV_CMD_DO_MOUNT_CONTROL in MAV_MOUNT_MODE_MAVLINK_TARGETING
    if ((command() == 205) && (static_cast<int>(param7()) == 2)) {
        return param3();
    }
    return std::numeric_limits<double>::quiet_NaN();
}

double MissionItem::specifiedGimbalPitch() const
{
    if ((command() == 205) && (static_cast<int>(param7()) == 2)) {
        return param1();
    }
    return std::numeric_limits<double>::quiet_NaN();
}

void MissionItem::setSequenceNumber(int sequenceNumber)
{
    if (_sequenceNumber != sequenceNumber) {
        _sequenceNumber = sequenceNumber;
        emit sequenceNumberChanged(_sequenceNumber);
    }
}

void MissionItem::setIsCurrentItem(bool isCurrentItem)
{
    if (_isCurrentItem != isCurrentItem) {
        _isCurrentItem = isCurrentItem;
        emit isCurrentItemChanged(_isCurrentItem);
    }
}

void MissionItem::setCommand(int command)
{
    if (this->command() != command) {
        _commandFact.setRawValue(command);
    }
}

void MissionItem::setFrame(int frame)
{
    if (this->frame() != frame) {
        _frameFact.setRawValue(frame);
    }
}

void MissionItem::setAutoContinue(bool autoContinue)
{
    if (this->autoContinue() != autoContinue) {
        _autoContinueFact.setRawValue(autoContinue ? 1 : 0);
    }
}

void MissionItem::_param1Changed(const QVariant &value)
{
    Q_UNUSED(value);
    const double pitch = specifiedGimbalPitch();
    if (!std::isnan(pitch)) {
        emit specifiedGimbalPitchChanged(pitch);
    }
}

void MissionItem::_param2Changed(const QVariant &value)
{
    Q_UNUSED(value);
    const double speed = specifiedFlightSpeed();
    if (!std::isnan(speed)) {
        emit specifiedFlightSpeedChanged(speed);
    }
}

void MissionItem::_param3Changed(const QVariant &value)
{
    Q_UNUSED(value);
    const double yaw = specifiedGimbalYaw();
    if (!std::isnan(yaw)) {
        emit specifiedGimbalYawChanged(yaw);
    }
}

void MissionItem::save(QJsonObject &json) const
{
    using namespace MissionItemDetail;

    json[QLatin1String(typeKey)] = QString::fromLatin1(jsonTypeSimpleItemValue);
    json[QLatin1String(frameKey)] = frame();
    json[QLatin1String(commandKey)] = command();
    json[QLatin1String(autoContinueKey)] = autoContinue();
    json[QLatin1String(doJumpIdKey)] = _sequenceNumber;

    QJsonArray params;
    for (double value : {param1(), param2(), param3(), param4(), param5(), param6(), param7()}) {
        params.append(numberOrNull(value));
    }
    json[QLatin1String(paramsKey)] = params;
}

bool MissionItem::load(const QJsonObject &json, int sequenceNumber, QString &errorString)
{
    using namespace MissionItemDetail;

    QJsonObject convertedObject = json;

    // The first form: "type" "missionItem" with single "param1" to "param4" keys.
    if (!convertedObject.contains(QLatin1String(paramsKey))) {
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
        if (convertedObject.value(QLatin1String(typeKey)).toString() == QLatin1String("missionItem")) {
            convertedObject[QLatin1String(typeKey)] = QString::fromLatin1(jsonTypeSimpleItemValue);
        }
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
    if (!JsonParsing::validateKeys(convertedObject, keys, errorString)) {
        return false;
    }

    const QString type = convertedObject.value(QLatin1String(typeKey)).toString();
    if (type != QLatin1String(jsonTypeSimpleItemValue)) {
        errorString = tr("Type found: %1 must be: %2").arg(type, QString::fromLatin1(jsonTypeSimpleItemValue));
        return false;
    }

    const QJsonArray params = convertedObject.value(QLatin1String(paramsKey)).toArray();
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

    // MISSION_ITEM_INT carries the command in 16 bits and the frame in 8.
    const QJsonValue commandValue = convertedObject.value(QLatin1String(commandKey));
    if (!wholeNumberInRange(commandValue, 0, 65535)) {
        errorString = tr("Value %1 of key %2 out of range: must be a whole number from %3 to %4")
                          .arg(commandValue.toDouble()).arg(QString::fromLatin1(commandKey)).arg(0).arg(65535);
        return false;
    }
    const QJsonValue frameValue = convertedObject.value(QLatin1String(frameKey));
    if (!wholeNumberInRange(frameValue, 0, 255)) {
        errorString = tr("Value %1 of key %2 out of range: must be a whole number from %3 to %4")
                          .arg(frameValue.toDouble()).arg(QString::fromLatin1(frameKey)).arg(0).arg(255);
        return false;
    }

    setCommand(commandValue.toInt());
    setFrame(frameValue.toInt());
    _doJumpId = -1;
    if (convertedObject.contains(QLatin1String(doJumpIdKey))) {
        _doJumpId = convertedObject.value(QLatin1String(doJumpIdKey)).toInt();
    }
    setIsCurrentItem(false);
    setSequenceNumber(sequenceNumber);
    setAutoContinue(convertedObject.value(QLatin1String(autoContinueKey)).toBool());

    Fact *paramFacts[] = {&_param1Fact, &_param2Fact, &_param3Fact, &_param4Fact, &_param5Fact, &_param6Fact, &_param7Fact};
    for (int i = 0; i < 7; i++) {
        _setParam(*paramFacts[i], JsonParsing::doubleOrNaN(params[i]));
    }

    return true;
}

bool MissionItem::load(QTextStream &loadStream)
{
    QString line = loadStream.readLine();
    if (line.endsWith(QLatin1Char('\r'))) {
        line.chop(1);
    }
    const QStringList fields = line.split(QLatin1Char('\t'));
    if (fields.count() != 12) {
        return false;
    }

    // Every field must parse: a damaged line is refused, never read as zeros.
    int integers[4] = {};  // sequence number, current flag, frame, command
    for (int i = 0; i < 4; i++) {
        bool ok = false;
        integers[i] = fields[i].toInt(&ok, 10);
        if (!ok) {
            qCDebug(MissionItemLog) << "Text mission field" << i << "does not parse:" << fields[i];
            return false;
        }
    }
    double params[7] = {};
    for (int i = 0; i < 7; i++) {
        bool ok = false;
        params[i] = fields[4 + i].toDouble(&ok);
        if (!ok) {
            qCDebug(MissionItemLog) << "Text mission field" << 4 + i << "does not parse:" << fields[4 + i];
            return false;
        }
    }
    bool ok = false;
    const int autoContinueField = fields[11].toInt(&ok, 10);
    if (!ok || (integers[2] < 0) || (integers[2] > 255) || (integers[3] < 0) || (integers[3] > 65535)) {
        qCDebug(MissionItemLog) << "Text mission line refused:" << fields;
        return false;
    }

    setCommand(integers[3]);
    setSequenceNumber(integers[0]);
    setIsCurrentItem(integers[1] == 1);
    setFrame(integers[2]);
    setParam1(params[0]);
    setParam2(params[1]);
    setParam3(params[2]);
    setParam4(params[3]);
    setParam5(params[4]);
    setParam6(params[5]);
    setParam7(params[6]);
    setAutoContinue(autoContinueField == 1);
    return true;
}
