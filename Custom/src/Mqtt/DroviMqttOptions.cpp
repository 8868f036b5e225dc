/*
 * Checks the connection options and the credentials of an MQTT bridge. validate() goes from
 * variant types to plain values and then to the rules for host, port, topics and texts, and builds
 * the output only after the last test. Credentials take a separate path through
 * validCredentials(). No state is kept between calls.
 */
#include "DroviMqttOptions.h"

#include "DroviMqttText.h"

#include <QtCore/QUrl>
#include <QtNetwork/QHostAddress>

#include <cmath>

namespace {

// validate() demands each of these as a QString, so a missing key is refused and not read as empty
// text.
const QStringList kMqttOptionTextKeys{QStringLiteral("host"), QStringLiteral("subscribeTopic"), QStringLiteral("publishTopic"), QStringLiteral("clientId"), QStringLiteral("caFile")};

// Admits number types only: the text "8883" and the value true are refused, although QVariant
// could convert both.
bool isMqttPortNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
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
    QHostAddress address;
    // Address literals pass at once, since the colons in an IPv6 address such as ::1 would fail
    // the character loop below.
    if (address.setAddress(host)) {
        return true;
    }
    const QByteArray ace = QUrl::toAce(host);
    // toAce() gives an empty result for a name it cannot encode. The length is tested on the
    // encoded form, as 253 is the limit for a DNS name in ASCII text.
    if (ace.isEmpty() || (ace.size() > 253) || ace.startsWith('.') || ace.endsWith('.')) {
        return false;
    }
    for (const char c : ace) {
        const bool allowed = ((c >= 'a') && (c <= 'z')) || ((c >= 'A') && (c <= 'Z')) || ((c >= '0') && (c <= '9')) || (c == '-') || (c == '.');
        if (!allowed) {
            return false;
        }
    }
    return true;
}

// Plus and hash signs are MQTT wildcards, which a topic to publish to may not contain. The
// subscription is held to one exact topic as well.
bool isExactMqttTopic(const QString &topic)
{
    return isValidMqttString(topic, false) && !topic.contains(QLatin1Char('+')) && !topic.contains(QLatin1Char('#'));
}

} // namespace

namespace DroviMqttOptions {

QVariantMap defaults()
{
    return QVariantMap{
        {QStringLiteral("host"), QString()},
        {QStringLiteral("port"), 8883},
        {QStringLiteral("tls"), true},
        {QStringLiteral("subscribeTopic"), QString()},
        {QStringLiteral("publishTopic"), QString()},
        {QStringLiteral("clientId"), QString()},
        {QStringLiteral("caFile"), QString()},
    };
}

// output stays untouched on failure. Keys not read here, "version" among them, are ignored and not
// copied.
bool validate(const QVariantMap &input, QVariantMap &output)
{
    for (const QString &key : kMqttOptionTextKeys) {
        if (!input.contains(key) || (input.value(key).typeId() != QMetaType::QString)) {
            return false;
        }
    }
    // A missing key yields an invalid QVariant, which fails the type tests below.
    const QVariant portValue = input.value(QStringLiteral("port"));
    const QVariant tlsValue = input.value(QStringLiteral("tls"));
    if (!isMqttPortNumber(portValue) || (tlsValue.typeId() != QMetaType::Bool)) {
        return false;
    }
    const QString host = input.value(QStringLiteral("host")).toString().trimmed();
    const QString subscribeTopic = input.value(QStringLiteral("subscribeTopic")).toString();
    const QString publishTopic = input.value(QStringLiteral("publishTopic")).toString();
    const QString clientId = input.value(QStringLiteral("clientId")).toString();
    const QString caFile = input.value(QStringLiteral("caFile")).toString();
    const double port = portValue.toDouble();

    // Staying in double keeps bad values visible: 1883.5 fails the floor comparison and 70000 the
    // range, so int(port) below is exact.
    if (!isValidBrokerHost(host) || !std::isfinite(port) || (std::floor(port) != port) || (port < 1) || (port > 65535)) {
        return false;
    }
    // With equal topics the bridge would be subscribed to the topic it publishes to and receive
    // its own messages.
    if (!isExactMqttTopic(subscribeTopic) || !isExactMqttTopic(publishTopic) || (subscribeTopic == publishTopic)) {
        return false;
    }
    if (!isValidMqttString(clientId, true) || !isWellFormedUtf16(caFile) || caFile.contains(QChar(0))) {
        return false;
    }
    output = QVariantMap{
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

namespace {

// The length of well-formed UTF-16 text in UTF-8, without a converted copy (a password's copy
// would stay in the freed heap).
qsizetype utf8Size(QStringView text)
{
    qsizetype size = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            size += 1;
        } else if (unit < 0x800) {
            size += 2;
        } else if (QChar::isHighSurrogate(unit)) {
            // A surrogate pair is two UTF-16 units but four UTF-8 bytes, so the low half is
            // skipped.
            size += 4;
            ++i;
        } else {
            size += 3;
        }
    }
    return size;
}

} // namespace

bool validCredentials(const QString &username, const QString &password)
{
    // utf8Size() relies on paired surrogates, so the well-formedness test must come first. 65535
    // is the most that MQTT's two-byte length field can express.
    if (!isValidMqttString(username, true) || !isWellFormedUtf16(password) || (utf8Size(password) > 65535)) {
        return false;
    }
    return password.isEmpty() || !username.isEmpty();
}

} // namespace DroviMqttOptions
