/*
 * Turns the bytes of a parameter pack into records and builds such bytes from records. The reader
 * moves a single position through the data and checks the remaining length before each read. It
 * keeps the last name in a buffer, because a record may store only the end of its name, so records
 * can be decoded only in file order. Reader and builder each use a helper for the values and share
 * the table of value sizes, so a new type has to be added to all three helpers.
 */
#include "ParameterPackFile.h"

#include <QtCore/QtEndian>

#include <cstring>

namespace ParameterPackFileDetail {

// A size of 0 stands for an unknown type: parse reports it as an error, and appendValue then
// appends nothing.
int valueSize(uint8_t ptype)
{
    switch (ptype) {
    case ParameterPackFile::PackTypeInt8: return 1;
    case ParameterPackFile::PackTypeInt16: return 2;
    case ParameterPackFile::PackTypeInt32: return 4;
    case ParameterPackFile::PackTypeFloat: return 4;
    default: return 0;
    }
}

// Does no length check, so the caller must make sure that valueSize bytes are there. The signed
// casts keep the sign when widening: the int8 byte 0xFF becomes -1, not 255.
QVariant readValue(uint8_t ptype, const char *bytes)
{
    switch (ptype) {
    case ParameterPackFile::PackTypeInt8: return static_cast<int>(static_cast<int8_t>(bytes[0]));
    case ParameterPackFile::PackTypeInt16: return static_cast<int>(qFromLittleEndian<int16_t>(bytes));
    case ParameterPackFile::PackTypeInt32: return static_cast<int>(qFromLittleEndian<int32_t>(bytes));
    case ParameterPackFile::PackTypeFloat: {
        // The byte order is settled on the integer first, then the bits are copied into the float.
        // Using memcpy avoids reading memory through a pointer of the wrong type.
        const uint32_t raw = qFromLittleEndian<uint32_t>(bytes);
        float value = 0.0f;
        std::memcpy(&value, &raw, sizeof(value));
        return value;
    }
    default: return QVariant();
    }
}

void appendValue(QByteArray &out, uint8_t ptype, const QVariant &value)
{
    // Large enough for the widest type. Only the first valueSize bytes are appended, so an int16
    // of 300 adds just 2C 01.
    char bytes[4] = {};
    switch (ptype) {
    case ParameterPackFile::PackTypeInt8: bytes[0] = static_cast<char>(static_cast<int8_t>(value.toInt())); break;
    case ParameterPackFile::PackTypeInt16: qToLittleEndian<int16_t>(static_cast<int16_t>(value.toInt()), bytes); break;
    case ParameterPackFile::PackTypeInt32: qToLittleEndian<int32_t>(value.toInt(), bytes); break;
    case ParameterPackFile::PackTypeFloat: {
        const float f = value.toFloat();
        uint32_t raw = 0;
        std::memcpy(&raw, &f, sizeof(raw));
        qToLittleEndian<uint32_t>(raw, bytes);
        break;
    }
    default: break;
    }
    out.append(bytes, valueSize(ptype));
}

} // namespace ParameterPackFileDetail

