#pragma once

// Reads named properties of many objects of a few classes, each name looked up once per class
// (a look-up by name walks every property of the class and its bases). Names are string
// literals: they are told apart by address. A remembered index is checked against the name
// before use, since a class made at run time (a QML type) may be freed and another one made at
// the same address.

#include <QtCore/QHash>
#include <QtCore/QMetaProperty>
#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QVariant>

class ObjectPropertyReader
{
public:
    /// The property's value; invalid when the object has no such property.
    QVariant read(const QObject *object, const char *name)
    {
        const QMetaObject *metaObject = object->metaObject();
        const int index = _index(metaObject, name);
        return (index >= 0) ? metaObject->property(index).read(object) : object->property(name);
    }

    bool readBool(const QObject *object, const char *name, bool fallback)
    {
        const QVariant value = read(object, name);
        return value.isValid() ? value.toBool() : fallback;
    }

private:
    struct Entry
    {
        int index = -1;
        int propertyCount = 0;
    };

    int _index(const QMetaObject *metaObject, const char *name)
    {
        const QPair<const QMetaObject *, const char *> key(metaObject, name);
        const auto found = _entries.constFind(key);
        if (found != _entries.cend()) {
            const Entry &entry = found.value();
            const bool valid = (entry.index < 0) ? (metaObject->propertyCount() == entry.propertyCount)
                                                 : ((entry.index < metaObject->propertyCount()) && (qstrcmp(metaObject->property(entry.index).name(), name) == 0));
            if (valid) {
                return entry.index;
            }
        }
        const Entry entry{metaObject->indexOfProperty(name), metaObject->propertyCount()};
        _entries.insert(key, entry);
        return entry.index;
    }

    QHash<QPair<const QMetaObject *, const char *>, Entry> _entries;
};
