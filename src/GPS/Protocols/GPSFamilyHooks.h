#pragma once

#include <memory>
#include <string_view>

#include "GPSReceiverTypes.h"

/// The protocol side of one receiver family: how to create its protocol, how detection
/// recognises its output, and where it logs. Every field may be empty for a family whose
/// protocol is not available.
struct GPSFamilyHooks
{
    std::unique_ptr<GPSFamilyProtocol> (*createProtocol)() = nullptr;
    std::string_view (*identifyFrame)(const GPSFrame &frame) = nullptr;
    const QLoggingCategory &(*logCategory)() = nullptr;
};

/// The hooks of the family of this type. Each family protocol adds its case to the one switch in
/// GPSFamilyHooks.cpp; the family table (GPSTypes::families) takes its hooks from here.
GPSFamilyHooks gpsFamilyHooks(GPSType type);
