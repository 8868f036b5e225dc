/*
 * Keeps one message stream up to date for display: the constructor lays out a row for each scalar,
 * numeric array element or char array from the MAVLink message description, and update() stores
 * each new copy and counts it. Decoding is lazy: the rows get values from _updateFields() only
 * while the message is selected or one of its fields is charted. _fieldMapping ties the rows to
 * the description, so it must keep the same length and order as _fields. updateFrequency() turns
 * the running count into a smoothed rate and has to be called at a steady interval.
 */
#include "MOXMAVLinkMessage.h"

#include "MAVLinkFieldDecoder.h"
#include "MOXMAVLinkMessageField.h"
#include "QmlObjectListModel.h"

#include <cmath>

MOX_LOGGING_CATEGORY(MAVLinkMessageLog, "AnalyzeView.MAVLinkMessage")

MOXMAVLinkMessage::MOXMAVLinkMessage(const mavlink_message_t &message, const QString &instanceValue, QObject *parent)
    : QObject(parent)
    , _message(message)
    , _fields(new QmlObjectListModel(this))
    , _instanceValue(instanceValue)
{
    // An id the MAVLink library does not know gives no description: the object stays usable as a
    // counter, but with an empty name and no fields.
    const mavlink_message_info_t *info = mavlink_get_message_info_by_id(message.msgid);
    if (!info) {
        qCWarning(MAVLinkMessageLog) << QStringLiteral("MOXMAVLinkMessage NULL msgInfo msgid(%1)").arg(message.msgid);
        return;
    }
    _name = QString::fromLatin1(info->name);
    if (!_instanceValue.isEmpty()) {
        _name += QStringLiteral(" [%1]").arg(_instanceValue);
    }
    qCDebug(MAVLinkMessageLog) << "New Message:" << _name;

    for (unsigned int d = 0; d < info->num_fields; ++d) {
        const mavlink_field_info_t &field = info->fields[d];
        const QString type = MAVLinkFieldDecoder::typeText(field.type);
        if (type == QStringLiteral("?")) {
            qCWarning(MAVLinkMessageLog) << "Unknown MAVLink field type:" << field.type;
        }
        const QString fieldName = QString::fromLatin1(field.name);
        // A numeric array becomes one row per element, so that each element can be charted by
        // itself: a float array of 4 at description index 2 gives the mappings (2,0) to (2,3). A
        // char array is one text and stays a single row with element -1, like a scalar.
        if ((field.array_length > 0) && (field.type != MAVLINK_TYPE_CHAR)) {
            for (unsigned int e = 0; e < field.array_length; ++e) {
                _fields->append(new MOXMAVLinkMessageField(QStringLiteral("%1[%2]").arg(fieldName).arg(e), type, this));
                _fieldMapping.append({static_cast<int>(d), static_cast<int>(e)});
            }
        } else {
            _fields->append(new MOXMAVLinkMessageField(fieldName, type, this));
            _fieldMapping.append({static_cast<int>(d), -1});
        }
    }
}

MOXMAVLinkMessage::~MOXMAVLinkMessage()
{
    // The fields are children: they go now, and a charted one leaves its chart as it goes.
    _fields->clear();
}

QString MOXMAVLinkMessage::computeInstanceValue(const mavlink_message_t &message)
{
    return MAVLinkFieldDecoder::instanceValue(message);
}

// The copy is stored before decoding because _updateFields() reads _message, not the argument. The
// copy is kept even when nobody looks, so a later selection can show the latest values at once.
void MOXMAVLinkMessage::update(const mavlink_message_t &message)
{
    ++_count;
    _message = message;
    if (_selected || _fieldSelected) {
        _updateFields();
    }
    emit countChanged();
}

void MOXMAVLinkMessage::_updateFields()
{
    const mavlink_message_info_t *info = mavlink_get_message_info_by_id(_message.msgid);
    if (!info) {
        qCWarning(MAVLinkMessageLog) << "MOXMAVLinkMessage::update NULL msgInfo msgid" << _message.msgid;
        return;
    }
    // Row i is decoded through mapping i, so lists of different lengths would pair values with the
    // wrong rows or read past the end.
    if (_fieldMapping.size() != _fields->count()) {
        qCWarning(MAVLinkMessageLog) << "MOXMAVLinkMessage::update field mapping count mismatch msgid" << _message.msgid;
        return;
    }

    const MAVLinkFieldDecoder::Payload payload = MAVLinkFieldDecoder::Payload::fromMessage(_message);
    for (int i = 0; i < _fields->count(); ++i) {
        const QPair<int, int> &mapping = _fieldMapping.at(i);
        if ((mapping.first < 0) || (static_cast<unsigned int>(mapping.first) >= info->num_fields)) {
            continue;
        }
        const mavlink_field_info_t &descriptor = info->fields[mapping.first];
        auto *field = static_cast<MOXMAVLinkMessageField *>(_fields->objectAt(i));
        const MAVLinkFieldDecoder::Value value = MAVLinkFieldDecoder::decode(_message.msgid, descriptor, mapping.second, payload);
        if (!value.decoded) {
            qCWarning(MAVLinkMessageLog) << "Unknown MAVLink field type:" << descriptor.type;
            continue;
        }
        if (descriptor.type == MAVLINK_TYPE_CHAR) {
            field->setSelectable(false);
        }
        field->updateValue(value.text, value.number);
    }
}

void MOXMAVLinkMessage::setSelected(bool selected)
{
    if (_selected == selected) {
        return;
    }
    // Decoding here fills the rows at once from the stored copy, instead of leaving old or empty
    // values until the next message arrives.
    _selected = selected;
    _updateFields();
    emit selectedChanged();
}

// A field counts as charted while it has a series. The result decides whether update() decodes an
// unselected message, so this has to run after a field joins or leaves a chart.
void MOXMAVLinkMessage::updateFieldSelection()
{
    bool charted = false;
    for (int i = 0; i < _fields->count(); ++i) {
        if (static_cast<MOXMAVLinkMessageField *>(_fields->objectAt(i))->series()) {
            charted = true;
            break;
        }
    }
    if (_fieldSelected != charted) {
        _fieldSelected = charted;
        emit fieldSelectedChanged();
    }
}

// Weights the messages since the last tick by 0.8 and the old rate by 0.2. With 10 messages per
// tick the rate goes 8, 9.6, 9.92; after the stream stops, 10 falls to 2, then 0.4. The message
// that created the stream is counted too, as _count starts at 1 and _lastCount at 0.
void MOXMAVLinkMessage::updateFrequency()
{
    const double newRate = 0.8 * static_cast<double>(_count - _lastCount) + 0.2 * _actualRateHz;
    _lastCount = _count;
    const bool changed = std::isnan(newRate) || std::isnan(_actualRateHz) || (newRate != _actualRateHz);
    _actualRateHz = newRate;
    if (changed) {
        emit actualRateHzChanged();
    }
}

void MOXMAVLinkMessage::setTargetRateHz(qint32 rate)
{
    if (_targetRateHz != rate) {
        _targetRateHz = rate;
        emit targetRateHzChanged();
    }
}
