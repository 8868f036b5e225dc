#pragma once

// Keeps one camera setting in step with the camera over MAVLink's extended parameters: reads the
// camera's value (PARAM_EXT_REQUEST_READ, or the list request the camera answers for all
// settings), takes over PARAM_EXT_VALUE, writes the operator's change with PARAM_EXT_SET and
// follows PARAM_EXT_ACK, with a watchdog and bounded retries on both paths. A write the camera
// never confirms, or finally refuses, puts the setting back to the camera's last confirmed value
// and tells the operator.

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtCore/QVariant>

#include "FactMetaData.h"
#include "MAVLinkLib.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXCameraParamIOLog)

class Fact;
class MavlinkCameraControlInterface;
class Vehicle;

class MOXCameraParamIO : public QObject
{
    Q_OBJECT

public:
    static constexpr int requestTimeoutMs = 3500;
    static constexpr int writeTimeoutMs = 3000;
    /// Read requests per arming: the first and three retries.
    static constexpr int maxRequestRetries = 3;
    /// Write attempts after the first before giving up.
    static constexpr int maxWriteRetries = 3;
    static constexpr int valueFieldBytes = 128;
    static constexpr int idFieldBytes = 16;

    MOXCameraParamIO(MavlinkCameraControlInterface *control, Fact *fact, Vehicle *vehicle);

    /// Asks the camera for the setting's value; reset starts a new round of retries and shows the
    /// answer even when it equals the current value.
    void paramRequest(bool reset = true);
    /// Arms a read that the camera control's list request will answer.
    void setParamRequest();
    /// True once the first read has ended (value received, given up, or nothing to read).
    bool paramDone() const { return _done; }

    void handleParamValue(const mavlink_param_ext_value_t &value);
    void handleParamAck(const mavlink_param_ext_ack_t &ack);

    /// The value the camera last reported or accepted (the setting's default before that).
    QVariant confirmedValue() const { return _confirmedValue; }
    uint8_t mavParamType() const { return _mavParamType; }

    /// MAV_PARAM_EXT_TYPE of a fact type.
    static uint8_t mavParamTypeFor(FactMetaData::ValueType_t type);
    /// The value as written into param_value (little-endian; texts as UTF-8, at most 128 bytes,
    /// never cut inside a character). False, with bytes empty, when the value does not convert to
    /// the type or does not fit its width.
    static bool encodeValue(FactMetaData::ValueType_t type, const QVariant &value, QByteArray &bytes);
    /// The value of a received param_value by its param_type; an unknown type gives an invalid
    /// QVariant.
    static QVariant decodeValue(uint8_t mavParamType, const char (&field)[valueFieldBytes]);
    /// The setting name as param_id: at most 16 bytes, zero-padded, no terminator when full.
    static void writeParamId(const QString &name, char (&field)[idFieldBytes]);

private slots:
    void _paramRequestTimeout();
    void _paramWriteTimeout();
    void _factChanged(const QVariant &value);
    void _containerRawValueChanged(const QVariant &value);

private:
    void _sendParameter();
    void _markDone();
    /// The camera's answer as a value of the setting's type; invalid (with a log line naming the
    /// message) when the camera used another type or the value does not fit.
    QVariant _typedCameraValue(uint8_t paramType, const char (&field)[valueFieldBytes], const char *messageName) const;
    void _takeCameraValue(const QVariant &value);
    /// The value of the write in flight, as shown.
    QString _writingText() const;
    void _writeFailed(const QString &reason, const QString &attempted);

    MavlinkCameraControlInterface *_control = nullptr;
    Fact *_fact = nullptr;
    Vehicle *_vehicle = nullptr;
    bool _done = false;
    bool _forceUIUpdate = false;
    int _requestRetries = 0;
    int _sentRetries = 0;
    uint8_t _mavParamType = MAV_PARAM_EXT_TYPE_INT32;
    QVariant _confirmedValue;
    QVariant _writingValue;
    QTimer _paramRequestTimer;
    QTimer _paramWriteTimer;
};
