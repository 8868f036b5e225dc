/*
 * Computes the checksum one byte at a time with shifts and XORs, without a lookup table.
 */
#include "MOXCrc16.h"

namespace MOXCrc16 {

uint16_t ccitt(QByteArrayView bytes, uint16_t crc)
{
    for (const char c : bytes) {
        uint16_t x = uint16_t((crc >> 8) ^ uint8_t(c));
        x = uint16_t(x ^ (x >> 4));
        crc = uint16_t((crc << 8) ^ (x << 12) ^ (x << 5) ^ x);
    }
    return crc;
}

} // namespace MOXCrc16
