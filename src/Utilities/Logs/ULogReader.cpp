/*
 * Cuts a ULog byte stream into messages, reports them to a handler, and supplies the layouts and
 * typed views that make a record readable. ULogReader checks the file header, passes on the
 * definitions, calls headerComplete at the first data-section message and then delivers
 * subscriptions and records. The handler collects the formats, must resolve them once all are
 * known, and wraps each ULogData in a ULogTypedDataView to read fields by name. Resolving gives
 * each field its offset, so reads by name fail before it.
 */
#include "ULogReader.h"

#include <cstring>

namespace ULogReaderDetail {

template<typename T>
T readLE(const char *data)
{
    T value;
    // Record fields are packed, so the address may be unaligned and the bytes are copied out. The
    // value is taken in host order, which requires a little-endian host.
    std::memcpy(&value, data, sizeof(T));
    return value;
}

int primitiveSize(const QString &typeName)
{
    static const QHash<QString, int> sizes = {
        {QStringLiteral("int8_t"), 1},  {QStringLiteral("uint8_t"), 1},  {QStringLiteral("int16_t"), 2},
        {QStringLiteral("uint16_t"), 2}, {QStringLiteral("int32_t"), 4},  {QStringLiteral("uint32_t"), 4},
        {QStringLiteral("int64_t"), 8},  {QStringLiteral("uint64_t"), 8}, {QStringLiteral("float"), 4},
        {QStringLiteral("double"), 8},   {QStringLiteral("bool"), 1},     {QStringLiteral("char"), 1},
    };
    // Zero stands for "not a primitive"; _resolve then looks the name up among the log's own
    // formats.
    return sizes.value(typeName, 0);
}

bool isDefinitionType(char type)
{
    return type == 'B' || type == 'F' || type == 'I' || type == 'M' || type == 'P' || type == 'Q';
}

bool isDataSectionType(char type)
{
    // The first message of one of these types ends the definitions. 'I', 'M', 'P' and 'Q' are
    // absent because they may occur in both sections and so do not mark the change.
    return type == 'A' || type == 'R' || type == 'D' || type == 'L' || type == 'C' || type == 'S' || type == 'O';
}

} // namespace ULogReaderDetail

// ---- ULogMessageFormat ----------------------------------------------------------------------

std::shared_ptr<ULogMessageFormat> ULogMessageFormat::parse(const QByteArray &text, QString &errorString)
{
    const qsizetype colon = text.indexOf(':');
    // Covers both a missing colon (-1) and an empty name (0).
    if (colon <= 0) {
        errorString = QStringLiteral("Invalid message format: %1").arg(QString::fromLatin1(text));
        return nullptr;
    }
    auto format = std::make_shared<ULogMessageFormat>();
    format->_name = QString::fromLatin1(text.left(colon));
    const QList<QByteArray> fieldTexts = text.mid(colon + 1).split(';');
    for (const QByteArray &fieldText : fieldTexts) {
        const QByteArray trimmed = fieldText.trimmed();
        // The text normally ends in ';', which makes split return an empty last piece.
        if (trimmed.isEmpty()) {
            continue;
        }
        const qsizetype space = trimmed.indexOf(' ');
        if (space <= 0) {
            errorString = QStringLiteral("Invalid field in format %1: %2").arg(format->_name, QString::fromLatin1(trimmed));
            return nullptr;
        }
        ULogField field;
        QByteArray type = trimmed.left(space);
        field.name = QString::fromLatin1(trimmed.mid(space + 1).trimmed());
        const qsizetype bracket = type.indexOf('[');
        if (bracket >= 0) {
            bool ok = false;
            // For "float[3]" the bracket is at 5 and the size is 8, so mid(6, 1) yields "3". A
            // size of 0 is accepted; a negative arraySize is what marks a scalar elsewhere, so an
            // explicit negative number is refused.
            field.arraySize = type.mid(bracket + 1, type.size() - bracket - 2).toInt(&ok);
            if (!ok || !type.endsWith(']') || field.arraySize < 0) {
                errorString = QStringLiteral("Invalid array field in format %1: %2").arg(format->_name, QString::fromLatin1(trimmed));
                return nullptr;
            }
            type = type.left(bracket);
        }
        field.typeName = QString::fromLatin1(type);
        format->_fields.append(field);
    }
    return format;
}

