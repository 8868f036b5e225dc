#include "MOXPlatform.h"

#include <QtCore/QCoreApplication>

#include <cstdio>

#include "FramePacer.h"
#include "MOXCrashHandler.h"
#include "MemoryAllocatorTuning.h"
#include "RunGuard.h"

QString Platform::runGuardKey()
{
    return QStringLiteral("%1 RunGuardKey").arg(QStringLiteral(MOX_APPLICATION_NAME));
}

std::optional<int> Platform::initialize(const MOXCommandLineParser::CommandLineParseResult &args)
{
    if (!args.allowMultiple) {
        // Lives until the process ends; a normal exit releases the lock and removes the file.
        static RunGuard guard(runGuardKey());
        if (!guard.tryAcquire()) {
            const QString message = QCoreApplication::translate("main",
                "A second instance of %1 is already running. Please close the other instance and try again.")
                .arg(QStringLiteral(MOX_APPLICATION_NAME));
            std::fprintf(stderr, "Error: %s\n", message.toLocal8Bit().constData());
            std::fflush(stderr);
            // No message box: no GUI application object exists yet at this point.
            return -1;
        }
    }

    // The Windows console, error-mode, runtime-report and Direct3D choices have no counterpart
    // here; QSG_RHI_BACKEND is left to Qt.

    MOXCrashHandler::install();

    // Before any window: frame-sized blocks of the software renderer stay with the process.
    (void) MemoryAllocatorTuning::keepFrameSizedBlocks();
    (void) MemoryAllocatorTuning::freeSmallBlocksAtOnce();

    if (args.useSwRast) {
        qputenv("QSG_RHI_PREFER_SOFTWARE_RENDERER", "1");
        // OpenGL through Mesa takes its software rasteriser from this one.
        qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    }

    // A window draws its next frame a moment after something changed. Without a display's
    // vertical sync to wait for that moment is 5 ms, and a window fed fast telemetry draws 200
    // frames a second; 16 ms is a 60 Hz screen's frame. A window drawn by the processor
    // (the software rasteriser, the offscreen platform) draws at most 30 frames a second: each
    // frame costs it far more than the telemetry behind it, and telemetry reaches the screen
    // 30 times a second anyway (DisplayUpdates). Its frames are paced by the program
    // (FramePacer): a change after a quiet moment is drawn at once, in the wake-up that brought
    // it, instead of in one of its own a frame later.
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME")) {
        const bool drawnByProcessor = args.useSwRast || (qgetenv("QT_QPA_PLATFORM") == "offscreen");
        if (drawnByProcessor) {
            FramePacer::preparePacing(33);
        } else {
            qputenv("QT_QPA_UPDATE_IDLE_TIME", "16");
        }
    }

    QCoreApplication::setAttribute(Qt::AA_CompressTabletEvents);
    return std::nullopt;
}
