// The QML module Aerivon.Compression holds no QML files and registers no types of its own (the
// archive model is a type of module MOX, reached through the objects that expose it). Its
// qmldir is compiled into the resources; this registers the module so that it imports.

#include <QtQml/qqml.h>
#include <QtQml/qqmlmoduleregistration.h>

extern "C" Q_DECL_EXPORT void qml_register_types_Aerivon_Compression()
{
    qmlRegisterModule("Aerivon.Compression", 1, 0);
}

namespace AerivonCompressionModuleDetail {
const QQmlModuleRegistration aerivonCompressionRegistration("Aerivon.Compression", qml_register_types_Aerivon_Compression);
} // namespace AerivonCompressionModuleDetail
