#pragma once

#include <QtCore/QStringList>

#include <optional>

#include "GStreamerEnvironment.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(GStreamerRuntimeLog)

/// The life cycle of the GStreamer run time in the process: the environment prepared once on
/// the GUI thread, GStreamer initialised once (a second attempt answers with the first
/// outcome; a failure is final), deinitialised at exit only when MOX_GST_DEINIT asks for it.
namespace GStreamer::Runtime {

enum class State : quint8 {
    Unprepared = 0,
    Prepared = 1,
    Initialized = 2,
    Failed = 3,
};

State state();
Environment::ValidationResult prepare();
bool initialize(const QStringList &arguments, const Environment::ValidationResult &environment, std::optional<int> debugLevel);
bool selfTest();

} // namespace GStreamer::Runtime
