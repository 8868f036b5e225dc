#pragma once

// Overwrites a secret (a password) in the memory that holds it before that memory is released,
// so that the freed heap keeps no copy of it. Only a buffer that is the holder's alone and
// writable is overwritten: a buffer shared with another holder is left to that holder (it is
// still in use), and static text (a literal) is read-only.

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace DroviMqttSecret {

/// Overwrites the bytes with zeros when the buffer is `secret`'s alone (the size stays); true
/// when they were overwritten or there were none.
bool overwrite(QByteArray &secret);
bool overwrite(QString &secret);
/// overwrite, then empties the holder.
bool wipe(QByteArray &secret);
bool wipe(QString &secret);

} // namespace DroviMqttSecret
