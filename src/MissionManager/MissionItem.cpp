/*
 * Keeps the values of one mission item in plain members until a fact is asked for, and in the
 * facts from then on. Getters and setters choose the place by whether _facts is set, so the plain
 * copies are out of date once it is. A plain change is announced by the setter itself; a change
 * held by a fact is announced by the connections set up in _madeFacts, whoever made it. Both
 * loaders parse into a separate MissionItemData first and then apply it through the same setters,
 * command before parameters, because what a parameter announces depends on the command.
 */
#include "MissionItem.h"

#include "MissionItemParser.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QTextStream>

#include <cmath>
#include <limits>

MOX_LOGGING_CATEGORY(MissionItemLog, "Plan.MissionItem")

namespace {

// Treats two NaNs as equal, which == does not, so that setting an unspecified parameter to NaN
// again announces nothing.
bool sameNumber(double a, double b)
{
    return (a == b) || (std::isnan(a) && std::isnan(b));
}

} // namespace

// Position i in params belongs to parameter i + 1, in step with _params and the Param1Value to
// Param7Value run of the enum.
struct MissionItem::Facts
{
    Fact autoContinue{0, QStringLiteral("AutoContinue"), FactMetaData::valueTypeUint32};
    Fact command{0, QString(), FactMetaData::valueTypeUint32};
    Fact frame{0, QString(), FactMetaData::valueTypeUint32};
    Fact params[7] = {
        {0, QStringLiteral("Param1:"), FactMetaData::valueTypeDouble}, {0, QStringLiteral("Param2:"), FactMetaData::valueTypeDouble},
        {0, QStringLiteral("Param3:"), FactMetaData::valueTypeDouble}, {0, QStringLiteral("Param4:"), FactMetaData::valueTypeDouble},
        {0, QStringLiteral("Lat/X:"), FactMetaData::valueTypeDouble},  {0, QStringLiteral("Lon/Y:"), FactMetaData::valueTypeDouble},
        {0, QStringLiteral("Alt/Z:"), FactMetaData::valueTypeDouble},
    };
};

MissionItem::MissionItem(QObject *parent)
    : QObject(parent)
{
}

// Goes through the setters while no facts exist and no watcher is set. A negative command or frame
// is ignored there, which leaves the defaults 16 and 3 in place.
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

// Reads the other item through its getters, so it does not matter where that one keeps its values.
// The new item starts without facts even if the other has them.
MissionItem::MissionItem(const MissionItem &other, QObject *parent)
    : MissionItem(parent)
{
    *this = other;
}

// Defaulted here and not in the header because unique_ptr can only delete Facts where the struct
// is complete.
MissionItem::~MissionItem() = default;

// Asking for any one fact makes all ten. They are never dropped again before the item itself goes,
// so the address of a fact stays good for the life of the item.
MissionItem::Facts &MissionItem::_madeFacts()
{
    if (_facts) {
        return *_facts;
    }
    _facts = std::make_unique<Facts>();
    Facts &facts = *_facts;
    // The values are handed over before the signals are connected; the other way round, filling
    // the facts would be announced as changes to the item.
    facts.command.setRawValue(_command);
    facts.frame.setRawValue(_frame);
    facts.autoContinue.setRawValue(_autoContinue ? 1 : 0);
    for (int i = 0; i < 7; i++) {
        facts.params[i].setRawValue(_params[i]);
    }
    // Editors change the values through the facts: what such a change announces.
    (void) connect(&facts.command, &Fact::rawValueChanged, this, [this]() { _tellWatcher(CommandValue); });
    (void) connect(&facts.frame, &Fact::rawValueChanged, this, [this]() { _tellWatcher(FrameValue); });
    (void) connect(&facts.autoContinue, &Fact::rawValueChanged, this, [this]() { _tellWatcher(AutoContinueValue); });
    for (int i = 0; i < 7; i++) {
        (void) connect(&facts.params[i], &Fact::rawValueChanged, this, [this, i]() {
            _paramChanged(i);
            // Relies on the parameter values following one another in the enum: i = 4 gives
            // Param5Value. The watcher is looked up at the time of the change, so one set later is
            // told as well.
            _tellWatcher(Value(Param1Value + i));
        });
    }
    // Told last, when the facts already hold the values and are connected.
    if (_watcher) {
        _watcher->missionItemFactsMade();
    }
    return facts;
}

Fact *MissionItem::autoContinueFact() { return &_madeFacts().autoContinue; }
Fact *MissionItem::commandFact() { return &_madeFacts().command; }
Fact *MissionItem::frameFact() { return &_madeFacts().frame; }
Fact *MissionItem::param1Fact() { return &_madeFacts().params[0]; }
Fact *MissionItem::param2Fact() { return &_madeFacts().params[1]; }
Fact *MissionItem::param3Fact() { return &_madeFacts().params[2]; }
Fact *MissionItem::param4Fact() { return &_madeFacts().params[3]; }
Fact *MissionItem::param5Fact() { return &_madeFacts().params[4]; }
Fact *MissionItem::param6Fact() { return &_madeFacts().params[5]; }
Fact *MissionItem::param7Fact() { return &_madeFacts().params[6]; }