QStringList ULogMessageFormat::fieldNames() const
{
    QStringList names;
    for (const ULogField &field : _fields) {
        names.append(field.name);
    }
    return names;
}

// The pointer leads into the format's own field list, which a successful resolve replaces, so it
// must not be held across that call. Among fields of the same name the first is found.
const ULogField *ULogMessageFormat::field(const QString &name) const
{
    for (const ULogField &f : _fields) {
        if (f.name == name) {
            return &f;
        }
    }
    return nullptr;
}

bool ULogMessageFormat::resolve(const QHash<QString, std::shared_ptr<ULogMessageFormat>> &formats, QString &errorString)
{
    return _resolve(formats, 0, errorString);
}

bool ULogMessageFormat::_resolve(const QHash<QString, std::shared_ptr<ULogMessageFormat>> &formats, int depth, QString &errorString)
{
    // Formats are shared between the formats that nest them, so one may have been resolved already
    // through another.
    if (isResolved()) {
        return true;
    }
    // A format that names itself, directly or through others, would nest without end.
    if (depth >= maxNestingDepth) {
        errorString = QStringLiteral("Format %1 nests deeper than %2 levels").arg(_name).arg(maxNestingDepth);
        return false;
    }
    qint64 offset = 0;
    // Offsets are worked out on a copy, so a failure halfway leaves no field list with only some
    // of its offsets set.
    QList<ULogField> fields = _fields;
    for (ULogField &field : fields) {
        qint64 elementSize = ULogReaderDetail::primitiveSize(field.typeName);
        if (elementSize == 0) {
            const auto nested = formats.value(field.typeName);
            if (!nested) {
                errorString = QStringLiteral("Unknown field type %1 in format %2").arg(field.typeName, _name);
                return false;
            }
            // _resolving marks the formats on the current path of nesting. If A contains B and B
            // contains A, the inner call for B finds A marked; the first test catches a format
            // that contains itself directly.
            if (nested.get() == this || nested->_resolving) {
                errorString = QStringLiteral("Format %1 nests itself through %2").arg(_name, field.typeName);
                _resolving = false;
                return false;
            }
            _resolving = true;
            const bool nestedResolved = nested->_resolve(formats, depth + 1, errorString);
            // Cleared on success and failure alike; a mark left behind would make a later resolve
            // report a cycle that is not there.
            _resolving = false;
            if (!nestedResolved) {
                return false;
            }
            // The size is valid only now that the nested format has been resolved.
            elementSize = nested->size();
        }
        // A scalar takes one element's room, an array of size 0 takes none.
        const qint64 count = field.arraySize < 0 ? 1 : field.arraySize;
        // Every size is checked before it is added: the sum stays far from overflow.
        if (count > maxMessageSize || elementSize * count > maxMessageSize - offset) {
            errorString = QStringLiteral("Format %1 is larger than a ULog message (field %2)").arg(_name, field.name);
            return false;
        }
        // No padding is added: for "uint64_t t; float[3] v; uint8_t n" the offsets are 0, 8 and
        // 20, and the size is 21. The check above bounds the sum by maxMessageSize.
        field.offset = static_cast<int>(offset);
        field.elementSize = static_cast<int>(elementSize);
        offset += elementSize * count;
    }
    // Fields and size are stored together, once every field has fitted.
    _fields = fields;
    _size = static_cast<int>(offset);
    return true;
}

// ---- ULogTypedDataView ----------------------------------------------------------------------

