#pragma once

// Reader of the parameter pack "param.pck" that ArduPilot (and PX4) vehicles offer over MAVLink
// FTP: a 6-byte header (magic 0x671B or 0x671C, the number of parameters in the file and on the
// vehicle), then one record per parameter with a name that shares its first characters with the
// previous record's name, the value and optionally the parameter's default value. Zero bytes
// between records are padding. All integers are little-endian.
//
// The reader needs nothing but QtCore, so it can be exercised alone (fuzz/ParameterPackFuzzer).

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <cstdint>
#include <functional>

namespace ParameterPackFile {

constexpr uint16_t magicNoDefaults = 0x671B;
constexpr uint16_t magicWithDefaults = 0x671C;
constexpr int maxNameLength = 16;

enum PackType : uint8_t {
    PackTypeInt8 = 1,
    PackTypeInt16 = 2,
    PackTypeInt32 = 3,
    PackTypeFloat = 4,
};

struct Header {
    uint16_t magic = 0;
    uint16_t numParams = 0;
    uint16_t totalParams = 0;
};

struct Record {
    QString name;
    PackType type = PackTypeInt32;
    QVariant value;         ///< int for the integer types (sign-extended), float for PackTypeFloat
    QVariant defaultValue;  ///< invalid when the record carries no default
};

using RecordHandler = std::function<void(const Record &record)>;

/// Reads the whole pack, calling onRecord for each record in file order. False with an error
/// text when the file is malformed; the records handed out before the error stay handed out.
bool parse(const QByteArray &data, const RecordHandler &onRecord, QString &errorString, Header *header = nullptr);

/// Builds a pack from records (tests and the scripted vehicle); defaults are written when the
/// record has one and withDefaults is set.
QByteArray build(const QList<Record> &records, bool withDefaults);

} // namespace ParameterPackFile
