#pragma once

#include <optional>

/// Whether a tile that is not in the cache may be downloaded. The platform's reachability
/// information decides, erring on the side of available: only a reported "disconnected" stops
/// downloads, so a machine without a network-information backend (no network manager) still
/// loads tiles. Tests can force either answer.
namespace MOXTileNetworkAvailability {

bool isAvailable();
/// Forces the answer; std::nullopt returns to the platform's information.
void setForced(std::optional<bool> available);

} // namespace MOXTileNetworkAvailability
