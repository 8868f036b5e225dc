#pragma once

// The map-data provider, the OpenStreetMap provider and the building geometry in the module MOX,
// beside the manager whose mapProvider QML binds the geometry to.
namespace OsmQmlTypes {
void registerTypes();
}
