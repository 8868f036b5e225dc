#pragma once

// CRC-32 of the reflected polynomial 0xEDB88320 in its two common forms: the standard one
// (initial value and final value inverted, as zlib, PNG and MAVLink's component metadata
// "file_crc" use it) and the raw running form without inversion (initial value 0), which is
// how PX4 hashes its parameter set for "_HASH_CHECK".

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstddef>
#include <cstdint>

namespace MOXCrc32 {

/// Continues a raw CRC over len bytes: no inversion before or after.
uint32_t updateRaw(uint32_t crc, const void *data, size_t len);

/// The standard CRC-32 of the bytes (crc32("123456789") == 0xCBF43926).
uint32_t standard(const QByteArray &bytes);

/// The standard CRC-32 of a whole file; false when the file cannot be read.
bool standardOfFile(const QString &fileName, uint32_t &crc);

} // namespace MOXCrc32
