#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QList>
#include <QtCore/QPair>

/// The header fields of one HTTP response in arrival order. Names are compared without regard
/// to ASCII case; a name may occur several times.
class NTRIPHttpHeaders
{
public:
    void append(QByteArrayView name, QByteArrayView value);
    void clear() { _fields.clear(); }

    qsizetype size() const { return _fields.size(); }
    bool isEmpty() const { return _fields.isEmpty(); }
    const QPair<QByteArray, QByteArray> &at(qsizetype index) const { return _fields.at(index); }

    bool contains(QByteArrayView name) const { return count(name) > 0; }
    /// How many fields carry this name.
    qsizetype count(QByteArrayView name) const;
    /// The value of the first field with this name, or empty.
    QByteArray value(QByteArrayView name) const;
    /// The values of every field with this name, in arrival order.
    QList<QByteArray> values(QByteArrayView name) const;

private:
    QList<QPair<QByteArray, QByteArray>> _fields;
};