ULogTypedDataView::ULogTypedDataView(const ULogData &data, const ULogMessageFormat &format)
    : _data(data)
    , _format(format)
{
}

// Every read by name passes through here before it touches the record. `bytes` is the extent the
// caller needs from the field's start. The text left in _error is not cleared by a later good
// read, so a handler can make several reads and check for an error once, as PX4ULogUtility does.
const ULogField *ULogTypedDataView::_checkedField(const QString &fieldName, int bytes) const
{
    const ULogField *field = _format.field(fieldName);
    if (!field) {
        _error = QStringLiteral("Field not found: %1").arg(fieldName);
        return nullptr;
    }
    if (field->offset < 0) {
        _error = QStringLiteral("Format %1 is not resolved").arg(_format.name());
        return nullptr;
    }
    // Records can be shorter than their format says, so the bound is the size of the actual data.
    // The sum is made in 64 bits and cannot overflow.
    if (bytes < 0 || qint64(field->offset) + qint64(bytes) > qint64(_data.data.size())) {
        _error = QStringLiteral("Message too short for field %1").arg(fieldName);
        return nullptr;
    }
    return field;
}

// On success isFloat tells which result was set, asDouble or asInt; the other keeps its old value.
// On failure the outputs are not written and _error says why.
bool ULogTypedDataView::_readScalar(const QString &fieldName, double &asDouble, qint64 &asInt, bool &isFloat) const
{
    namespace D = ULogReaderDetail;
    const ULogField *field = _format.field(fieldName);
    // A missing field passes this test on purpose: _checkedField then reports it as not found
    // rather than as a wrong type.
    if (field && (field->arraySize >= 0 || D::primitiveSize(field->typeName) == 0 || field->typeName == QLatin1String("char"))) {
        _error = QStringLiteral("Field %1 of type %2 is not a number").arg(fieldName, field->typeName);
        return false;
    }
    field = _checkedField(fieldName, field ? field->elementSize : 0);
    if (!field) {
        return false;
    }
    const char *p = _data.data.constData() + field->offset;
    const QString &t = field->typeName;
    isFloat = false;
    if (t == QLatin1String("float")) {
        isFloat = true;
        asDouble = D::readLE<float>(p);
    } else if (t == QLatin1String("double")) {
        isFloat = true;
        asDouble = D::readLE<double>(p);
    } else if (t == QLatin1String("int8_t")) {
        asInt = D::readLE<int8_t>(p);
    } else if (t == QLatin1String("uint8_t") || t == QLatin1String("bool")) {
        asInt = D::readLE<uint8_t>(p);
    } else if (t == QLatin1String("int16_t")) {
        asInt = D::readLE<int16_t>(p);
    } else if (t == QLatin1String("uint16_t")) {
        asInt = D::readLE<uint16_t>(p);
    } else if (t == QLatin1String("int32_t")) {
        asInt = D::readLE<int32_t>(p);
    } else if (t == QLatin1String("uint32_t")) {
        asInt = D::readLE<uint32_t>(p);
    } else if (t == QLatin1String("int64_t")) {
        asInt = D::readLE<int64_t>(p);
    } else {
        // Only uint64_t is left, since char and nested types were refused above. Values beyond the
        // signed range turn negative here, which is why valueUInt64 has its own path.
        asInt = static_cast<qint64>(D::readLE<uint64_t>(p));
    }
    return true;
}

quint64 ULogTypedDataView::valueUInt64(const QString &fieldName) const
{
    const ULogField *field = _format.field(fieldName);
    // A uint64_t scalar is read directly, which keeps its upper half intact. Other types take the
    // signed route, where a negative value wraps round to a large one. A result of 0 may also mean
    // failure; _error tells the two apart.
    if (field && field->typeName == QLatin1String("uint64_t") && field->arraySize < 0) {
        field = _checkedField(fieldName, 8);
        return field ? ULogReaderDetail::readLE<uint64_t>(_data.data.constData() + field->offset) : 0;
    }
    return static_cast<quint64>(value<qint64>(fieldName));
}

