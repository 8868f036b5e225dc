#pragma once

// The byte-level readers of firmware files, free of any application state so that they can be
// fuzzed on their own: Intel HEX text into address blocks, and one base64 zlib section cut out
// of the raw text of a JSON firmware file.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

namespace FirmwareImageParsing {

struct Block
{
    uint16_t address = 0;
    QByteArray bytes;
};

/// Reads Intel HEX records (data and end of file only, checksums checked, no two records for
/// the same address) into contiguous blocks; false with the reason.
bool parseIntelHex(const QByteArray &text, QList<Block> &blocks, uint32_t &byteCount, QString &errorString);

/// Cuts the base64 text that follows "<key>": " out of the raw text and inflates it to exactly
/// expectedSize bytes; false with the reason.
bool decompressSection(const QByteArray &rawText, const QString &bytesKey, int expectedSize, QByteArray &result,
                       QString &errorString);

} // namespace FirmwareImageParsing
