#include "MissionItem.h"

#include "MissionItemParser.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QTextStream>

#include <cmath>
#include <limits>

MOX_LOGGING_CATEGORY(MissionItemLog, "Plan.MissionItem")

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
    using namespace MissionItemParser;

    json[QLatin1String(typeKey)] = QString::fromLatin1(typeSimpleItemValue);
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
    MissionItemData data;
    if (!MissionItemParser::parseJson(json, sequenceNumber, data, errorString)) {
        return false;
    }
    applyLoadedData(data);
    return true;
}

void MissionItem::applyLoadedData(const MissionItemData &data)
{
    setCommand(data.command);
    setFrame(data.frame);
    _doJumpId = data.doJumpId;
    setIsCurrentItem(false);
    setSequenceNumber(data.sequenceNumber);
    setAutoContinue(data.autoContinue);
    Fact *paramFacts[] = {&_param1Fact, &_param2Fact, &_param3Fact, &_param4Fact, &_param5Fact, &_param6Fact, &_param7Fact};
    for (int i = 0; i < 7; i++) {
        _setParam(*paramFacts[i], data.params[i]);
    }
}

bool MissionItem::load(QTextStream &loadStream)
{
    const QString line = loadStream.readLine();
    MissionItemData data;
    if (!MissionItemParser::parseTextLine(line, data)) {
        qCDebug(MissionItemLog) << "Text mission line refused:" << line;
        return false;
    }
    setCommand(data.command);
    setSequenceNumber(data.sequenceNumber);
    setIsCurrentItem(data.isCurrentItem);
    setFrame(data.frame);
    setParam1(data.params[0]);
    setParam2(data.params[1]);
    setParam3(data.params[2]);
    setParam4(data.params[3]);
    setParam5(data.params[4]);
    setParam6(data.params[5]);
    setParam7(data.params[6]);
    setAutoContinue(data.autoContinue);
    return true;
}
