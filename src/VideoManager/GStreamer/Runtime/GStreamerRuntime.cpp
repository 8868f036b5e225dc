/*
 * Takes GStreamer from an unprepared process to an initialised or failed one, and records how far
 * it got in one atomic state. prepare() sets up the environment and keeps its result; the caller
 * passes a result on to initialize(), which installs the log hooks, starts GStreamer and completes
 * the setup. selfTest() runs only once the state says Initialized.
 */
#include "GStreamerRuntime.h"

#include "GStreamerEnvironment.h"
#include "GStreamerSelfTest.h"

#include "GStreamer.h"
#include "GStreamerLogging.h"

#include <QtCore/QCoreApplication>

#include <atomic>
#include <vector>

#include <gst/gst.h>

MOX_LOGGING_CATEGORY(GStreamerRuntimeLog, "Video.GStreamer.Runtime")

namespace GStreamer::Runtime {

namespace {

// The whole self-test runs within this many milliseconds.
constexpr qint64 selfTestBudgetMs = 15000;

std::atomic<quint8> runtimeState{static_cast<quint8>(State::Unprepared)};

// What the one preparation found; it is prepared on the GUI thread only.
Environment::ValidationResult preparedEnvironment;

// The log function goes first, so that GStreamer doesn't call into the Qt log while it shuts down.
void _deinitGStreamer()
{
    (void) (gst_debug_remove_log_function)(&gstreamer_log_handler);
    gst_deinit();
}

bool _initGstRuntime(const QStringList &arguments, const Environment::ValidationResult &environment)
{
    if (!environment.ok) {
        qCCritical(GStreamerLog) << "Invalid GStreamer environment configuration:" << environment.message;
        return false;
    }
    std::vector<QByteArray> texts;
    texts.reserve(static_cast<size_t>(arguments.size()));
    for (const QString &argument : arguments) {
        texts.push_back(argument.toUtf8());
    }
    // These pointers lead into the byte arrays of `texts`, which therefore is filled completely
    // beforehand and outlives the call to gst_init_check(). GStreamer may change the count and the
    // pointer; both are local, so the caller's list stays as it was.
    std::vector<char *> argv;
    for (QByteArray &text : texts) {
        argv.push_back(text.data());
    }
    int argc = static_cast<int>(argv.size());
    char **argvPointer = argv.data();
    GError *error = nullptr;
    if (!gst_init_check(&argc, &argvPointer, &error)) {
        qCCritical(GStreamerLog) << "Failed to initialize GStreamer:" << (error ? error->message : "unknown error");
        g_clear_error(&error);
        return false;
    }
    return true;
}

} // namespace

State state()
{
    return static_cast<State>(runtimeState.load());
}

Environment::ValidationResult prepare()
{
    // Whoever comes first (the video backend's start or the media device query) prepares; the
    // other is handed what that found.
    const State current = state();
    if (current == State::Prepared) {
        return preparedEnvironment;
    }
    if (current != State::Unprepared) {
        qCWarning(GStreamerRuntimeLog) << "Environment prepared again after GStreamer setup started";
    }
    const Environment::ValidationResult result = Environment::prepareEnvironment();
    preparedEnvironment = result;
    // Only Unprepared moves on to Prepared. If GStreamer is already initialised or has failed, the
    // exchange does nothing and that outcome stands.
    quint8 expected = static_cast<quint8>(State::Unprepared);
    (void) runtimeState.compare_exchange_strong(expected, static_cast<quint8>(State::Prepared));
    return result;
}

bool initialize(const QStringList &arguments, const Environment::ValidationResult &environment, std::optional<int> debugLevel)
{
    const State current = state();
    if (current == State::Initialized) {
        return true;
    }
    if (current == State::Failed) {
        return false;
    }
    if (current == State::Unprepared) {
        qCWarning(GStreamerRuntimeLog) << "Initializing GStreamer without preparing its environment";
    }
    // The flag is cleared and the handlers are installed before GStreamer starts, because the
    // plugin scan during its start is what can report the loader failure.
    pluginLoaderFailed.store(false);
    g_set_print_handler(&glib_print_handler);
    g_set_printerr_handler(&glib_printerr_handler);
    (void) g_log_set_default_handler(&glib_log_handler, nullptr);
    if (debugVariablesEmpty()) {
        // Null stands for GStreamer's default log function. It stays when a debug variable is set,
        // so the output the user asked for still appears where GStreamer writes it.
        gst_debug_remove_log_function(nullptr);
    }
    bool ok = _initGstRuntime(arguments, environment);
    if (ok) {
        // An unset or non-numeric variable reads as 0, which leaves GStreamer running until the
        // process ends.
        if (qEnvironmentVariableIntValue("MOX_GST_DEINIT") > 0) {
            qAddPostRoutine(&_deinitGStreamer);
        }
        ok = completeInit(debugLevel);
    }
    // Stored after completeInit(), whose failure makes the whole start a failure even though
    // GStreamer itself came up.
    runtimeState.store(static_cast<quint8>(ok ? State::Initialized : State::Failed));
    return ok;
}

bool selfTest()
{
    if (state() != State::Initialized) {
        qCWarning(GStreamerRuntimeLog) << "GStreamer self-test skipped: GStreamer isn't initialized";
        return false;
    }
    SelfTest::Checker checker;
    checker.appPluginDirs = Environment::appPluginDirs();
    checker.appGioModulesDir = Environment::appGioModulesDir();
    // The clock starts here; the checks then share what is left of the budget.
    checker.deadline = QDeadlineTimer(selfTestBudgetMs, Qt::CoarseTimer);
    return checker.run();
}

} // namespace GStreamer::Runtime