double ULogTypedDataView::element(const QString &fieldName, int index) const
{
    namespace D = ULogReaderDetail;
    const ULogField *field = _format.field(fieldName);
    if (field && (field->arraySize < 0 || index < 0 || index >= field->arraySize || field->typeName == QLatin1String("char")
                  || D::primitiveSize(field->typeName) == 0)) {
        _error = QStringLiteral("Field %1 has no numeric element %2").arg(fieldName).arg(index);
        return 0.0;
    }
    // The whole array must be present, not just the element asked for: for float[3] at offset 8
    // the record needs 20 bytes even when index is 0.
    field = _checkedField(fieldName, field ? field->elementSize * field->arraySize : 0);
    if (!field) {
        return 0.0;
    }
    // Element 2 of a float[3] at offset 8 is read at 8 + 2 * 4 = 16.
    const char *p = _data.data.constData() + field->offset + qsizetype(index) * field->elementSize;
    const QString &t = field->typeName;
    if (t == QLatin1String("float")) {
        return D::readLE<float>(p);
    }
    if (t == QLatin1String("double")) {
        return D::readLE<double>(p);
    }
    if (t == QLatin1String("int8_t")) {
        return D::readLE<int8_t>(p);
    }
    if (t == QLatin1String("uint8_t") || t == QLatin1String("bool")) {
        return D::readLE<uint8_t>(p);
    }
    if (t == QLatin1String("int16_t")) {
        return D::readLE<int16_t>(p);
    }
    if (t == QLatin1String("uint16_t")) {
        return D::readLE<uint16_t>(p);
    }
    if (t == QLatin1String("int32_t")) {
        return D::readLE<int32_t>(p);
    }
    if (t == QLatin1String("uint32_t")) {
        return D::readLE<uint32_t>(p);
    }
    if (t == QLatin1String("int64_t")) {
        // A double holds integers exactly only up to 2^53, so larger 64-bit elements are rounded.
        return static_cast<double>(D::readLE<int64_t>(p));
    }
    return static_cast<double>(D::readLE<uint64_t>(p));
}

QString ULogTypedDataView::text(const QString &fieldName) const
{
    const ULogField *field = _format.field(fieldName);
    // Only char arrays count as text; a single char is refused here and by the numeric reads too.
    if (field && (field->typeName != QLatin1String("char") || field->arraySize < 0)) {
        _error = QStringLiteral("Field %1 of type %2 is not text").arg(fieldName, field->typeName);
        return QString();
    }
    field = _checkedField(fieldName, field ? field->arraySize : 0);
    if (!field) {
        return QString();
    }
    const char *p = _data.data.constData() + field->offset;
    // A text that fills its array has no terminating zero, so the length ends at the first zero or
    // at arraySize: char[8] holding "cam" and zeros gives "cam".
    return QString::fromUtf8(p, static_cast<qsizetype>(qstrnlen(p, static_cast<size_t>(field->arraySize))));
}

// ---- ULogReader -----------------------------------------------------------------------------

ULogReader::ULogReader(std::shared_ptr<ULogDataHandler> handler)
    : _handler(std::move(handler))
{
}

void ULogReader::readAll(const char *data, qint64 size)
{
    // A single pass over the whole buffer. An incomplete last message is left unread without an
    // error, and a buffer under 16 bytes causes no handler call at all; the caller can tell the
    // latter because headerComplete was never called.
    readAvailable(data, size);
}

