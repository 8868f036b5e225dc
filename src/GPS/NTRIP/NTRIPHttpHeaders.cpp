#include "NTRIPHttpHeaders.h"

namespace NTRIPHttpHeadersDetail {

bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace NTRIPHttpHeadersDetail

using namespace NTRIPHttpHeadersDetail;

void NTRIPHttpHeaders::append(QByteArrayView name, QByteArrayView value)
{
    _fields.append({name.toByteArray(), value.toByteArray()});
}

qsizetype NTRIPHttpHeaders::count(QByteArrayView name) const
{
    qsizetype n = 0;
    for (const auto &field : _fields) {
        if (sameName(field.first, name)) {
            ++n;
        }
    }
    return n;
}

QByteArray NTRIPHttpHeaders::value(QByteArrayView name) const
{
    for (const auto &field : _fields) {
        if (sameName(field.first, name)) {
            return field.second;
        }
    }
    return {};
}

QList<QByteArray> NTRIPHttpHeaders::values(QByteArrayView name) const
{
    QList<QByteArray> result;
    for (const auto &field : _fields) {
        if (sameName(field.first, name)) {
            result.append(field.second);
        }
    }
    return result;
}
