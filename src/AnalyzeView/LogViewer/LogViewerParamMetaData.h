#pragma once

// Adds description, units, decimals and enumeration texts to the parameter list of a read flight
// log, from the same metadata files the live parameter editor uses.

#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <functional>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(LogViewerParamMetaDataLog)

class ParameterMetaData;

namespace LogViewerParamMetaData {

// For every map of the list that the metadata knows, sets "decimalPlaces", "units",
// "shortDescription", "enumStrings" and "enumValues". The metadata object must live on the
// calling thread.
void enrichFromMetaData(QVariantList &parameters, ParameterMetaData *metaData);

// Chooses the ArduPilot metadata file of the vehicle and firmware version (-1 when unknown),
// loads it and enriches the list from it.
void enrichForAPM(QVariantList &parameters, const QString &vehicleType, int versionMajor, int versionMinor);

// "Copter", "Plane", "Rover" or "Sub" for the four ArduPilot vehicle names; empty otherwise.
QString apmVehicleStem(const QString &vehicleType);

// The metadata resource for the vehicle stem and version, the newest that exists at or below the
// version; empty when none exists. exists defaults to a resource look-up.
QString findAPMMetaDataFile(const QString &stem, int versionMajor, int versionMinor,
                            const std::function<bool(const QString &)> &exists = {});

} // namespace LogViewerParamMetaData