// `data` must point to the start of the stream on every call, with `available` counting all bytes
// present so far, because _position is an offset from that start. Returning early keeps _position
// at the first unread byte, so a later call with more bytes resumes there. The buffer may have
// moved between calls, since no pointer into it is kept.
void ULogReader::readAvailable(const char *data, qint64 available)
{
    namespace D = ULogReaderDetail;
    if (!data || _failed) {
        return;
    }
    if (_position < 16) {
        if (available < 16) {
            return; // not even a file header yet
        }
        if (std::memcmp(data, fileMagic, sizeof(fileMagic)) != 0) {
            // The only error here reported as not recoverable. Once _failed is set, further calls
            // return at once, so the handler hears of it a single time.
            _failed = true;
            _handler->error(QStringLiteral("Invalid file format (incorrect header bytes)"), false);
            return;
        }
        // The last eight of the 16 header bytes hold this number; it is reported once, because
        // _position moves past the header right after.
        _handler->fileHeader(D::readLE<uint64_t>(data + 8));
        _position = 16;
    }

    const QByteArray sync = QByteArray::fromRawData(reinterpret_cast<const char *>(syncMagic), sizeof(syncMagic));
    while (true) {
        if (_seekingSync) {
            const QByteArray haystack = QByteArray::fromRawData(data, available);
            const qsizetype found = haystack.indexOf(sync, _position);
            if (found < 0) {
                // Keep the last bytes: a marker may straddle this and the next piece.
                _position = std::max(_position, available - static_cast<qint64>(sizeof(syncMagic)) + 1);
                return;
            }
            // Normal reading resumes right behind the marker.
            _position = found + static_cast<qint64>(sizeof(syncMagic));
            _seekingSync = false;
        }
        const qint64 p = _position;
        if (p + 3 > available) {
            return;
        }
        // Each message starts with a 16-bit payload length and a type byte, and the length leaves
        // out these 3 bytes: with p = 16 and length 10 the payload starts at 19 and the next
        // message at 29.
        const int length = D::readLE<uint16_t>(data + p);
        const char type = data[p + 2];
        if (p + 3 + length > available) {
            return; // the message is not complete yet
        }
        const char *payload = data + p + 3;

        // Reported before the message itself is dispatched, so the handler can resolve its formats
        // ahead of the first subscription or record. The flag makes it happen once.
        if (!_headerComplete && D::isDataSectionType(type)) {
            _headerComplete = true;
            _handler->headerComplete();
        }

        const bool known = _headerComplete ? _handleData(type, payload, length) : _handleDefinition(type, payload, length);
        if (known) {
            _position = p + 3 + length;
            continue;
        }

        // Among the definitions an unknown type is stepped over by its declared length, so the
        // definitions behind it are still read.
        if (!_headerComplete) {
            _handler->error(QStringLiteral("Unknown definition message type '%1' skipped").arg(QLatin1Char(type)), true);
            _position = p + 3 + length;
            continue;
        }
        // An unknown type in the data section means the stream is damaged: resynchronise at
        // the next sync marker.
        _handler->error(QStringLiteral("Message corruption detected at offset %1").arg(p), true);
        // The search starts one byte on rather than behind the message, because in a damaged
        // stream the length may be wrong too and could jump over the next marker.
        _position = p + 1;
        _seekingSync = true;
    }
}

