#pragma once

// A reader of PX4 ULog files held in memory. It walks the header, the definitions section and
// the data section and reports what it finds to a ULogDataHandler; data messages can be read
// field by field through ULogTypedDataView, whose accessors report a failed access instead of
// throwing.

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>

struct ULogField
{
    QString typeName;      // "uint64_t", "float", "char", or the name of a nested format
    QString name;
    int arraySize = -1;    // -1: not an array
    int offset = -1;       // byte offset inside the message data, -1 until resolved
    int elementSize = 0;   // size of one element, 0 until resolved
};

class ULogMessageFormat
{
public:
    // Parses "name:type field;type field[n];..."; false for text that is not a format.
    static std::shared_ptr<ULogMessageFormat> parse(const QByteArray &text, QString &errorString);

    const QString &name() const { return _name; }
    const QList<ULogField> &fields() const { return _fields; }
    QStringList fieldNames() const;
    const ULogField *field(const QString &name) const;

    // Computes field offsets and sizes; nested formats are looked up in `formats`. Fails on an
    // unknown type, on nesting deeper than maxNestingDepth (a cycle included) and on a format
    // larger than one ULog message can carry.
    bool resolve(const QHash<QString, std::shared_ptr<ULogMessageFormat>> &formats, QString &errorString);
    bool isResolved() const { return _size >= 0; }
    int size() const { return _size; }

    static constexpr int maxNestingDepth = 32;
    static constexpr int maxMessageSize = 65535; // the ULog message length field is 16 bits

private:
    bool _resolve(const QHash<QString, std::shared_ptr<ULogMessageFormat>> &formats, int depth, QString &errorString);

    QString _name;
    QList<ULogField> _fields;
    int _size = -1;
    bool _resolving = false; // set while this format's nested types are being resolved
};
using ULogMessageFormatPtr = std::shared_ptr<ULogMessageFormat>;

struct ULogSubscription
{
    uint8_t multiId = 0;
    uint16_t msgId = 0;
    QString messageName;
};

struct ULogData
{
    uint16_t msgId = 0;
    QByteArray data; // the message's field bytes (a view into the log buffer)
};

// Typed access to one data message. A failed access (missing field, wrong kind, data too
// short) returns a zero value and records the failure.
class ULogTypedDataView
{
public:
    ULogTypedDataView(const ULogData &data, const ULogMessageFormat &format);

    const ULogMessageFormat &format() const { return _format; }

    template<typename T>
    T value(const QString &fieldName) const
    {
        static_assert(std::is_arithmetic_v<T>, "numeric fields only; use text() for char arrays");
        double asDouble = 0.0;
        qint64 asInt = 0;
        bool isFloat = false;
        if (!_readScalar(fieldName, asDouble, asInt, isFloat)) {
            return T{};
        }
        // Values from the file are brought into the requested type's range, never converted
        // out of it (that would be undefined behaviour).
        if constexpr (std::is_floating_point_v<T>) {
            const double v = isFloat ? asDouble : static_cast<double>(asInt);
            if (std::isnan(v)) {
                return std::numeric_limits<T>::quiet_NaN();
            }
            return static_cast<T>(std::clamp(v, double(std::numeric_limits<T>::lowest()), double(std::numeric_limits<T>::max())));
        } else {
            qint64 v = asInt;
            if (isFloat) {
                if (std::isnan(asDouble)) {
                    v = 0;
                } else if (asDouble <= -9.2233720368547758e18) {
                    v = std::numeric_limits<qint64>::min();
                } else if (asDouble >= 9.2233720368547758e18) {
                    v = std::numeric_limits<qint64>::max();
                } else {
                    v = static_cast<qint64>(asDouble);
                }
            }
            return static_cast<T>(std::clamp<qint64>(v, qint64(std::numeric_limits<T>::lowest()),
                                                     (std::is_unsigned_v<T> && sizeof(T) >= sizeof(qint64)) ? std::numeric_limits<qint64>::max()
                                                                                : qint64(std::numeric_limits<T>::max())));
        }
    }
    // Unsigned 64-bit fields (timestamps) in full range.
    quint64 valueUInt64(const QString &fieldName) const;
    QString text(const QString &fieldName) const;
    // One element of a numeric array field (for example a quaternion "q"), as a double.
    double element(const QString &fieldName, int index) const;

    bool hasError() const { return !_error.isEmpty(); }
    QString errorString() const { return _error; }

private:
    bool _readScalar(const QString &fieldName, double &asDouble, qint64 &asInt, bool &isFloat) const;
    const ULogField *_checkedField(const QString &fieldName, int bytes) const;

    const ULogData &_data;
    const ULogMessageFormat &_format;
    mutable QString _error;
};

class ULogDataHandler
{
public:
    virtual ~ULogDataHandler() = default;

    virtual void fileHeader(quint64 timestamp) { Q_UNUSED(timestamp) }
    virtual void messageInfo(const QString &key, const QByteArray &value) { Q_UNUSED(key) Q_UNUSED(value) }
    virtual void messageFormat(const ULogMessageFormatPtr &format) { Q_UNUSED(format) }
    virtual void parameter(const QString &key, const QByteArray &value) { Q_UNUSED(key) Q_UNUSED(value) }
    // A default value of a parameter; bit 0 of defaultTypes marks the system-wide default.
    virtual void parameterDefault(uint8_t defaultTypes, const QString &key, const QByteArray &value)
    {
        Q_UNUSED(defaultTypes) Q_UNUSED(key) Q_UNUSED(value)
    }
    virtual void headerComplete() {}
    virtual void addLoggedMessage(const ULogSubscription &subscription) { Q_UNUSED(subscription) }
    virtual void logging(uint8_t level, quint64 timestamp, const QString &message) { Q_UNUSED(level) Q_UNUSED(timestamp) Q_UNUSED(message) }
    virtual void data(const ULogData &data) { Q_UNUSED(data) }
    virtual void dropout(uint16_t durationMs) { Q_UNUSED(durationMs) }
    virtual void error(const QString &message, bool recoverable) { Q_UNUSED(message) Q_UNUSED(recoverable) }
};

class ULogReader
{
public:
    explicit ULogReader(std::shared_ptr<ULogDataHandler> handler);

    // Parses a whole log. Damage in the data section is reported as a recoverable error and
    // skipped up to the next sync marker; a bad file header is unrecoverable.
    void readAll(const char *data, qint64 size);

    // Incremental form of readAll: `data` is the same log buffer at every call and `available`
    // the number of its bytes present so far (never shrinking). Every message complete within
    // them is handled; the rest waits for the next call. Messages must not be read from bytes
    // beyond `available`.
    void readAvailable(const char *data, qint64 available);

    bool headerComplete() const { return _headerComplete; }
    // True once the file header (magic, version, timestamp) has been read and accepted.
    bool fileHeaderRead() const { return _position >= 16; }
    // True after an unrecoverable error; nothing more is read.
    bool failed() const { return _failed; }

    static constexpr uint8_t fileMagic[7] = {'U', 'L', 'o', 'g', 0x01, 0x12, 0x35};
    static constexpr uint8_t syncMagic[8] = {0x2F, 0x73, 0x13, 0x20, 0x25, 0x0C, 0xBB, 0x12};

private:
    bool _handleDefinition(char type, const char *payload, int length);
    bool _handleData(char type, const char *payload, int length);

    std::shared_ptr<ULogDataHandler> _handler;
    bool _headerComplete = false;
    bool _failed = false;
    bool _seekingSync = false; // damaged stream: skipping to the next sync marker
    qint64 _position = 0;      // offset of the next unread byte
};
