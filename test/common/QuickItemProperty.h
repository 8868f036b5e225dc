#pragma once

// Reading a property of an on-screen item that a test looks up by name: the item may not be
// there yet (a page still loading, a section still hidden), and a wait on one of its values must
// then go on waiting, and a comparison fail, rather than the test crashing on a null item.

#include <QtCore/QObject>
#include <QtCore/QVariant>

namespace QuickItemProperty {

/// The item's property, or an invalid value when there is no item.
inline QVariant of(const QObject *item, const char *name)
{
    return item ? item->property(name) : QVariant();
}

} // namespace QuickItemProperty
