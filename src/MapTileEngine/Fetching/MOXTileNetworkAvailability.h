#pragma once

#include <optional>

class QUrl;

/// Whether a tile that is not in the cache may be downloaded. The platform's reachability
/// information decides, erring on the side of available: only a reported "disconnected" stops
/// downloads, so a machine without a network-information backend (no network manager) still
/// loads tiles. The environment variable MOX_MAP_TILES_OFFLINE (any value but 0) keeps the map
/// from downloading at all: only cached tiles are shown (the test programs run that way). Tests
/// can force either answer.
namespace MOXTileNetworkAvailability {

bool isAvailable();
/// Whether the tile at `url` may be downloaded: as isAvailable, except that a server on this
/// machine or on a local network (loopback, "localhost", private and link-local addresses) is
/// reachable whatever the platform says of the wider network, which it reports as disconnected
/// without a default route.
bool isAvailable(const QUrl &url);
/// A host a download reaches without the wider network.
bool isLocalHost(const QString &host);
/// Forces the answer; std::nullopt returns to the platform's information.
void setForced(std::optional<bool> available);

} // namespace MOXTileNetworkAvailability
