#pragma once

// One plain MAVLink mission item: sequence number, command (MAV_CMD), frame (MAV_FRAME), seven
// parameters and the auto-continue and current flags. It is the unit in which a mission travels:
// visual items expand into lists of them for upload, saving and drawing; the transfer protocol
// fills them from MISSION_ITEM_INT; plan files store them as "SimpleItem" objects and legacy
// text missions as tab-separated lines.
//
// Editors bind to the values through facts. The facts are made the first time one is asked
// for: until then the values are plain numbers, so that the thousands of items a transfer or a
// file brings cost little to make, copy and delete; from then on the facts hold the values. NaN
// is a legal value of every parameter and means "not specified" (written to plan files as null).
//
// The visual item that wraps an item follows its values through a ValueWatcher rather than the
// facts' signals: a change is told to it however it was made (a setter, or an editor through a
// fact), and an item nobody edits never makes its facts.

#include "Fact.h"
#include "MOXLoggingCategory.h"
#include "MissionItemParser.h"

#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QTextStream;

MOX_DECLARE_LOGGING_CATEGORY(MissionItemLog)

class MissionItem : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")

public:
    /// The values a watcher is told of.
    enum Value {
        CommandValue,
        FrameValue,
        AutoContinueValue,
        Param1Value,
        Param2Value,
        Param3Value,
        Param4Value,
        Param5Value,
        Param6Value,
        Param7Value,
        SequenceNumberValue,
    };

    /// Told of each change of a value once it has been stored (after the item's own signals).
    class ValueWatcher
    {
    public:
        virtual void missionItemValueChanged(Value value) = 0;
        /// The facts have just been made (an editor asked for one).
        virtual void missionItemFactsMade() {}

    protected:
        ~ValueWatcher() = default;
    };

    explicit MissionItem(QObject *parent = nullptr);
    MissionItem(int sequenceNumber, int command, int frame, double param1, double param2, double param3, double param4,
                double param5, double param6, double param7, bool autoContinue, bool isCurrentItem, QObject *parent = nullptr);
    MissionItem(const MissionItem &other, QObject *parent = nullptr);
    ~MissionItem() override;

    /// Copies doJumpId, command, frame, sequence number, auto-continue, current flag and the
    /// seven parameters, in this order.
    MissionItem &operator=(const MissionItem &other);

    // ---- values ----
    int sequenceNumber() const { return _sequenceNumber; }
    int doJumpId() const { return _doJumpId; }
    bool isCurrentItem() const { return _isCurrentItem; }
    int command() const;
    int frame() const;
    bool autoContinue() const;
    double param1() const { return _param(0); }
    double param2() const { return _param(1); }
    double param3() const { return _param(2); }
    double param4() const { return _param(3); }
    double param5() const { return _param(4); }
    double param6() const { return _param(5); }
    double param7() const { return _param(6); }
    /// Params 5 and 6 as latitude and longitude, param 7 as altitude; invalid when param 5 or
    /// param 6 is NaN.
    QGeoCoordinate coordinate() const;
    /// The speed of a DO_CHANGE_SPEED item with a speed above 0, else NaN.
    double specifiedFlightSpeed() const;
    /// The yaw and pitch of a DO_MOUNT_CONTROL item in MAVLink targeting mode, else NaN.
    double specifiedGimbalYaw() const;
    double specifiedGimbalPitch() const;

    /// The one watcher of the item's values (null: none). Copies have none.
    void setValueWatcher(ValueWatcher *watcher) { _watcher = watcher; }

    // ---- facts (editors bind to them) ----
    Fact *autoContinueFact();
    Fact *commandFact();
    Fact *frameFact();
    /// True once the facts have been made (the first time one was asked for).
    bool hasFacts() const { return bool(_facts); }
    Fact *param1Fact();
    Fact *param2Fact();
    Fact *param3Fact();
    Fact *param4Fact();
    Fact *param5Fact();
    Fact *param6Fact();
    Fact *param7Fact();

    // ---- mutators ----
    void setSequenceNumber(int sequenceNumber);
    void setIsCurrentItem(bool isCurrentItem);
    void setCommand(int command);
    void setFrame(int frame);
    void setAutoContinue(bool autoContinue);
    void setParam1(double param) { _setParam(0, param); }
    void setParam2(double param) { _setParam(1, param); }
    void setParam3(double param) { _setParam(2, param); }
    void setParam4(double param) { _setParam(3, param); }
    void setParam5(double param) { _setParam(4, param); }
    void setParam6(double param) { _setParam(5, param); }
    void setParam7(double param) { _setParam(6, param); }

    // ---- persistence ----
    /// Writes the plan-file object: "type", "frame", "command", "autoContinue", "doJumpId" (the
    /// sequence number) and "params" (NaN written as null).
    void save(QJsonObject &json) const;
    /// Reads any of the three plan-file forms. Every check runs before anything is applied:
    /// on false the item is unchanged and errorString says why.
    bool load(const QJsonObject &json, int sequenceNumber, QString &errorString);
    /// Applies an item the plan-file reader has accepted (MissionItemParser::parseJson).
    void applyLoadedData(const MissionItemData &data);
    /// Reads one tab-separated line of a legacy text mission (12 fields). False, with the item
    /// unchanged, when the line has another number of fields or a field does not parse.
    bool load(QTextStream &loadStream);

signals:
    void isCurrentItemChanged(bool isCurrentItem);
    void sequenceNumberChanged(int sequenceNumber);
    void specifiedFlightSpeedChanged(double flightSpeed);
    void specifiedGimbalYawChanged(double gimbalYaw);
    void specifiedGimbalPitchChanged(double gimbalPitch);

private:
    struct Facts;
    /// The facts, made now with the plain values when there are none yet.
    Facts &_madeFacts();
    double _param(int index) const;
    void _setParam(int index, double value);
    /// What a change of parameter `index` (0-based) announces.
    void _paramChanged(int index);
    void _tellWatcher(Value value)
    {
        if (_watcher) {
            _watcher->missionItemValueChanged(value);
        }
    }

    int _sequenceNumber = 0;
    int _doJumpId = -1;
    bool _isCurrentItem = false;

    // The values while there are no facts (see _facts).
    int _command = 16;  // MAV_CMD_NAV_WAYPOINT
    int _frame = 3;     // MAV_FRAME_GLOBAL_RELATIVE_ALT
    bool _autoContinue = true;
    double _params[7] = {0, 0, 0, 0, 0, 0, 0};
    std::unique_ptr<Facts> _facts;
    ValueWatcher *_watcher = nullptr;
};
