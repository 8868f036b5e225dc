#include "DroviMqttSecret.h"

#include <cstring>

namespace {

template<typename Text>
bool ownsWritableBuffer(Text &text)
{
    return text.data_ptr().isMutable() && !text.data_ptr().needsDetach();
}

} // namespace

namespace DroviMqttSecret {

bool overwrite(QByteArray &secret)
{
    if (secret.isEmpty()) {
        return true;
    }
    if (!ownsWritableBuffer(secret)) {
        return false;
    }
    // constData: data() would detach, and a detached copy is not the buffer to clear. The
    // compiler may not drop these stores although the buffer is released right after.
    explicit_bzero(const_cast<char *>(secret.constData()), size_t(secret.size()));
    return true;
}

bool overwrite(QString &secret)
{
    if (secret.isEmpty()) {
        return true;
    }
    if (!ownsWritableBuffer(secret)) {
        return false;
    }
    explicit_bzero(const_cast<QChar *>(secret.constData()), size_t(secret.size()) * sizeof(QChar));
    return true;
}

bool wipe(QByteArray &secret)
{
    const bool overwritten = overwrite(secret);
    secret.clear();
    return overwritten;
}

bool wipe(QString &secret)
{
    const bool overwritten = overwrite(secret);
    secret.clear();
    return overwritten;
}

} // namespace DroviMqttSecret
