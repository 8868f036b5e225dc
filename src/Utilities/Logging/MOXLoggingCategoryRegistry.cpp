#include "MOXLoggingCategoryRegistry.h"

#include <QtCore/QMetaObject>
#include <QtCore/QMutex>
#include <QtCore/QSet>

namespace {

struct MOXCategoryRegistryData
{
    QMutex mutex;
    QStringList names;
    QSet<QString> known;
    QPointer<QObject> receiver;
    MOXLoggingCategoryRegistry::Listener callback;
};

// Function-local static: usable from the first registration of the static pass on, whatever
// the order in which translation units are initialised.
MOXCategoryRegistryData &moxCategoryRegistry()
{
    static MOXCategoryRegistryData data;
    return data;
}

} // namespace

QStringList MOXLoggingCategoryRegistry::registeredNames()
{
    MOXCategoryRegistryData &reg = moxCategoryRegistry();
    const QMutexLocker locker(&reg.mutex);
    return reg.names;
}

QStringList MOXLoggingCategoryRegistry::installListener(QObject *receiver, Listener callback)
{
    MOXCategoryRegistryData &reg = moxCategoryRegistry();
    const QMutexLocker locker(&reg.mutex);
    reg.receiver = receiver;
    reg.callback = std::move(callback);
    return reg.names;
}

void registerLoggingCategory(const QString &name)
{
    MOXCategoryRegistryData &reg = moxCategoryRegistry();
    const QMutexLocker locker(&reg.mutex);
    if (reg.known.contains(name)) {
        return;
    }
    reg.known.insert(name);
    reg.names.append(name);
    if (reg.receiver && reg.callback) {
        // The QPointer is re-checked on the receiver's thread: a receiver destroyed in between
        // drops the call, since queued calls bound to a context object die with it.
        QObject *const receiver = reg.receiver.data();
        QMetaObject::invokeMethod(receiver, [callback = reg.callback, name]() { callback(name); }, Qt::QueuedConnection);
    }
}

void registerLoggingCategory(const char *name)
{
    registerLoggingCategory(QString::fromLatin1(name));
}

void registerLoggingCategories(std::span<const char *const> names)
{
    for (const char *name : names) {
        registerLoggingCategory(name);
    }
}
