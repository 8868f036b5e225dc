// The QML modules Aerivon.Logging and Aerivon.LogManager: the logging objects as the user
// interface sees them. Their qmldir files (and the LogManager module's QML) are compiled-in
// resources; the native types are registered here, during static initialisation, so that an
// import finds them without loading a plugin.

#include "LogEntry.h"
#include "LogManager.h"
#include "LogModel.h"
#include "MOXLoggingCategoryManager.h"
#include "MOXLoggingCategoryModels.h"

#include <QtQml/QQmlEngine>
#include <QtQml/qqmlmoduleregistration.h>
#include <QtQml/qqml.h>

// Adds one singleton, built by its factory on first use in each engine, and two models that QML
// can name but not create. The registration object at the end of the file ties this function to
// the module name, and the QML engine calls it when the module is imported.
extern "C" Q_DECL_EXPORT void qml_register_types_Aerivon_Logging()
{
    // Lives for the whole process, so a later call, even for another engine, returns before adding
    // the same types twice.
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    qmlRegisterSingletonType<MOXLoggingCategoryManager>("Aerivon.Logging", 1, 0, "MOXLoggingCategoryManager",
                                                        [](QQmlEngine *qmlEngine, QJSEngine *jsEngine) -> QObject * {
                                                            return MOXLoggingCategoryManager::create(qmlEngine, jsEngine);
                                                        });
    // The string is the error QML reports when a document tries to create the type; the name stays
    // usable, for instance as a property type.
    qmlRegisterUncreatableType<LoggingCategoryFlatModel>("Aerivon.Logging", 1, 0, "LoggingCategoryFlatModel",
                                                         QStringLiteral("Reached through MOXLoggingCategoryManager"));
    qmlRegisterUncreatableType<LoggingCategoryTreeModel>("Aerivon.Logging", 1, 0, "LoggingCategoryTreeModel",
                                                         QStringLiteral("Reached through MOXLoggingCategoryManager"));
    qmlRegisterModule("Aerivon.Logging", 1, 0);
}

extern "C" Q_DECL_EXPORT void qml_register_types_Aerivon_LogManager()
{
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    qmlRegisterSingletonType<LogManager>("Aerivon.LogManager", 1, 0, "LogManager",
                                         [](QQmlEngine *qmlEngine, QJSEngine *jsEngine) -> QObject * {
                                             return LogManager::create(qmlEngine, jsEngine);
                                         });
    qmlRegisterUncreatableType<LogEntryTableModel>("Aerivon.LogManager", 1, 0, "LogEntryTableModel",
                                                   QStringLiteral("Reached through LogManager"));
    qmlRegisterUncreatableType<LogModel>("Aerivon.LogManager", 1, 0, "LogModel", QStringLiteral("Reached through LogManager"));
    // A value type is not a QObject, so it goes in by its meta-object, which only exposes the
    // enums declared there.
    qmlRegisterUncreatableMetaObject(LogEntry::staticMetaObject, "Aerivon.LogManager", 1, 0, "LogEntry",
                                     QStringLiteral("LogEntry is a value type"));
    qmlRegisterModule("Aerivon.LogManager", 1, 0);
}

namespace AerivonLoggingQmlModulesDetail {

// Construction only stores the function under its module name; the types follow on import. The
// name must match the one used inside the function.
const QQmlModuleRegistration aerivonLoggingRegistration("Aerivon.Logging", qml_register_types_Aerivon_Logging);
const QQmlModuleRegistration aerivonLogManagerRegistration("Aerivon.LogManager", qml_register_types_Aerivon_LogManager);

} // namespace AerivonLoggingQmlModulesDetail
