#pragma once

#include "CameraDefinition.h"

class Fact;
class FactMetaData;
class QObject;

/// Facts of the settings a camera definition describes: each setting's metadata (type,
/// descriptions, options, default, limits, decimal places, units) and the fact that holds it.
namespace CameraSettingFacts {

/// The setting's metadata, owned by parent; null when the setting's type is unknown. A single
/// value that does not fit the type (an option, the default, a limit) is logged and left out.
FactMetaData *makeMetaData(const CameraDefinition::Parameter &parameter, QObject *parent);

/// A fact of the camera component holding the setting's default (0 without one), owned by parent.
Fact *makeFact(int componentId, const QString &name, FactMetaData *metaData, QObject *parent);

} // namespace CameraSettingFacts
