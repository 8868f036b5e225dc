#include "GPSQmlModule.h"

void qml_register_types_Aerivon_GPS();

void GPSQmlModule::ensureRegistered()
{
    // Referencing the generated registration function keeps its object file (and with it the
    // module's registration with the engine) in the core library.
    volatile auto keep = &qml_register_types_Aerivon_GPS;
    (void)keep;
}
