#pragma once

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <span>

// Process-wide list of every logging-category name of the program. Names are entered during
// static initialisation (see LoggingCategoryList.cpp) and may be entered later from any thread.
// One listener (the category manager) receives every name once, on its own thread.
namespace MOXLoggingCategoryRegistry {

using Listener = std::function<void(const QString &name)>;

// Snapshot of the names registered so far, in registration order.
QStringList registeredNames();

// Installs the listener and returns the names registered before it, in registration order.
// Names registered afterwards reach the callback through a queued call on the receiver's
// thread, and never after the receiver has been destroyed.
QStringList installListener(QObject *receiver, Listener callback);

} // namespace MOXLoggingCategoryRegistry

// Enters one category name; a name already present (compared with regard to case) is ignored.
void registerLoggingCategory(const char *name);
void registerLoggingCategory(const QString &name);

// Enters each name of a library's fixed list, in the list's order.
void registerLoggingCategories(std::span<const char *const> names);

// Enters a fixed list of names when it is made: a library defines one at namespace scope, so that
// its names are in the registry before main runs.
struct MOXLoggingCategoryNames
{
    explicit MOXLoggingCategoryNames(std::span<const char *const> names) { registerLoggingCategories(names); }
};
