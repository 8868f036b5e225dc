#pragma once

// The Bluetooth permission of the application. This Qt has no permission API of its own; on
// Linux BlueZ decides access when a socket opens, so the default answer is "granted". A
// platform with a permission system (or a test) installs its own provider.

#include <functional>

namespace BluetoothPermission {

enum class Status { Undetermined, Granted, Denied };

using Provider = std::function<Status()>;
using Requester = std::function<void(std::function<void(Status)> answer)>;

/// The current status (the provider's, Granted by default).
Status status();
/// Asks the user; the answer arrives through the callback (at once by default: Granted).
void request(std::function<void(Status)> answer);
/// Replaces the provider and the requester (empty functions restore the defaults).
void setProvider(Provider provider, Requester requester = Requester());

} // namespace BluetoothPermission
