#pragma once

#include <QtCore/QVariantMap>

/// The connection options of an MQTT bridge ("version", "host", "port", "tls", "subscribeTopic",
/// "publishTopic", "clientId", "caFile") and their rules. User name and password are never part
/// of them.
namespace DroviMqttOptions {

/// Port 8883, TLS on, every text empty, no "version".
QVariantMap defaults();

/// Checks input; on success output holds the normalised map with "version" 1 (the host trimmed,
/// the port as an int).
bool validate(const QVariantMap &input, QVariantMap &output);

/// The credentials rule: a user name that is a valid MQTT string (empty allowed), a password of
/// well-formed text with at most 65535 UTF-8 bytes, and no password without a user name.
bool validCredentials(const QString &username, const QString &password);

} // namespace DroviMqttOptions
