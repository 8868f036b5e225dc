#include "Viewer3DQmlModule.h"

#include <QtQml/qqmlextensionplugin.h>

#include "OsmQmlTypes.h"
#include "Viewer3DManager.h"

void qml_register_types_Aerivon_Viewer3D();

void Viewer3DQmlModule::ensureRegistered()
{
    // Referencing the generated registration function keeps its object file (and with it the
    // module's registration with the engine) in the program.
    volatile auto keep = &qml_register_types_Aerivon_Viewer3D;
    (void)keep;
    // The manager and the ground types belong to the module MOX of the core library.
    Viewer3DManager::registerQmlTypes();
    OsmQmlTypes::registerTypes();
}
