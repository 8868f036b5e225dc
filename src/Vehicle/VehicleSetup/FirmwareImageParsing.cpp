/*
 * Turns untrusted firmware bytes into checked data without keeping any state between calls. The
 * HEX reader goes line by line, verifies each record and merges neighbouring records into blocks
 * until the end record. The section reader finds a quoted value in JSON text, decodes and inflates
 * it, and compares the result with the stated size. Both report through a bool and an error text,
 * and both reset their outputs at the start.
 */
#include "FirmwareImageParsing.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QtEndian>

namespace FirmwareImageParsing {

namespace {

// A free function has no class context for translation, so the texts are looked up under
// "FirmwareImage", the context its class members use as well.
QString tr(const char *text)
{
    return QCoreApplication::translate("FirmwareImage", text);
}

// Two hexadecimal digits at `pos` of the line; false when fewer are left or one is not hex.
bool readHexByte(const QByteArray &line, qsizetype pos, uint8_t &value)
{
    if (pos + 2 > line.size()) {
        return false;
    }
    bool ok = false;
    // The two characters are copied out because toUInt() converts the whole array it is called on.
    const uint v = QByteArray(line.constData() + pos, 2).toUInt(&ok, 16);
    if (!ok) {
        return false;
    }
    value = static_cast<uint8_t>(v);
    return true;
}

} // namespace

// Succeeds only on reaching an end-of-file record. On failure the outputs may hold the records
// read so far, so a caller must look at them only after true.
bool parseIntelHex(const QByteArray &text, QList<Block> &blocks, uint32_t &byteCount, QString &errorString)
{
    blocks.clear();
    byteCount = 0;
    const QList<QByteArray> lines = text.split('\n');
    int lineNumber = 0;
    for (const QByteArray &rawLine : lines) {
        // Trimming removes the carriage return of files with Windows line ends. A blank line
        // becomes empty and fails the colon test below.
        const QByteArray line = rawLine.trimmed();
        ++lineNumber;
        if (!line.startsWith(':')) {
            // Also what a file that ends without an end-of-file record gives.
            errorString = tr("Incorrectly formatted .ihx file, line does not begin with :");
            return false;
        }

        // Columns after the colon: count at 1, address at 3 and 5, type at 7, data from 9,
        // checksum behind the data. In :0400000001020304F2 the count is 4, so the checksum sits at
        // 9 + 2 * 4 = 17.
        uint8_t count = 0, addressHigh = 0, addressLow = 0, recordType = 0, checksum = 0;
        if (!readHexByte(line, 1, count) || !readHexByte(line, 3, addressHigh) || !readHexByte(line, 5, addressLow)
            || !readHexByte(line, 7, recordType)) {
            errorString = tr("Incorrectly formatted line in .ihx file, line too short");
            return false;
        }
        QByteArray data;
        data.reserve(count);
        // The sum is kept modulo 256. For the record above it reaches 0x0E after the data, and
        // adding the checksum 0xF2 gives 0x100, which is 0 in eight bits.
        uint8_t sum = static_cast<uint8_t>(count + addressHigh + addressLow + recordType);
        for (int i = 0; i < count; ++i) {
            uint8_t value = 0;
            if (!readHexByte(line, 9 + 2 * i, value)) {
                errorString = tr("Incorrectly formatted line in .ihx file, line too short");
                return false;
            }
            data.append(static_cast<char>(value));
            sum = static_cast<uint8_t>(sum + value);
        }
        if (!readHexByte(line, 9 + 2 * count, checksum)) {
            errorString = tr("Incorrectly formatted line in .ihx file, line too short");
            return false;
        }
        // A record whose bytes do not sum to zero was damaged: programming it would put wrong
        // bytes into the radio.
        if (static_cast<uint8_t>(sum + checksum) != 0) {
            errorString = tr("Incorrect checksum in .ihx file on line %1").arg(lineNumber);
            return false;
        }

        // Tested after the checksum, so a damaged end record does not count. Text behind the end
        // record is not looked at.
        if (recordType == 1) {
            return true;
        }
        // Extended address records are refused here as well, which is why 16 bits are enough for a
        // block address.
        if (recordType != 0) {
            errorString = tr("Unsupported record type in file: %1").arg(recordType);
            return false;
        }

        const uint32_t address = (static_cast<uint32_t>(addressHigh) << 8) | addressLow;
        // The end may touch the limit but not pass it: 16 bytes at 0xFFF0 end at 0x10000 and are
        // accepted, 17 are not.
        if (address + count > 0x10000u) {
            errorString = tr("Record on line %1 of .ihx file runs past the 64 KiB address space").arg(lineNumber);
            return false;
        }
        // Two records for the same address would program one over the other.
        for (const Block &existing : std::as_const(blocks)) {
            const uint32_t start = existing.address;
            const uint32_t end = start + static_cast<uint32_t>(existing.bytes.size());
            // Ranges are half open. With a block covering 0x0000 to 0x000F, a record of 16 bytes
            // at 0x0008 overlaps, while one at 0x0010 merely touches it and is appended to that
            // block below.
            if (count > 0 && address < end && start < address + count) {
                errorString = tr("Overlapping addresses in .ihx file at 0x%1 on line %2")
                                  .arg(address, 4, 16, QLatin1Char('0'))
                                  .arg(lineNumber);
                return false;
            }
        }

        // Only the last block can grow. A record that continues an earlier block starts a new one,
        // so the result depends on the order in the file.
        if (!blocks.isEmpty() && address == blocks.last().address + static_cast<uint32_t>(blocks.last().bytes.size())) {
            blocks.last().bytes.append(data);
        } else {
            blocks.append(Block{static_cast<uint16_t>(address), data});
        }
        byteCount += count;
    }
    errorString = tr("Incorrectly formatted .ihx file, line does not begin with :");
    return false;
}

// Works on raw text and needs no parsed document, but relies on exactly one space between the
// colon and the opening quote.
bool decompressSection(const QByteArray &rawText, const QString &bytesKey, int expectedSize, QByteArray &result,
                       QString &errorString)
{
    result.clear();
    // No autopilot flash comes near this; a larger stated size is a broken or hostile file.
    constexpr int kMaxSectionSize = 64 * 1024 * 1024;
    if (expectedSize <= 0 || expectedSize > kMaxSectionSize) {
        errorString = tr("Firmware file has invalid decompressed size for %1").arg(bytesKey);
        return false;
    }
    // The compressed bytes are cut from the raw text: they can run to megabytes, and the
    // exact layout ("key": "...") is what the build tools write.
    const QByteArray marker = '"' + bytesKey.toUtf8() + "\": \"";
    // The marker includes both quotes of the key, so searching for image does not stop at
    // image_size. If the key occurs more than once, the last one counts.
    const qsizetype markerPos = rawText.lastIndexOf(marker);
    if (markerPos < 0) {
        errorString = tr("Could not find compressed bytes for %1 in Firmware file").arg(bytesKey);
        return false;
    }
    const qsizetype start = markerPos + marker.size();
    const qsizetype end = rawText.indexOf('"', start);
    if (end < 0) {
        errorString = tr("Incorrectly formed compressed bytes section for %1 in Firmware file").arg(bytesKey);
        return false;
    }
    // Base64 has no quote character, so the next quote ends the value. Decoding stops at the first
    // illegal character instead of skipping it, which would shift the data behind it.
    const auto decoded = QByteArray::fromBase64Encoding(rawText.mid(start, end - start),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        errorString = tr("Firmware file has invalid base64 data for %1").arg(bytesKey);
        return false;
    }
    // qUncompress() expects the zlib data behind a four-byte big-endian length, which the file
    // stores separately. A size of 1000 is put in front as 00 00 03 E8.
    QByteArray withLength(4, Qt::Uninitialized);
    qToBigEndian<quint32>(static_cast<quint32>(expectedSize), withLength.data());
    withLength.append(*decoded);
    result = qUncompress(withLength);
    if (result.isEmpty()) {
        errorString = tr("Firmware file has 0 length %1").arg(bytesKey);
        return false;
    }
    // The length given to qUncompress() is an estimate for its buffer, not a guarantee, so the
    // real size is compared. The wrong data is dropped before returning.
    if (result.size() != expectedSize) {
        errorString = tr("Size for decompressed %1 does not match stored size: Expected(%1) Actual(%2)")
                          .arg(expectedSize)
                          .arg(result.size());
        result.clear();
        return false;
    }
    return true;
}

} // namespace FirmwareImageParsing
