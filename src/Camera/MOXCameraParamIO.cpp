/*
 * Keeps one camera setting, held as a Fact, in step with the camera through MAVLink's extended
 * parameter messages (PARAM_EXT_*). A read goes from paramRequest() to handleParamValue(). A write
 * starts at the fact's containerRawValueChanged signal, passes through _sendParameter() and ends
 * in handleParamAck(). Each direction has its own single-shot timer and retry count for a camera
 * that does not answer. Both share _confirmedValue, the last usable value from the camera, to
 * which a failed write returns the fact. _forceUIUpdate marks the spans in which a change of the
 * fact is not to be taken for the operator's.
 */
#include "MOXCameraParamIO.h"

#include <QtCore/QtEndian>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <limits>

#include "CameraTiming.h"
#include "Fact.h"
#include "MOXApplication.h"
#include "MavlinkCameraControlInterface.h"
#include "Vehicle.h"

MOX_LOGGING_CATEGORY(MOXCameraParamIOLog, "Camera.MOXCameraParamIO")

namespace {

// Lowest byte first whatever the host's byte order, as MAVLink sends it: the uint16_t 258 becomes
// 02 01.
template<typename T>
QByteArray littleEndianBytes(T value)
{
    QByteArray bytes(static_cast<qsizetype>(sizeof(T)), Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Reads sizeof(T) bytes from the start of the field. The char pointer needs no alignment for T, so
// the message field is read in place.
template<typename T>
T fromLittleEndian(const char *field)
{
    return qFromLittleEndian<T>(field);
}

// An integer of the given width from the value's text form, so that "1.5", "abc" and negative
// numbers for unsigned types are refused rather than cut or wrapped.
template<typename T>
bool integerFromValue(const QVariant &value, T &out)
{
    bool ok = false;
    const QString text = value.toString().trimmed();
    if constexpr (std::is_signed_v<T>) {
        const qlonglong wide = text.toLongLong(&ok);
        // The range is tested on the wide value, before the cast could cut it: for int8_t, "200"
        // parses but exceeds 127 and is refused. For 64-bit types toLongLong() itself reports the
        // overflow through ok.
        if (!ok || (wide < std::numeric_limits<T>::min()) || (wide > std::numeric_limits<T>::max())) {
            return false;
        }
        out = static_cast<T>(wide);
    } else {
        const qulonglong wide = text.toULongLong(&ok);
        // The sign is tested on the text, so the refusal of negative numbers does not rest on how
        // toULongLong() reads them. "-0" is refused too.
        if (!ok || text.startsWith(QLatin1Char('-')) || (wide > std::numeric_limits<T>::max())) {
            return false;
        }
        out = static_cast<T>(wide);
    }
    return true;
}

// Leaves bytes untouched on failure; encodeValue() has emptied them beforehand.
template<typename T>
bool encodeInteger(const QVariant &value, QByteArray &bytes)
{
    T typed{};
    if (!integerFromValue(value, typed)) {
        return false;
    }
    bytes = littleEndianBytes(typed);
    return true;
}

} // namespace

// The control and the fact must not be null. A null vehicle is tolerated: nothing is sent, but the
// timers still run and end the read or write. Until the camera reports a value, the fact's value
// at construction serves as the confirmed one.
MOXCameraParamIO::MOXCameraParamIO(MavlinkCameraControlInterface *control, Fact *fact, Vehicle *vehicle)
    : QObject(control)
    , _control(control)
    , _fact(fact)
    , _vehicle(vehicle)
    , _mavParamType(mavParamTypeFor(fact->type()))
    , _confirmedValue(fact->rawValue())
{
    _paramRequestTimer.setSingleShot(true);
    _paramWriteTimer.setSingleShot(true);
    // A write-only setting has no value to wait for. It counts as done from the start, so
    // _markDone() never reports it to the control.
    if (_fact->writeOnly()) {
        _done = true;
    } else {
        (void) connect(&_paramRequestTimer, &QTimer::timeout, this, &MOXCameraParamIO::_paramRequestTimeout);
    }
    (void) connect(&_paramWriteTimer, &QTimer::timeout, this, &MOXCameraParamIO::_paramWriteTimeout);
    (void) connect(_fact, &Fact::rawValueChanged, this, &MOXCameraParamIO::_factChanged);
    (void) connect(_fact, &Fact::containerRawValueChanged, this, &MOXCameraParamIO::_containerRawValueChanged);
    if (_fact->type() == FactMetaData::valueTypeElapsedTimeInSeconds) {
        qCWarning(MOXCameraParamIOLog) << "Unsupported fact type" << _fact->type() << "for" << _fact->name();
    }
}

// The type must agree with the bytes encodeValue() writes for the same fact type, since
// _sendParameter() puts both into one message. A bool therefore travels as one UINT8 byte and text
// as CUSTOM.
uint8_t MOXCameraParamIO::mavParamTypeFor(FactMetaData::ValueType_t type)
{
    switch (type) {
    case FactMetaData::valueTypeUint8:
    case FactMetaData::valueTypeBool:
        return MAV_PARAM_EXT_TYPE_UINT8;
    case FactMetaData::valueTypeInt8:
        return MAV_PARAM_EXT_TYPE_INT8;
    case FactMetaData::valueTypeUint16:
        return MAV_PARAM_EXT_TYPE_UINT16;
    case FactMetaData::valueTypeInt16:
        return MAV_PARAM_EXT_TYPE_INT16;
    case FactMetaData::valueTypeUint32:
        return MAV_PARAM_EXT_TYPE_UINT32;
    case FactMetaData::valueTypeInt32:
    case FactMetaData::valueTypeElapsedTimeInSeconds:
        return MAV_PARAM_EXT_TYPE_INT32;
    case FactMetaData::valueTypeUint64:
        return MAV_PARAM_EXT_TYPE_UINT64;
    case FactMetaData::valueTypeInt64:
        return MAV_PARAM_EXT_TYPE_INT64;
    case FactMetaData::valueTypeFloat:
        return MAV_PARAM_EXT_TYPE_REAL32;
    case FactMetaData::valueTypeDouble:
        return MAV_PARAM_EXT_TYPE_REAL64;
    case FactMetaData::valueTypeString:
    case FactMetaData::valueTypeCustom:
        return MAV_PARAM_EXT_TYPE_CUSTOM;
    }
    return MAV_PARAM_EXT_TYPE_INT32;
}

// Returns false with bytes empty when the value does not fit the type. On success bytes never
// exceed valueFieldBytes, which the copy in _sendParameter() relies on.
bool MOXCameraParamIO::encodeValue(FactMetaData::ValueType_t type, const QVariant &value, QByteArray &bytes)
{
    bytes.clear();
    bool ok = false;
    switch (type) {
    case FactMetaData::valueTypeBool:
        // A real bool has the text form "true" or "false", which the integer parser would refuse,
        // so it is encoded directly.
        if (value.typeId() == QMetaType::Bool) {
            bytes = littleEndianBytes<uint8_t>(value.toBool() ? 1 : 0);
            return true;
        }
        // Numbers and numeric text must be 0 or 1. A 2 passes as uint8_t and is already in bytes,
        // hence the clear() before refusing it. at(0) is read only after encodeInteger() has
        // succeeded.
        if (!encodeInteger<uint8_t>(value, bytes) || (static_cast<uint8_t>(bytes.at(0)) > 1)) {
            bytes.clear();
            return false;
        }
        return true;
    case FactMetaData::valueTypeUint8:
        return encodeInteger<uint8_t>(value, bytes);
    case FactMetaData::valueTypeInt8:
        return encodeInteger<int8_t>(value, bytes);
    case FactMetaData::valueTypeUint16:
        return encodeInteger<uint16_t>(value, bytes);
    case FactMetaData::valueTypeInt16:
        return encodeInteger<int16_t>(value, bytes);
    case FactMetaData::valueTypeUint32:
        return encodeInteger<uint32_t>(value, bytes);
    case FactMetaData::valueTypeInt32:
        return encodeInteger<int32_t>(value, bytes);
    case FactMetaData::valueTypeUint64:
        return encodeInteger<uint64_t>(value, bytes);
    case FactMetaData::valueTypeInt64:
        return encodeInteger<int64_t>(value, bytes);
    case FactMetaData::valueTypeElapsedTimeInSeconds: {
        const double seconds = value.toDouble(&ok);
        // The limits are checked before rounding, so the cast below stays within int32_t. 90.4 is
        // sent as 90 and 2.5 as 3, while 2147483648 is refused.
        if (!ok || !std::isfinite(seconds) || (seconds < std::numeric_limits<int32_t>::min()) || (seconds > std::numeric_limits<int32_t>::max())) {
            return false;
        }
        bytes = littleEndianBytes<int32_t>(static_cast<int32_t>(std::lround(seconds)));
        return true;
    }
    case FactMetaData::valueTypeFloat: {
        const double wide = value.toDouble(&ok);
        // Only finite numbers beyond the float range are refused, such as 1e39. Infinity and NaN
        // have float forms and pass.
        if (!ok || (std::isfinite(wide) && (std::fabs(wide) > std::numeric_limits<float>::max()))) {
            return false;
        }
        bytes = littleEndianBytes<float>(static_cast<float>(wide));
        return true;
    }
    case FactMetaData::valueTypeDouble: {
        const double wide = value.toDouble(&ok);
        if (!ok) {
            return false;
        }
        bytes = littleEndianBytes<double>(wide);
        return true;
    }
    case FactMetaData::valueTypeString:
    case FactMetaData::valueTypeCustom: {
        if (!value.canConvert<QString>()) {
            return false;
        }
        bytes = value.toString().toUtf8();
        if (bytes.size() > valueFieldBytes) {
            // Back to the first byte of the character that would be cut in two.
            qsizetype end = valueFieldBytes;
            // UTF-8 continuation bytes start with the bits 10. If the byte at the limit is 0xA9,
            // the second half of an "é" (C3 A9), end steps back onto 0xC3 and truncate() drops
            // both halves. at(end) is in range because bytes is longer than the field here.
            while ((end > 0) && ((static_cast<uint8_t>(bytes.at(end)) & 0xC0) == 0x80)) {
                end--;
            }
            bytes.truncate(end);
        }
        return true;
    }
    }
    return false;
}

// Integers of 8 and 16 bits widen to int. An unknown type gives an invalid QVariant.
QVariant MOXCameraParamIO::decodeValue(uint8_t mavParamType, const char (&field)[valueFieldBytes])
{
    switch (mavParamType) {
    case MAV_PARAM_EXT_TYPE_UINT8:
        // The signedness of char depends on the platform, so the byte goes through an explicit
        // type first: 0xFF reads as 255 here and as -1 for INT8.
        return QVariant(static_cast<int>(static_cast<uint8_t>(field[0])));
    case MAV_PARAM_EXT_TYPE_INT8:
        return QVariant(static_cast<int>(static_cast<int8_t>(field[0])));
    case MAV_PARAM_EXT_TYPE_UINT16:
        return QVariant(static_cast<int>(fromLittleEndian<uint16_t>(field)));
    case MAV_PARAM_EXT_TYPE_INT16:
        return QVariant(static_cast<int>(fromLittleEndian<int16_t>(field)));
    case MAV_PARAM_EXT_TYPE_UINT32:
        return QVariant(static_cast<uint>(fromLittleEndian<uint32_t>(field)));
    case MAV_PARAM_EXT_TYPE_INT32:
        return QVariant(static_cast<int>(fromLittleEndian<int32_t>(field)));
    case MAV_PARAM_EXT_TYPE_UINT64:
        return QVariant(static_cast<qulonglong>(fromLittleEndian<uint64_t>(field)));
    case MAV_PARAM_EXT_TYPE_INT64:
        return QVariant(static_cast<qlonglong>(fromLittleEndian<int64_t>(field)));
    case MAV_PARAM_EXT_TYPE_REAL32:
        return QVariant(fromLittleEndian<float>(field));
    case MAV_PARAM_EXT_TYPE_REAL64:
        return QVariant(fromLittleEndian<double>(field));
    case MAV_PARAM_EXT_TYPE_CUSTOM: {
        const void *end = std::memchr(field, 0, valueFieldBytes);
        // Text that fills the whole field has no closing zero, so the field's width then bounds
        // it.
        const qsizetype length = end ? static_cast<qsizetype>(static_cast<const char *>(end) - field) : valueFieldBytes;
        return QVariant(QString::fromUtf8(field, length));
    }
    default:
        return QVariant();
    }
}

void MOXCameraParamIO::writeParamId(const QString &name, char (&field)[idFieldBytes])
{
    // Zeroing first pads short names. A name that takes up all of idFieldBytes goes out without a
    // closing zero.
    std::memset(field, 0, idFieldBytes);
    const QByteArray bytes = name.toUtf8().left(idFieldBytes);
    std::memcpy(field, bytes.constData(), static_cast<size_t>(bytes.size()));
}

// ---- Reading ------------------------------------------------------------------------------------

void MOXCameraParamIO::setParamRequest()
{
    // Waits for a value without asking for it. If none arrives in time, _paramRequestTimeout()
    // sends the first request and counts it as the first retry.
    _requestRetries = 0;
    _paramRequestTimer.start(CameraTiming::ms(requestTimeoutMs));
}

void MOXCameraParamIO::paramRequest(bool reset)
{
    if (_fact->writeOnly()) {
        _markDone();
        return;
    }
    // A fresh read restarts the retry count and has the answer announced even if it equals the
    // value already shown. Retries pass false, so the count goes on.
    if (reset) {
        _requestRetries = 0;
        _forceUIUpdate = true;
    }
    qCDebug(MOXCameraParamIOLog) << "Request parameter:" << _fact->name();
    if (_vehicle) {
        mavlink_param_ext_request_read_t request{};
        // The field holds one byte. An id of 300 is sent as 255 instead of wrapping to 44, another
        // vehicle's number; the full id goes separately into the finalize call.
        request.target_system = static_cast<uint8_t>(std::min<uint>(_vehicle->id(), 255));
        request.target_component = static_cast<uint8_t>(_control->compID());
        writeParamId(_fact->name(), request.param_id);
        // An index of -1 tells the camera to look the parameter up by its name.
        request.param_index = -1;
        const uint vehicleId = _vehicle->id();
        (void) _vehicle->sendStationMessage("camera parameter read", [&](uint8_t channel, uint32_t systemId, uint8_t compId, mavlink_message_t *message) {
            (void) mavlink_finalize_payload_chan(message, systemId, compId, channel, MAVLINK_MSG_ID_PARAM_EXT_REQUEST_READ, &request,
                                                 MAVLINK_MSG_ID_PARAM_EXT_REQUEST_READ_MIN_LEN, MAVLINK_MSG_ID_PARAM_EXT_REQUEST_READ_LEN,
                                                 MAVLINK_MSG_ID_PARAM_EXT_REQUEST_READ_CRC, vehicleId);
        });
    }
    // Started even when there was no vehicle to send through, so the read still comes to its end
    // in _markDone().
    _paramRequestTimer.start(CameraTiming::ms(requestTimeoutMs));
}

void MOXCameraParamIO::_paramRequestTimeout()
{
    _requestRetries++;
    // With a limit of 2, a request would go out at the start and after the first and second
    // timeouts; the third timeout gives up.
    if (_requestRetries <= maxRequestRetries) {
        qCDebug(MOXCameraParamIOLog) << "Param request retry:" << _fact->name();
        paramRequest(false);
        return;
    }
    qCWarning(MOXCameraParamIOLog) << "No response for param request:" << _fact->name();
    // Nothing came to show: later changes are the operator's again.
    _forceUIUpdate = false;
    // A setting that got no answer counts as finished too, so the control's tally does not wait
    // for it.
    _markDone();
}

// An invalid QVariant means the camera's value is to be ignored, so callers must test isValid()
// before using it.
QVariant MOXCameraParamIO::_typedCameraValue(uint8_t paramType, const char (&field)[valueFieldBytes], const char *messageName) const
{
    if ((paramType < MAV_PARAM_EXT_TYPE_UINT8) || (paramType > MAV_PARAM_EXT_TYPE_CUSTOM)) {
        qCCritical(MOXCameraParamIOLog) << "Invalid param_type used for camera setting:" << paramType << "in" << messageName << "for" << _fact->name()
                                        << "- value ignored";
        return QVariant();
    }
    // Types are not converted into one another: a UINT16 answer to a UINT8 setting is ignored even
    // if its value is 5.
    if (paramType != _mavParamType) {
        qCWarning(MOXCameraParamIOLog).noquote() << QStringLiteral("%1 for camera setting %2 has param_type %3, the setting is of type %4: value ignored")
                                                        .arg(QString::fromLatin1(messageName), _fact->name())
                                                        .arg(paramType)
                                                        .arg(_mavParamType);
        return QVariant();
    }
    const QVariant decoded = decodeValue(paramType, field);
    QVariant typed;
    QString error;
    if (!_fact->metaData()->convertAndValidateRaw(decoded, true, typed, error)) {
        qCWarning(MOXCameraParamIOLog) << messageName << "value for camera setting" << _fact->name() << "does not fit its type:" << decoded << error;
        return QVariant();
    }
    return typed;
}

void MOXCameraParamIO::handleParamValue(const mavlink_param_ext_value_t &value)
{
    // Any answer ends the waiting, even one whose value turns out unusable; it is not asked for
    // again.
    _paramRequestTimer.stop();
    const QVariant typed = _typedCameraValue(value.param_type, value.param_value, "PARAM_EXT_VALUE");
    if (typed.isValid()) {
        _confirmedValue = typed;
        // The control gets a copy, so _confirmedValue keeps what the camera sent whatever becomes
        // of accepted.
        QVariant accepted = typed;
        if (_control->acceptParamValue(_fact, accepted)) {
            // One notice of the change, below, also when the value did not change.
            const bool wasForced = _forceUIUpdate;
            _forceUIUpdate = true;
            _fact->containerSetRawValue(accepted);
            _forceUIUpdate = wasForced;
            _control->paramChanged(_fact);
        }
    }
    // The flag is lowered only after both signals, so _factChanged() ignores this rawValueChanged
    // and paramChanged() is not called a second time. If the camera's value was unusable or not
    // accepted, the fact's present value is announced again.
    if (_forceUIUpdate) {
        emit _fact->rawValueChanged(_fact->rawValue());
        emit _fact->valueChanged(_fact->cookedValue());
        _forceUIUpdate = false;
    }
    _markDone();
    qCDebug(MOXCameraParamIOLog).noquote() << QStringLiteral("handleParamValue() %1 %2").arg(_fact->rawValueString(), _fact->name());
}

void MOXCameraParamIO::_markDone()
{
    // The control is told once per setting, so later reads of the same setting do not count again.
    if (!_done) {
        _done = true;
        _control->_paramDone();
    }
}

// ---- Writing ------------------------------------------------------------------------------------

void MOXCameraParamIO::_containerRawValueChanged(const QVariant &)
{
    if (_fact->readOnly()) {
        return;
    }
    qCDebug(MOXCameraParamIOLog) << "Update Fact from camera" << _fact->name();
    // Each new value gets the full number of retries. The value is kept apart in _writingValue
    // because the fact may hold another one by the time a failure is reported.
    _sentRetries = 0;
    _writingValue = _fact->rawValue();
    _sendParameter();
}

void MOXCameraParamIO::_sendParameter()
{
    if (_fact->type() == FactMetaData::valueTypeElapsedTimeInSeconds) {
        qCCritical(MOXCameraParamIOLog) << "Unsupported fact type" << _fact->type() << "for" << _fact->name();
    }
    QByteArray bytes;
    // Retries come through here as well and encode the value the fact holds at that moment.
    if (!encodeValue(_fact->type(), _fact->rawValue(), bytes)) {
        // Nothing the camera could take is sent; the setting shows the camera's value again.
        qCCritical(MOXCameraParamIOLog) << "Invalid value for" << _fact->name() << ":" << _fact->rawValue();
        // A timer left from an earlier attempt would otherwise send again after the setting has
        // been put back.
        _paramWriteTimer.stop();
        _writeFailed(tr("it is not a valid %1").arg(FactMetaData::typeToString(_fact->type())), _fact->rawValue().toString());
        return;
    }
    if (_vehicle) {
        mavlink_param_ext_set_t set{};
        set.target_system = static_cast<uint8_t>(std::min<uint>(_vehicle->id(), 255));
        set.target_component = static_cast<uint8_t>(_control->compID());
        writeParamId(_fact->name(), set.param_id);
        // The struct was zeroed, so the bytes behind a shorter value are zero and end a text.
        std::memcpy(set.param_value, bytes.constData(), static_cast<size_t>(bytes.size()));
        set.param_type = _mavParamType;
        const uint vehicleId = _vehicle->id();
        (void) _vehicle->sendStationMessage("camera parameter write", [&](uint8_t channel, uint32_t systemId, uint8_t compId, mavlink_message_t *message) {
            (void) mavlink_finalize_payload_chan(message, systemId, compId, channel, MAVLINK_MSG_ID_PARAM_EXT_SET, &set, MAVLINK_MSG_ID_PARAM_EXT_SET_MIN_LEN,
                                                 MAVLINK_MSG_ID_PARAM_EXT_SET_LEN, MAVLINK_MSG_ID_PARAM_EXT_SET_CRC, vehicleId);
        });
    }
    _paramWriteTimer.start(CameraTiming::ms(writeTimeoutMs));
}

void MOXCameraParamIO::_paramWriteTimeout()
{
    _sentRetries++;
    if (_sentRetries <= maxWriteRetries) {
        qCDebug(MOXCameraParamIOLog) << "Param set retry:" << _fact->name() << _sentRetries;
        _sendParameter();
        return;
    }
    qCWarning(MOXCameraParamIOLog) << "No response for param set:" << _fact->name();
    _writeFailed(tr("the camera did not answer"), _writingText());
}

void MOXCameraParamIO::handleParamAck(const mavlink_param_ext_ack_t &ack)
{
    // Every result stops the timer; only a failure with retries left and "in progress" start it
    // again.
    _paramWriteTimer.stop();
    switch (ack.param_result) {
    case PARAM_ACK_ACCEPTED: {
        const QVariant typed = _typedCameraValue(ack.param_type, ack.param_value, "PARAM_EXT_ACK");
        if (typed.isValid()) {
            // The value in the acknowledgement counts, not the one sent: if 105 was asked for and
            // the camera answers 100, the fact goes to 100.
            _confirmedValue = typed;
            _takeCameraValue(typed);
        }
        return;
    }
    case PARAM_ACK_FAILED:
        _sentRetries++;
        // A failure does not resend at once but waits for the timeout, which counts too. With a
        // limit of 3, the first failure makes 1, the timeout 2 and resends, and the second failure
        // makes 3 and gives up.
        if (_sentRetries >= maxWriteRetries) {
            qCWarning(MOXCameraParamIOLog) << "Param set failed:" << _fact->name() << _sentRetries << "- giving up";
            _writeFailed(tr("the camera failed to set it"), _writingText());
            return;
        }
        qCWarning(MOXCameraParamIOLog) << "Param set failed:" << _fact->name() << _sentRetries;
        _paramWriteTimer.start(CameraTiming::ms(writeTimeoutMs));
        return;
    case PARAM_ACK_IN_PROGRESS:
        qCDebug(MOXCameraParamIOLog) << "Param set in progress:" << _fact->name();
        // Waiting on does not use up a retry, but if the camera then stays silent the timeout
        // sends the value again.
        _paramWriteTimer.start(CameraTiming::ms(writeTimeoutMs));
        return;
    case PARAM_ACK_VALUE_UNSUPPORTED:
        qCWarning(MOXCameraParamIOLog) << "Param set unsuported:" << _fact->name();
        break;
    default:
        break;
    }
    // Not accepted: the acknowledgement carries the camera's own value.
    QVariant typed = _typedCameraValue(ack.param_type, ack.param_value, "PARAM_EXT_ACK");
    if (typed.isValid()) {
        // When the control declines the value, the confirmed value and the fact stay as they are
        // and no message is shown.
        if (!_control->acceptParamAckValue(_fact, typed)) {
            return;
        }
        // Must come before _writeFailed(), which puts the fact back to the confirmed value.
        // Without a usable value in the acknowledgement, the older one is restored.
        _confirmedValue = typed;
    }
    _writeFailed((ack.param_result == PARAM_ACK_VALUE_UNSUPPORTED) ? tr("the camera does not support the value")
                                                                   : tr("the camera refused it (result %1)").arg(ack.param_result),
                 _writingText());
}

QString MOXCameraParamIO::_writingText() const
{
    return _fact->_variantToString(_writingValue, _fact->decimalPlaces());
}

void MOXCameraParamIO::_takeCameraValue(const QVariant &value)
{
    // An equal value is not set again. _forceUIUpdate is not raised here, so a change notice from
    // this call can reach the control through _factChanged().
    if (_fact->rawValue() != value) {
        _fact->containerSetRawValue(value);
    }
}

void MOXCameraParamIO::_writeFailed(const QString &reason, const QString &attempted)
{
    // Restoring comes first, so the log line below prints the value gone back to. The attempted
    // text must therefore be made by the caller beforehand.
    _takeCameraValue(_confirmedValue);
    const QString label = _fact->shortDescription().isEmpty() ? _fact->name() : _fact->shortDescription();
    qCWarning(MOXCameraParamIOLog).noquote() << QStringLiteral("Camera setting %1 not set to %2 (%3); back to %4")
                                                    .arg(_fact->name(), attempted, reason, _fact->rawValueString());
    MOX::showAppMessage(tr("The camera setting %1 could not be changed to %2: %3. It shows the camera's value again.").arg(label, attempted, reason));
}

void MOXCameraParamIO::_factChanged(const QVariant &value)
{
    // While the flag is up, handleParamValue() informs the control itself. It is also up from
    // paramRequest(true) until the answer or the last timeout.
    if (_forceUIUpdate) {
        return;
    }
    qCDebug(MOXCameraParamIOLog) << "UI Fact" << _fact->name() << "changed to" << value;
    _control->paramChanged(_fact);
}