// False means only that the type is unknown. A malformed message of a known type is reported as
// recoverable and still returns true, so the reader goes on by its declared length and does not
// resynchronise.
bool ULogReader::_handleDefinition(char type, const char *payload, int length)
{
    switch (type) {
    case 'B':
        return true; // flag bits: nothing this reader needs
    case 'F': {
        QString error;
        const ULogMessageFormatPtr format = ULogMessageFormat::parse(QByteArray(payload, length), error);
        if (format) {
            _handler->messageFormat(format);
        } else {
            _handler->error(error, true);
        }
        return true;
    }
    case 'I':
    case 'P':
    case 'M':
    case 'Q': {
        // 'M' and 'Q' carry one byte ahead of the key length. For 'Q' the key length is thus at
        // payload[1] and the key at payload[2]; for 'I' and 'P' they are at 0 and 1.
        const int skip = (type == 'M' || type == 'Q') ? 1 : 0;
        if (length < skip + 1) {
            _handler->error(QStringLiteral("Truncated '%1' message").arg(QLatin1Char(type)), true);
            return true;
        }
        // Read as unsigned: where char is signed, a key length above 127 would otherwise turn
        // negative and pass the check below.
        const int keyLength = static_cast<uint8_t>(payload[skip]);
        if (skip + 1 + keyLength > length) {
            _handler->error(QStringLiteral("Truncated '%1' message").arg(QLatin1Char(type)), true);
            return true;
        }
        const QString key = QString::fromLatin1(payload + skip + 1, keyLength);
        // The value is whatever follows the key: an 'I' message of length 20 with a 12-byte key
        // leaves 20 - 0 - 1 - 12 = 7 bytes. It may be empty.
        const QByteArray value(payload + skip + 1 + keyLength, length - skip - 1 - keyLength);
        if (type == 'P') {
            _handler->parameter(key, value);
        } else if (type == 'Q') {
            _handler->parameterDefault(static_cast<uint8_t>(payload[0]), key, value);
        } else {
            // 'I' and 'M' both end here; the leading byte of 'M' is not passed on.
            _handler->messageInfo(key, value);
        }
        return true;
    }
    default:
        return false;
    }
}

// Follows the same rule as _handleDefinition: false is kept for unknown types and makes
// readAvailable search for the next sync marker.
bool ULogReader::_handleData(char type, const char *payload, int length)
{
    namespace D = ULogReaderDetail;
    switch (type) {
    case 'A': {
        // One byte for multiId and two for msgId; a length of exactly 3 gives an empty name.
        if (length < 3) {
            _handler->error(QStringLiteral("Truncated subscription message"), true);
            return true;
        }
        ULogSubscription subscription;
        subscription.multiId = static_cast<uint8_t>(payload[0]);
        subscription.msgId = D::readLE<uint16_t>(payload + 1);
        subscription.messageName = QString::fromLatin1(payload + 3, length - 3);
        _handler->addLoggedMessage(subscription);
        return true;
    }
    case 'D': {
        if (length < 2) {
            _handler->error(QStringLiteral("Truncated data message"), true);
            return true;
        }
        ULogData message;
        message.msgId = D::readLE<uint16_t>(payload);
        // Refers to the caller's buffer without copying, so a handler that keeps a record beyond
        // the buffer's life needs a deep copy. Field offsets count from here, behind the two msgId
        // bytes.
        message.data = QByteArray::fromRawData(payload + 2, length - 2);
        _handler->data(message);
        return true;
    }
    case 'L':
    case 'C': {
        // 'L' has a level byte and an 8-byte timestamp, 9 in all; 'C' has two more bytes between
        // them, 11 in all. Counting back 8 from the text finds the timestamp in both, at 1 or at
        // 3.
        const int fixed = (type == 'L') ? 9 : 11;
        if (length < fixed) {
            _handler->error(QStringLiteral("Truncated logging message"), true);
            return true;
        }
        const uint8_t level = static_cast<uint8_t>(payload[0]);
        const quint64 timestamp = D::readLE<uint64_t>(payload + fixed - 8);
        _handler->logging(level, timestamp, QString::fromUtf8(payload + fixed, length - fixed));
        return true;
    }
    case 'O':
        // A dropout message too short for its number is passed over without an error.
        if (length >= 2) {
            _handler->dropout(D::readLE<uint16_t>(payload));
        }
        return true;
    case 'S':
    case 'R':
    case 'B':
        // Nothing is reported for these, but they must count as known: returning false would treat
        // the stream as damaged.
        return true;
    case 'I':
    case 'M':
    case 'P':
    case 'Q':
        // Information and parameter messages may also appear between records and have the same
        // layout there.
        return _handleDefinition(type, payload, length);
    default:
        return false;
    }
}
