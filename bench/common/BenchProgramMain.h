#pragma once

// The start of a benchmark that measures the real program's window, set up as the program starts.

#include "MOXApplication.h"
#include "MemoryAllocatorTuning.h"
#include "ScreenshotTestSupport.h"
#include "VehicleTestSupport.h"

#include <benchmark/benchmark.h>

#include <QtCore/QTemporaryDir>

#include <functional>

namespace BenchProgramMain {

/// Runs `body` the way the program runs: the allocator tuned as before the first window, under an
/// X server of its own with OpenGL (the benchmark starts itself again under xvfb-run; the scene
/// graph renders on its own thread, so what is measured is the GUI thread's share), a map that asks
/// no tile server, and the program's own application object with its settings in a folder of its
/// own. `body` returns the exit code.
inline int run(int argc, char **argv, const char *name, const std::function<int(int &, char **)> &body)
{
    (void) MemoryAllocatorTuning::keepFrameSizedBlocks();
    (void) MemoryAllocatorTuning::freeSmallBlocksAtOnce();
    if (const int rc = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); rc >= 0) {
        return rc;
    }
    qputenv("MOX_MAP_TILES_OFFLINE", "1");
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    MOXCommandLineParser::CommandLineParseResult args;
    MOXApplication application(argc, argv, args);
    VehicleTestSupport::initApplication(name);
    return body(argc, argv);
}

/// Runs the benchmarks the command line names.
inline void runBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

} // namespace BenchProgramMain
