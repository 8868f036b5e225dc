#pragma once

// Reading ArduPilot DataFlash (.bin) logs held in memory: the message formats the log declares
// (FMT records, instance columns from FMTU records), a walk over all messages, and the
// decoding of one message payload into named values. Stateless and reentrant.

#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <cstdint>
#include <functional>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(APMDataFlashUtilityLog)

namespace APMDataFlashUtility {

constexpr uint8_t headerByte1 = 0xA3;
constexpr uint8_t headerByte2 = 0x95;
constexpr uint8_t fmtMessageType = 0x80;
constexpr int fmtMessageLength = 89;

struct MessageFormat
{
    uint8_t type = 0;
    uint8_t length = 0; // whole message, the 3 header bytes included
    QString name;
    QString format;
    QStringList columns;
    QString instanceColumn; // the column whose unit is "#", empty when none
};

using MessageHandler = std::function<bool(uint8_t type, const char *payload, int length, const MessageFormat &format)>;
using ProgressCallback = std::function<void(float fraction)>;

// Width in bytes of one field of the given format character; 0 when unsupported.
int formatCharSize(char c);

// Decodes one field; an invalid variant (with a warning) for an unsupported character or
// fewer than the field's width of bytes available.
QVariant _decodeValue(const char *data, qint64 available, char c);

// Column name -> value for one message payload; an empty map when any field fails to decode.
QMap<QString, QVariant> parseMessage(const char *data, qint64 size, const MessageFormat &format);

// Collects the formats of a log; true when at least one was found.
bool parseFmtMessages(const char *data, qint64 size, QMap<uint8_t, MessageFormat> &formats);

// Hands every complete message of a known type to `handler` (which may stop the walk by
// returning false); `progress` (optional) is called every 1000 messages. Returns the number
// of messages handed over.
int iterateMessages(const char *data, qint64 size, const QMap<uint8_t, MessageFormat> &formats, const MessageHandler &handler,
                    const ProgressCallback &progress = {});

} // namespace APMDataFlashUtility
