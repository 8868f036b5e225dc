#include "DroviMqttOptions.h"

#include <QtCore/QStringView>
#include <QtCore/QUrl>
#include <QtNetwork/QHostAddress>

#include <cmath>

namespace {

constexpr qsizetype kMaximumMqttStringUtf8Bytes = 65535;
constexpr qsizetype kMaximumBrokerHostLength = 253;

bool isMqttOptionNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isValidBrokerHost(const QString &host)
{
    if (host.isEmpty()) {
        return false;
    }
    QHostAddress address;
    if (address.setAddress(host)) {
        return true;
    }
    const QByteArray ace = QUrl::toAce(host);
    if (ace.isEmpty() || ace.size() > kMaximumBrokerHostLength || ace.startsWith('.') || ace.endsWith('.')) {
        return false;
    }
    for (const char c : ace) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

bool isValidExactTopic(const QString &topic)
{
    return DroviMqttOptions::isValidMqttString(topic, false) && !topic.contains(QLatin1Char('+')) && !topic.contains(QLatin1Char('#'));
}

} // namespace

namespace DroviMqttOptions {

bool isValidUtf16(const QString &text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= size || !text.at(i + 1).isLowSurrogate()) {
                return false;
            }
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

bool isValidMqttString(const QString &text, bool allowEmpty)
{
    if (text.isEmpty()) {
        return allowEmpty;
    }
    if (!isValidUtf16(text)) {
        return false;
    }
    qsizetype utf8Bytes = 0;
    for (const char32_t codePoint : QStringView(text).toUcs4()) {
        if (codePoint == 0 || (codePoint & 0xFFFEu) == 0xFFFEu) {
            return false;
        }
        utf8Bytes += codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
    }
    return utf8Bytes <= kMaximumMqttStringUtf8Bytes;
}

QVariantMap defaultOptions()
{
    return {
        {QStringLiteral("host"), QString()},
        {QStringLiteral("port"), 8883},
        {QStringLiteral("tls"), true},
        {QStringLiteral("subscribeTopic"), QString()},
        {QStringLiteral("publishTopic"), QString()},
        {QStringLiteral("clientId"), QString()},
        {QStringLiteral("caFile"), QString()},
    };
}

bool validateOptions(const QVariantMap &input, QVariantMap &output)
{
    static const QStringList textKeys = {QStringLiteral("host"), QStringLiteral("subscribeTopic"), QStringLiteral("publishTopic"),
                                         QStringLiteral("clientId"), QStringLiteral("caFile")};
    for (const QString &key : textKeys) {
        const auto it = input.constFind(key);
        if (it == input.constEnd() || it->typeId() != QMetaType::QString) {
            return false;
        }
    }
    const QVariant portValue = input.value(QStringLiteral("port"));
    const QVariant tlsValue = input.value(QStringLiteral("tls"));
    if (!isMqttOptionNumber(portValue) || tlsValue.typeId() != QMetaType::Bool) {
        return false;
    }

    const QString host = input.value(QStringLiteral("host")).toString().trimmed();
    const QString subscribeTopic = input.value(QStringLiteral("subscribeTopic")).toString();
    const QString publishTopic = input.value(QStringLiteral("publishTopic")).toString();
    const QString clientId = input.value(QStringLiteral("clientId")).toString();
    const QString caFile = input.value(QStringLiteral("caFile")).toString();
    const double port = portValue.toDouble();

    if (!isValidBrokerHost(host)) {
        return false;
    }
    if (!std::isfinite(port) || port != std::floor(port) || port < 1 || port > 65535) {
        return false;
    }
    if (!isValidExactTopic(subscribeTopic) || !isValidExactTopic(publishTopic) || subscribeTopic == publishTopic) {
        return false;
    }
    if (!isValidMqttString(clientId, true) || !isValidUtf16(caFile) || caFile.contains(QChar(0))) {
        return false;
    }

    output = {
        {QStringLiteral("version"), 1},
        {QStringLiteral("host"), host},
        {QStringLiteral("port"), int(port)},
        {QStringLiteral("tls"), tlsValue.toBool()},
        {QStringLiteral("subscribeTopic"), subscribeTopic},
        {QStringLiteral("publishTopic"), publishTopic},
        {QStringLiteral("clientId"), clientId},
        {QStringLiteral("caFile"), caFile},
    };
    return true;
}

bool validCredentials(const QString &username, const QString &password)
{
    if (!isValidMqttString(username, true) || !isValidUtf16(password)) {
        return false;
    }
    if (password.toUtf8().size() > kMaximumMqttStringUtf8Bytes) {
        return false;
    }
    return password.isEmpty() || !username.isEmpty();
}

} // namespace DroviMqttOptions
