#pragma once

// Shared main() of the benchmarks that run vehicles against the station: the application, settings
// kept apart from the user's, the station's link and vehicle managers without auto-connect or the
// vehicle connect sequence, the benchmark run and the closing of every link afterwards.

#include "AutoConnectSettings.h"
#include "LinkManager.h"
#include "MAVLinkProtocol.h"
#include "MultiVehicleManager.h"
#include "SettingsManager.h"
#include "Vehicle.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>

namespace BenchVehicle {

/// Where the benchmark's settings and data files live.
enum class Paths {
    TestMode, ///< QStandardPaths test mode: separate from the user's own files
    Standard, ///< the ordinary locations of the "DroviStationBench" organisation
};

/// Runs the benchmarks given on the command line; the return value of main().
inline int runMain(int argc, char **argv, const QString &applicationName, Paths paths = Paths::TestMode)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationBench"));
    QCoreApplication::setApplicationName(applicationName);
    if (paths == Paths::TestMode) {
        QStandardPaths::setTestModeEnabled(true);
    }
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings().clear();
    SettingsManager *settings = SettingsManager::instance();
    if (!settings->initialized()) {
        settings->init();
    }
    settings->autoConnectSettings()->autoConnectUDP()->setRawValue(false);
    qRegisterMetaType<mavlink_message_t>();
    MAVLinkProtocol::instance()->init();
    MultiVehicleManager::instance()->init();
    // The benchmarks drive each exchange themselves: no connect sequence traffic.
    Vehicle::setInitialConnectEnabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    LinkManager::instance()->disconnectAllLinks();
    return 0;
}

} // namespace BenchVehicle
