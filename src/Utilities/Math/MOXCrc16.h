#pragma once

// CRC-16 of the polynomial 0x1021, most significant bit first, no reflection and no final XOR
// (the CCITT family). The forms differ only in their initial value: 0 (XMODEM; Septentrio's SBF
// blocks) or 0xFFFF (CCITT-FALSE; DroneCAN's multi-frame transfers).

#include <QtCore/QByteArrayView>

#include <cstdint>

namespace MOXCrc16 {

/// Continues the CRC over the bytes: ccitt(b, ccitt(a, init)) == ccitt(a + b, init).
uint16_t ccitt(QByteArrayView bytes, uint16_t crc);

} // namespace MOXCrc16
