#pragma once

// A family protocol built by its type, in the shared protocol harness.

#include <memory>

#include "GPSProtocolHarness.h"

template<typename Protocol>
struct GPSFamilyHarness : GPSProtocolHarness<Protocol>
{
    explicit GPSFamilyHarness(GPSType type) : GPSProtocolHarness<Protocol>(gpsFamilyOf(type), std::make_unique<Protocol>()) {}
};
