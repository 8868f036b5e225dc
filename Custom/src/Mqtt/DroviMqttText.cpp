/*
 * Two checks that walk the UTF-16 units once and take a high surrogate plus the low one after it
 * as a single code point; the first also adds up the UTF-8 size without converting.
 */
#include "DroviMqttText.h"

#include <QtCore/QStringView>

bool isValidMqttString(const QString &text, bool allowEmpty)
{
    if (text.isEmpty()) {
        return allowEmpty;
    }
    qsizetype utf8Bytes = 0;
    const qsizetype count = text.size();
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t unit = text.at(i).unicode();
        char32_t codePoint = unit;
        if (QChar::isHighSurrogate(unit)) {
            if ((i + 1 >= count) || !QChar::isLowSurrogate(text.at(i + 1).unicode())) {
                return false;
            }
            codePoint = QChar::surrogateToUcs4(unit, text.at(i + 1).unicode());
            ++i;
        } else if (QChar::isLowSurrogate(unit)) {
            return false;
        }
        // The mask ignores the lowest bit, so both endings match in whatever plane: 0x1FFFF &
        // 0xFFFE gives 0xFFFE.
        if ((codePoint == 0) || ((codePoint & 0xFFFE) == 0xFFFE)) {
            return false;
        }
        // U+0041 counts 1, U+00E9 2, U+20AC 3 and a surrogate pair 4; the total must fit MQTT's
        // two-byte length prefix.
        utf8Bytes += (codePoint < 0x80) ? 1 : (codePoint < 0x800) ? 2 : (codePoint < 0x10000) ? 3 : 4;
        if (utf8Bytes > 65535) {
            return false;
        }
    }
    return true;
}

bool isWellFormedUtf16(const QString &text)
{
    const qsizetype count = text.size();
    for (qsizetype i = 0; i < count; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if ((i + 1 >= count) || !text.at(i + 1).isLowSurrogate()) {
                return false;
            }
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}
