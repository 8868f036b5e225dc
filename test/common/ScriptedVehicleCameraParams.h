#pragma once

// The extended-parameter side of the scripted camera, as the MAVLink extended parameter protocol
// gives it: PARAM_EXT_REQUEST_LIST is answered with one PARAM_EXT_VALUE per parameter (index and
// count filled in), PARAM_EXT_REQUEST_READ by name (index -1) or by index with the one value, and
// PARAM_EXT_SET with PARAM_EXT_ACK: ACCEPTED with the new value, or, when the write is not taken,
// the parameter's current value with VALUE_UNSUPPORTED or FAILED; IN_PROGRESS is followed by the
// final ACCEPTED. Reads and writes may also go unanswered. Every request is logged with the time
// it arrived and its decoded contents.

#include "ScriptedVehicleCamera.h"

#include <QtCore/QByteArray>
#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

class ScriptedVehicleCameraParams : public QObject
{
    Q_OBJECT

public:
    enum class WriteAnswer {
        Accept,      ///< stored, PARAM_ACK_ACCEPTED
        Silent,      ///< nothing sent
        Unsupported, ///< PARAM_ACK_VALUE_UNSUPPORTED with the current value
        Fail,        ///< PARAM_ACK_FAILED with the current value
        InProgress,  ///< PARAM_ACK_IN_PROGRESS, then stored and PARAM_ACK_ACCEPTED
    };

    struct Parameter {
        QString name;
        uint8_t type = MAV_PARAM_EXT_TYPE_UINT32;
        QByteArray value; ///< param_value bytes as they travel
    };

    struct LoggedRequest {
        qint64 atMs = 0;
        uint32_t msgid = 0;
        QString name;       ///< param_id of reads and writes
        int16_t index = -1; ///< param_index of reads
        uint8_t type = 0;   ///< param_type of writes
        QByteArray value;   ///< the full 128-byte param_value of writes
        QByteArray rawId;   ///< the 16 param_id bytes as received
    };

    /// Installs the parameters on the camera; owned by the camera.
    static ScriptedVehicleCameraParams *install(ScriptedVehicleCamera &camera);

    /// Adds the parameter, or replaces its type and value.
    void setParameter(const QString &name, uint8_t type, const QByteArray &value);
    template<typename T>
    void setNumber(const QString &name, uint8_t type, T value)
    {
        setParameter(name, type, QByteArray(reinterpret_cast<const char *>(&value), sizeof(T)));
    }
    /// Adds every setting of a camera definition at its default value (0 or empty without one);
    /// the number added.
    int addDefinitionDefaults(const QByteArray &definitionXml);
    const QList<Parameter> &parameters() const { return _parameters; }
    QByteArray value(const QString &name) const;

    void setWriteAnswer(WriteAnswer answer) { _writeAnswer = answer; }
    void setWriteAnswer(const QString &name, WriteAnswer answer) { _writeAnswers[name] = answer; }
    /// List and read requests go unanswered while set.
    void setReadsSilent(bool silent) { _readsSilent = silent; }

    /// Sends the parameter's PARAM_EXT_VALUE now; a type other than -1 replaces its own in the message.
    void sendValue(const QString &name, int typeOverride = -1);

    const QList<LoggedRequest> &log() const { return _log; }
    int count(uint32_t msgid, const QString &name = QString()) const;
    LoggedRequest lastSet(const QString &name) const;
    void clearLog() { _log.clear(); }

signals:
    void requestReceived(uint32_t msgid);

private:
    explicit ScriptedVehicleCameraParams(ScriptedVehicleCamera &camera);
    int _indexOf(const QString &name) const;
    void _sendValueAt(int index, int typeOverride = -1);
    void _ack(const QString &name, uint8_t type, const QByteArray &value, uint8_t result);
    void _handleList(const mavlink_message_t &message);
    void _handleRead(const mavlink_message_t &message);
    void _handleSet(const mavlink_message_t &message);

    ScriptedVehicleCamera &_camera;
    QList<Parameter> _parameters;
    WriteAnswer _writeAnswer = WriteAnswer::Accept;
    QHash<QString, WriteAnswer> _writeAnswers;
    bool _readsSilent = false;
    QElapsedTimer _clock;
    QList<LoggedRequest> _log;
};
