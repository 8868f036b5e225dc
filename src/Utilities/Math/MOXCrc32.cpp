/*
 * Builds a 256-entry table at compile time and runs bytes through it. The raw update does the
 * work; the two standard forms wrap it with an inverted start and end.
 */
#include "MOXCrc32.h"

#include <QtCore/QFile>

#include <array>

namespace MOXCrc32Detail {

constexpr std::array<uint32_t, 256> makeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) ? ((crc >> 1) ^ 0xEDB88320u) : (crc >> 1);
        }
        table[i] = crc;
    }
    return table;
}

constexpr std::array<uint32_t, 256> table = makeTable();

} // namespace MOXCrc32Detail

uint32_t MOXCrc32::updateRaw(uint32_t crc, const void *data, size_t len)
{
    const auto *bytes = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < len; ++i) {
        // The mask keeps the index within 0 to 255 while the rest of the running value shifts
        // down.
        crc = MOXCrc32Detail::table[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
    }
    return crc;
}

uint32_t MOXCrc32::standard(const QByteArray &bytes)
{
    return ~updateRaw(0xFFFFFFFFu, bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool MOXCrc32::standardOfFile(const QString &fileName, uint32_t &crc)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    // Carried uninverted from chunk to chunk, so the result does not depend on how read() splits
    // the file. An empty file gives 0.
    uint32_t running = 0xFFFFFFFFu;
    char buffer[64 * 1024];
    while (true) {
        const qint64 count = file.read(buffer, sizeof(buffer));
        if (count < 0) {
            return false;
        }
        if (count == 0) {
            break;
        }
        running = updateRaw(running, buffer, static_cast<size_t>(count));
    }
    // Written on success only; a failed read leaves the caller's value alone.
    crc = ~running;
    return true;
}
