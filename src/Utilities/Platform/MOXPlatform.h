#pragma once

#include <optional>

#include "MOXCommandLineParser.h"

// Early platform initialisation, after the command line is parsed and before the GUI
// application object exists: the single-instance guard, rendering preferences from the command
// line, the allocator tuning for frame-sized blocks, and the fatal-signal handlers with the
// optional crash report writer.
namespace Platform {

// An exit code when the process must end at once (-1: another instance runs).
std::optional<int> initialize(const MOXCommandLineParser::CommandLineParseResult &args);

// The key of the single-instance guard: "DroviStation RunGuardKey".
QString runGuardKey();

} // namespace Platform
