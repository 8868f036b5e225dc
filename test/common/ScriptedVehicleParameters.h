#pragma once

// The parameter protocol of the scripted vehicle: PARAM_REQUEST_LIST streams every parameter as
// PARAM_VALUE, PARAM_REQUEST_READ answers one (by name or index), PARAM_SET stores and echoes
// the value. Values travel byte-wise in the float field for PX4 and as converted floats for
// ArduPilot, as those autopilots do. A test can drop list entries (simulated loss) and make a
// component stay silent.

#include "ScriptedVehicle.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QVariant>

class ScriptedVehicleParameters : public QObject
{
    Q_OBJECT

public:
    struct Param {
        QString name;
        MAV_PARAM_TYPE type = MAV_PARAM_TYPE_REAL32;
        QVariant value;
        QVariant defaultValue;
    };

    static ScriptedVehicleParameters *install(ScriptedVehicle &vehicle);

    void addParameter(const QString &name, MAV_PARAM_TYPE type, const QVariant &value);
    /// Every parameter of a parameter file as the station saves one ("Vehicle-Id Component-Id
    /// Name Value Type" lines; comments start with "#"), in its order (a name already there takes
    /// the file's type and value). Returns how many were read, -1 when the file cannot be read.
    int addParameterFile(const QString &path);
    /// A plausible parameter set of the vehicle's flavour (count entries, at least a few named ones).
    void addDefaultParameters(int count = 50);
    /// The GNSS receivers' settings of ArduCopter 4.5 at their defaults: the receiver types, the
    /// antenna offsets of both receivers (GPS_POS1_X ...) and the dual-antenna baseline modes.
    /// A baseline's own offsets (GPS_MB1_OFS_X ...) are listed only while its mode is custom, as
    /// the firmware lists them; they are answered when asked for by name. `installed`: a second
    /// receiver fitted, measured antenna offsets and the first receiver's baseline custom.
    void addArduPilotGnssParameters(bool installed);
    /// The camera mounts' settings of ArduCopter 4.5: the two mount types and, when `mavlinkGimbal`,
    /// the first mount set to a MAVLink gimbal (type 6) with its settings at the firmware's defaults
    /// (the firmware offers them only for a mount that is on).
    void addArduPilotMountParameters(bool mavlinkGimbal);
    QVariant value(const QString &name) const;
    /// Changes a value on the vehicle's side without telling the station, as the firmware does
    /// when a calibration stores its result; the station learns it when it reads the parameter.
    void setValue(const QString &name, const QVariant &value);
    int count() const { return static_cast<int>(_params.count()); }
    /// The parameter pack "param.pck" of the current values (defaults: the values given at
    /// addParameter).
    QByteArray packFile(bool withDefaults) const;

    /// ArduPilot's switched-off groups: while the parameter `enableName` is 0 the `members` are
    /// left out of the list and the count (`unlisted`: still answered and written by name, as
    /// the firmware does); a write that switches the group on lists them at once.
    void addEnabledGroup(const QString &enableName, const QStringList &members);
    /// Names PX4 leaves out of its list download (parameters of modules that are not running):
    /// not counted, not listed, answered only when asked for by name, under index 65535.
    QSet<QString> unlisted;
    /// Every name asked for alone (PARAM_REQUEST_READ by name), in order of arrival.
    QStringList readNames;
    /// Every index asked for alone (PARAM_REQUEST_READ by index), in order of arrival.
    QList<int> readIndices;
    /// Reads by index of these indices are left unanswered (each once: a lost answer).
    QSet<int> dropReadAnswerOnce;
    /// A read by index is answered twice (a link that repeats frames).
    bool repeatReadAnswers = false;
    /// Indices left out of the next list download (each only once).
    QSet<int> dropOnce;
    /// Indices that are never sent, neither in the list nor when asked for alone.
    QSet<int> neverSend;
    /// Never answer anything (a component that does not do parameters).
    bool silent = false;
    /// PARAM_SET is taken in but never echoed (a lossy uplink).
    bool ignoreSets = false;
    /// PARAM_SET is taken in but answered with the unchanged value (the vehicle refuses it).
    bool refuseSets = false;
    /// PARAM_SET is applied but its echo waits for releaseHeldEchoes() (a slow uplink).
    bool holdEchoes = false;
    /// PARAM_SET of these names is echoed with the value written, but the vehicle then keeps the
    /// value given here (a firmware that clamps the setting after accepting it): the next read
    /// reports the kept value.
    QHash<QString, QVariant> clampAfterEcho;
    /// Sends the held echoes in the order their writes arrived.
    void releaseHeldEchoes();
    /// PX4: answer "_HASH_CHECK" with the hash of the current parameter set.
    bool answersHashCheck = true;
    /// The PX4 "_HASH_CHECK" value of the current parameter set.
    uint32_t hashCheckValue() const;
    /// The list is streamed listBurst values every listIntervalMs.
    int listBurst = 20;
    int listIntervalMs = 5;
    int listRequests = 0;
    int readRequests = 0;
    int setRequests = 0;
    /// Every PARAM_SET taken in, in order of arrival.
    struct ReceivedSet {
        QString name;
        MAV_PARAM_TYPE type = MAV_PARAM_TYPE_REAL32;
        float wireValue = 0;
    };
    QList<ReceivedSet> receivedSets;

private:
    explicit ScriptedVehicleParameters(ScriptedVehicle &vehicle);
    void _sendValue(int index);
    /// The index and the count the vehicle reports for parameter `index` of the list.
    int _wireIndex(int index) const;
    /// The parameter listed at `wireIndex` (-1: none).
    int _atWireIndex(int wireIndex) const;
    int _listedCount() const;
    void _sendHashCheck();
    /// Whether parameter `index` is in the list download and the count.
    bool _listed(int index) const;
    void _updateEnabledGroups();
    float _encode(const Param &param) const;
    QVariant _decode(MAV_PARAM_TYPE type, float wire) const;

    ScriptedVehicle &_vehicle;
    QList<Param> _params;
    /// Group enable parameter -> its members.
    QHash<QString, QStringList> _enabledGroups;
    /// Held echoes: parameter index and the value it was set to.
    QList<QPair<int, QVariant>> _heldEchoes;
};