MissionItem &MissionItem::operator=(const MissionItem &other)
{
    if (this == &other) {
        return *this;
    }
    _doJumpId = other._doJumpId;
    // The command goes before the parameters: copying an item with command 178 and param 2 of 5
    // into a waypoint then emits a speed change of 5, which the old command would have suppressed.
    setCommand(other.command());
    setFrame(other.frame());
    setSequenceNumber(other._sequenceNumber);
    setAutoContinue(other.autoContinue());
    setIsCurrentItem(other._isCurrentItem);
    for (int i = 0; i < 7; i++) {
        // As the facts take it: the same value announces nothing.
        _setParam(i, other._param(i));
    }
    return *this;
}

int MissionItem::command() const { return _facts ? _facts->command.rawValue().toInt() : _command; }
int MissionItem::frame() const { return _facts ? _facts->frame.rawValue().toInt() : _frame; }
bool MissionItem::autoContinue() const { return _facts ? _facts->autoContinue.rawValue().toBool() : _autoContinue; }

double MissionItem::_param(int index) const
{
    return _facts ? _facts->params[index].rawValue().toDouble() : _params[index];
}

// With facts, nothing is announced here, since the connection does it and the watcher would
// otherwise be told twice. Without facts, going from 1.5 to NaN is stored and announced, and a
// second NaN is not.
void MissionItem::_setParam(int index, double value)
{
    if (_facts) {
        // A NaN never equals anything, so a NaN on either side always reaches the fact, which
        // decides whether anything is announced.
        if (_param(index) != value) {
            _facts->params[index].setRawValue(value);
        }
        return;
    }
    if (!sameNumber(_params[index], value)) {
        _params[index] = value;
        _paramChanged(index);
        _tellWatcher(Value(Param1Value + index));
    }
}

// Looks at neither command nor frame, so an item with untouched parameters gives the valid
// position 0, 0. A NaN altitude does not make the result invalid.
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
    // A param 2 of 0, below 0 or NaN fails the comparison and counts as no speed given.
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
    // The same test as for the yaw, but the pitch sits in param 1 and the yaw in param 3. The mode
    // is cut to a whole number, so 2.5 counts as 2.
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
        _tellWatcher(SequenceNumberValue);
    }
}

// Only the signal tells of this flag; the watcher has no value for it.
void MissionItem::setIsCurrentItem(bool isCurrentItem)
{
    if (_isCurrentItem != isCurrentItem) {
        _isCurrentItem = isCurrentItem;
        emit isCurrentItemChanged(_isCurrentItem);
    }
}

// Without facts, a negative command is dropped silently: after setCommand(-1) a new item still has
// 16.
void MissionItem::setCommand(int command)
{
    if (this->command() == command) {
        return;
    }
    if (_facts) {
        _facts->command.setRawValue(command);
    } else if (command >= 0) {  // as the fact takes it: an unsigned number
        _command = command;
        _tellWatcher(CommandValue);
    }
}

void MissionItem::setFrame(int frame)
{
    if (this->frame() == frame) {
        return;
    }
    if (_facts) {
        _facts->frame.setRawValue(frame);
    } else if (frame >= 0) {
        _frame = frame;
        _tellWatcher(FrameValue);
    }
}

void MissionItem::setAutoContinue(bool autoContinue)
{
    if (this->autoContinue() == autoContinue) {
        return;
    }
    if (_facts) {
        _facts->autoContinue.setRawValue(autoContinue ? 1 : 0);
    } else {
        _autoContinue = autoContinue;
        _tellWatcher(AutoContinueValue);
    }
}

// Runs after the new value is stored and emits only when the item now specifies something. With
// command 178, param 2 going from 5 to 8 emits 8, while going from 5 to 0 emits nothing. A change
// of command alone does not come through here.
void MissionItem::_paramChanged(int index)
{
    switch (index) {
    case 0:
        if (const double pitch = specifiedGimbalPitch(); !std::isnan(pitch)) {
            emit specifiedGimbalPitchChanged(pitch);
        }
        break;
    case 1:
        if (const double speed = specifiedFlightSpeed(); !std::isnan(speed)) {
            emit specifiedFlightSpeedChanged(speed);
        }
        break;
    case 2:
        if (const double yaw = specifiedGimbalYaw(); !std::isnan(yaw)) {
            emit specifiedGimbalYawChanged(yaw);
        }
        break;
    default:
        break;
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
    // Unspecified parameters keep their place in the array as null, so that position i still means
    // parameter i + 1 when read back.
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
    // The current flag in the data is not used here: an item that was current before loading stops
    // being so.
    setIsCurrentItem(false);
    setSequenceNumber(data.sequenceNumber);
    setAutoContinue(data.autoContinue);
    for (int i = 0; i < 7; i++) {
        _setParam(i, data.params[i]);
    }
}

bool MissionItem::load(QTextStream &loadStream)
{
    // The line is used up even when it is refused, so the next call reads the one after it. The
    // doJumpId is left as it was on this path.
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
