#include "GeoMapQmlModule.h"

#include <QtQml/qqmlextensionplugin.h>

void qml_register_types_Aerivon_GeoMap();

void GeoMapQmlModule::ensureRegistered()
{
    // Referencing the generated registration function keeps its object file (and with it the
    // module's registration with the engine) in the program.
    volatile auto keep = &qml_register_types_Aerivon_GeoMap;
    (void)keep;
}