bool ParameterPackFile::parse(const QByteArray &data, const RecordHandler &onRecord, QString &errorString, Header *header)
{
    using namespace ParameterPackFileDetail;
    const qsizetype length = data.size();
    const char *bytes = data.constData();
    if (length < 6) {
        errorString = QStringLiteral("Could not read Header");
        return false;
    }
    Header head;
    head.magic = qFromLittleEndian<uint16_t>(bytes);
    head.numParams = qFromLittleEndian<uint16_t>(bytes + 2);
    head.totalParams = qFromLittleEndian<uint16_t>(bytes + 4);
    // Copied out before the checks below, so the caller can log the fields of a file that is then
    // refused. With fewer than 6 bytes the caller's header stays untouched.
    if (header) {
        *header = head;
    }
    if ((head.magic != magicNoDefaults) && (head.magic != magicWithDefaults)) {
        errorString = QStringLiteral("File does not start with Magic");
        return false;
    }
    // A pack holding only some of the vehicle's parameters is refused, since callers take a
    // successful parse as the full set.
    if (head.numParams != head.totalParams) {
        errorString = QStringLiteral("Partial parameter file: num_params %1 total_params %2").arg(head.numParams).arg(head.totalParams);
        return false;
    }

    qsizetype pos = 6;
    int count = 0;
    // Declared outside the loop on purpose: the shared first characters of each name are still
    // here from the record before. The extra byte is for the terminating zero.
    char name[maxNameLength + 1] = {};
    while (true) {
        // A zero cannot start a record because 0 is not a valid type. Padding is skipped only at
        // this point, so zeros inside values are kept.
        while ((pos < length) && (bytes[pos] == 0)) {
            ++pos;
        }
        if (pos >= length) {
            // The only successful end: the data must run out exactly between two records and the
            // count must match the header.
            if (count == head.numParams) {
                return true;
            }
            errorString = QStringLiteral("unexpected EOF number of parameters expected: %1 actual: %2").arg(head.numParams).arg(count);
            return false;
        }
        const uint8_t typeAndFlags = static_cast<uint8_t>(bytes[pos++]);
        // One byte holds two fields: 0x14 means type 4, a float, with flag 1, a default follows.
        const uint8_t ptype = typeAndFlags & 0x0F;
        const uint8_t flags = typeAndFlags >> 4;
        if (pos >= length) {
            errorString = QStringLiteral("Unexpected EOF while reading flags");
            return false;
        }
        const uint8_t lengths = static_cast<uint8_t>(bytes[pos++]);
        const int commonLen = lengths & 0x0F;
        // The length is stored less one, so the nibble values 0 to 15 stand for 1 to 16 new
        // characters.
        const int nameLen = (lengths >> 4) + 1;
        // Keeps the copy below inside the name buffer. 10 shared and 7 new characters make 17 and
        // are refused.
        if (commonLen + nameLen > maxNameLength) {
            errorString = QStringLiteral("common_len + name_len > 16 name_len %1 common_len %2").arg(nameLen).arg(commonLen);
            return false;
        }
        if (length - pos < nameLen) {
            errorString = QStringLiteral("Unexpected EOF while reading parameterName Expected: %1 Actual: %2").arg(nameLen).arg(length - pos);
            return false;
        }
        std::memcpy(name + commonLen, bytes + pos, static_cast<size_t>(nameLen));
        pos += nameLen;
        // Cuts off what a longer previous name left behind this one.
        name[commonLen + nameLen] = 0;

        const int size = valueSize(ptype);
        if (size == 0) {
            errorString = QStringLiteral("type is out of range %1").arg(ptype);
            return false;
        }
        const bool hasDefault = (flags & 0x01) != 0;
        // Covers the value and the default in one check, 8 bytes for a float with a default, so
        // both readValue calls below stay inside the data.
        const int needed = hasDefault ? (2 * size) : size;
        if (length - pos < needed) {
            errorString = QStringLiteral("Unexpected EOF while reading value of %1").arg(QString::fromLatin1(name));
            return false;
        }
        Record record;
        record.name = QString::fromLatin1(name, static_cast<qsizetype>(std::strlen(name)));
        if (record.name.isEmpty()) {
            errorString = QStringLiteral("parameter without a name at offset %1").arg(pos);
            return false;
        }
        record.type = static_cast<PackType>(ptype);
        record.value = readValue(ptype, bytes + pos);
        pos += size;
        if (hasDefault) {
            record.defaultValue = readValue(ptype, bytes + pos);
            pos += size;
        }
        // Counted before the handler is called, so the handler never sees more records than the
        // header announced.
        if (++count > head.numParams) {
            errorString = QStringLiteral("more parameters in file than expected. Expected: %1 Actual: %2").arg(head.numParams).arg(count);
            return false;
        }
        if (onRecord) {
            onRecord(record);
        }
    }
}

// Writes records in the order given, each name shortened against the one before it. Sorted names
// therefore give the smallest pack.
QByteArray ParameterPackFile::build(const QList<Record> &records, bool withDefaults)
{
    using namespace ParameterPackFileDetail;
    QByteArray out;
    char header[6];
    qToLittleEndian<uint16_t>(withDefaults ? magicWithDefaults : magicNoDefaults, header);
    qToLittleEndian<uint16_t>(static_cast<uint16_t>(records.count()), header + 2);
    qToLittleEndian<uint16_t>(static_cast<uint16_t>(records.count()), header + 4);
    out.append(header, 6);
    QByteArray previous;
    for (const Record &record : records) {
        const QByteArray name = record.name.toLatin1().left(maxNameLength);
        int common = 0;
        // The shared part stops at 15, the most its four bits can hold, and leaves at least one
        // character to store because a new length of zero cannot be expressed. The name ABC twice
        // in a row shares AB and stores C.
        while ((common < 15) && (common < previous.size()) && (common < name.size() - 1) && (previous.at(common) == name.at(common))) {
            ++common;
        }
        const int nameLen = static_cast<int>(name.size()) - common;
        const bool hasDefault = withDefaults && record.defaultValue.isValid();
        // The flag is set per record, so a pack built with defaults may still hold records without
        // one.
        out.append(static_cast<char>(record.type | (hasDefault ? 0x10 : 0x00)));
        // RC1_MAX after RC1_MIN shares 5 characters and stores the 2 characters AX, which gives
        // 0x15.
        out.append(static_cast<char>(common | ((nameLen - 1) << 4)));
        out.append(name.mid(common));
        appendValue(out, record.type, record.value);
        if (hasDefault) {
            appendValue(out, record.type, record.defaultValue);
        }
        // Keeps the name as cut to the maximum length, since that is what the reader will have in
        // its buffer.
        previous = name;
    }
    return out;
}
