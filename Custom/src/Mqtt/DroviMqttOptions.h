#pragma once

#include <QtCore/QString>
#include <QtCore/QVariantMap>

/// The MQTT text rule and the connection option rules shared by the bridge, the connection import
/// and the session catalogue.
namespace DroviMqttOptions {

/// True when `text` is usable as an MQTT string: non-empty unless `allowEmpty`, no unpaired
/// surrogate, at most 65535 bytes in UTF-8, no U+0000 and no non-character ending in FFFE/FFFF.
bool isValidMqttString(const QString &text, bool allowEmpty);

/// True when `text` holds no unpaired surrogate.
bool isValidUtf16(const QString &text);

/// Port 8883, TLS on, every text option empty (no "version" key).
QVariantMap defaultOptions();

/// Checks the connection options and, on success, fills `output` with the normalised map
/// ("version" 1, trimmed host, integer port, tls, both topics, clientId, caFile).
bool validateOptions(const QVariantMap &input, QVariantMap &output);

/// The credentials rule: a valid MQTT user name (empty allowed), a password of valid text with at
/// most 65535 UTF-8 bytes, and no password without a user name.
bool validCredentials(const QString &username, const QString &password);

} // namespace DroviMqttOptions
