#pragma once

#include <QtCore/QString>

/// The text rule for MQTT strings (topics, client ids, user names): non-empty unless allowEmpty,
/// well-formed UTF-16, at most 65535 bytes as UTF-8, and no U+0000 or non-character ending in
/// FFFE or FFFF.
bool isValidMqttString(const QString &text, bool allowEmpty);

/// True when `text` holds no unpaired surrogate (so it converts to UTF-8 without loss).
bool isWellFormedUtf16(const QString &text);
