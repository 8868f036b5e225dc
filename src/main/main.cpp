#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtQuick/QQuickWindow>

#include <cstdio>
#include <memory>
#include <optional>

#include "DeviceSetupQmlModule.h"
#include "DroviCorePlugin.h"
#include "EventLoopExitGuard.h"
#include "ExitWatchdog.h"
#include "GPSQmlModule.h"
#include "HugePageHeap.h"
#include "LogManager.h"
#include "MOXApplication.h"
#include "MOXCommandLineParser.h"
#include "MOXMainLog.h"
#include "MOXPlatform.h"
#include "SignalHandler.h"
#include "VideoBackend.h"
#include "Viewer3DQmlModule.h"

int main(int argc, char *argv[])
{
    // 1. Command line, on a temporary core application object. Help, version, unknown options
    //    and missing values end the process inside the parser.
    MOXCommandLineParser::CommandLineParseResult args;
    {
        const QCoreApplication parseApp(argc, argv);
        args = MOXCommandLineParser::parseCommandLine();
    }

    switch (args.status) {
    case MOXCommandLineParser::Status::Error:
        std::fprintf(stderr, "%s\n", qPrintable(args.errorString.value_or(QStringLiteral("Unknown error"))));
        return 1;
    case MOXCommandLineParser::Status::HelpRequested:
    case MOXCommandLineParser::Status::VersionRequested:
        return 0;
    case MOXCommandLineParser::Status::Ok:
        break;
    }

    // The heap on huge pages: the program starts again here, once, with the C library told so
    // (before the single-instance guard takes its lock).
    HugePageHeap::restartWithHugePages(argv);

    // 2. Early platform set-up: single instance, rendering preferences, crash handling.
    if (const std::optional<int> exitCode = Platform::initialize(args)) {
        return *exitCode;
    }
    // The video backend hears of the rendering choice before the application object exists.
    VideoBackend::instance()->preferSoftwareRendering(args.useSwRast);

    // The program is the maker's product: its core plugin answers every customisation question.
    (void) DroviCorePlugin::registerAsCorePlugin();

    int exitCode = 0;
    {
        // 3. The application object: names, settings, logging filter, language.
        MOXApplication app(argc, argv, args);

        // The 3D viewer's QML types (module Aerivon.Viewer3D).
        Viewer3DQmlModule::ensureRegistered();
        // The GNSS views' native types (module Aerivon.GPS).
        GPSQmlModule::ensureRegistered();
        // The reruzaraz device setup controllers (module MOX).
        DeviceSetupQmlModule::ensureRegistered();

        // 4. Logging.
        auto *logManager = new LogManager();
        LogManager::setLogOutput(args.logOutput);
        qSetMessagePattern(QStringLiteral("%{time process}%{if-warning} Warning:%{endif}%{if-critical} Critical:%{endif} "
                                          "%{message} - %{category} - (%{function}:%{line})"));
        const QtMessageHandler previous = qInstallMessageHandler(&LogManager::messageHandler);
        // With "log-output" the manager writes the formatted line to standard error itself, so
        // the platform's default handler (which prints there too) is not called again.
        LogManager::setPreviousHandler(args.logOutput ? nullptr : previous);

        // 5. Console signals.
        auto *signalHandler = new SignalHandler(&app);
        signalHandler->setupSignalHandlers();
        (void) QObject::connect(signalHandler, &SignalHandler::terminationRequested, &app, &MOXApplication::quitWithoutAsking);

        // 6. Initialisation and boot.
        app.init();
        LogManager::applyLogLevelEnvironment();

        // 7. Event loop, or the boot test's verdict.
        if (!args.simpleBootTest) {
            qCInfo(MainLog) << "Starting application event loop";
            EventLoopExitGuard::arm();
            if (QQuickWindow *const window = app.mainRootWindow()) {
                (void) QObject::connect(window, &QQuickWindow::frameSwapped, &app, [] { EventLoopExitGuard::arm(); },
                                        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
            }
            exitCode = app.exec();
            EventLoopExitGuard::disarm();
        } else if (app.bootTestPassed()) {
            qCInfo(MainLog) << "Simple boot test completed";
            exitCode = 0;
        } else {
            qCCritical(MainLog) << "Simple boot test failed";
            exitCode = 1;
        }

        // 8. Shutdown.
        app.shutdown();
        qCInfo(MainLog) << "Exiting main";
        delete LogManager::instance();
        Q_UNUSED(logManager)
        qInstallMessageHandler(previous);
        // 9. Everything is saved. What the libraries still wait for while the application object
        //    goes (the network module's host lookups, blocked on an unreachable DNS server until
        //    its timeout) does not hold the process up.
        ExitWatchdog::arm(exitCode);
    }
    return exitCode;
}
