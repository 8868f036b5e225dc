// Loading an OpenStreetMap city into the 3D view of the main window (a virtual X server,
// OpenGL): the longest gap between two drawn frames from choosing the file until its buildings
// are on screen (or the file is refused) and a second after, the time that takes, and the
// resident memory after it and at its peak. The window is redrawn continuously, as while a
// vehicle flies. Cases: the 3D view with no file (the reference), a city within the size limits
// (25,000 ten-cornered buildings), the city of 100,000 such buildings, past them, and 14 buildings
// of 20,400 corners whose outlines cross themselves (each going round twice, 100 m across).
//
// Each case runs in a process of its own (resident memory is per process); the cases are
// alternated over three rounds and the medians printed. Run under xvfb-run:
//   xvfb-run -a -s "-screen 0 1600x900x24" build/bench/Viewer3D/bench_Viewer3DOsmLoad

#include "PolygonShapes.h"
#include "SyntheticOsmCity.h"
#include "../UI/MainWindowTestSupport.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "BenchStatistics.h"
#include "CityMapGeometry.h"
#include "MOXTileNetworkAvailability.h"
#include "SettingsManager.h"
#include "Viewer3DManager.h"
#include "Viewer3DQmlModule.h"
#include "Viewer3DSettings.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <cmath>
#include <cstdio>
#include <map>

namespace {

constexpr int kCorners = 10;

struct Case
{
    const char *name;
    int buildings; // 0: no file; negative: that many outlines crossing themselves
};

constexpr Case kCases[] = {{"no file", 0}, {"25,000 buildings", 25000}, {"100,000 buildings", 100000}, {"14 crossing outlines", -14}};

// Resident and peak resident of this process in MiB (/proc/self/status).
void residentMiB(double &resident, double &peak)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 2) {
            if (words.at(0) == "VmRSS:") {
                resident = words.at(1).toDouble() / 1024.0;
            } else if (words.at(0) == "VmHWM:") {
                peak = words.at(1).toDouble() / 1024.0;
            }
        }
    }
}

// The city of the building benchmark: ten-cornered outlines on a grid, one to six storeys.
bool writeCity(const QString &path, int buildings)
{
    static const SyntheticOsmCityLayout layout{"<bounds minlat=\"47.39\" minlon=\"8.54\" maxlat=\"47.41\" maxlon=\"8.56\"/>",
                                               47.39, 8.54, 0.00006, 0.00006, 0.00002, 0.00002};
    return writeSyntheticOsmCity(path, buildings, kCorners, layout);
}

// `count` buildings, each a jagged outline of 20,400 corners 100 m across that goes round twice
// (it crosses itself where the second round begins).
bool writeCrossingOutlines(const QString &path, int count)
{
    QList<QVector2D> outline = PolygonShapes::twoRounds(20400).constFirst();
    for (QVector2D &point : outline) {
        point *= 0.05f;
    }
    return writeSyntheticOutlines(path, count, outline);
}

// One case in this process; prints "RESULT <gap ms> <load ms> <resident MiB> <peak MiB> <frames>".
int runCase(int buildings)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("city.osm"));
    if (((buildings > 0) && !writeCity(path, buildings)) || ((buildings < 0) && !writeCrossingOutlines(path, -buildings))) {
        return 2;
    }

    VehicleTestSupport::initApplication("bench_Viewer3DOsmLoad");
    QLoggingCategory::setFilterRules(QStringLiteral("Viewer3d.*.debug=false\nViewer3d.*.warning=false"));
    MOXTileNetworkAvailability::setForced(false); // no tiles: the ground stays plain
    Viewer3DSettings *viewer3D = SettingsManager::instance()->viewer3DSettings();
    viewer3D->enabled()->setRawValue(true);
    viewer3D->keepSceneAlive()->setRawValue(true);
    viewer3D->osmFilePath()->setRawValue(QString());
    Viewer3DQmlModule::ensureRegistered();

    std::unique_ptr<QQmlApplicationEngine> engine = MainWindowTestSupport::loadMainWindow();
    QQuickWindow *window = MainWindowTestSupport::rootWindow(*engine);
    if (!window) {
        return 3;
    }
    window->resize(1400, 860);
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) {
        return 4;
    }
    QQuickItem *loader = MainWindowTestSupport::findItem(window->contentItem(), QStringLiteral("flyView_viewer3DLoader"));
    QObject *flyView = loader ? loader->parentItem()->parentItem() : nullptr;
    auto *manager = flyView ? qobject_cast<Viewer3DManager *>(flyView->property("_viewer3DManager").value<QObject *>()) : nullptr;
    if (!manager) {
        return 5;
    }
    manager->setDisplayMode(Viewer3DManager::View3D);
    CityMapGeometry *geometry = nullptr;
    const bool opened = QTest::qWaitFor([&]() {
        QQuickItem *view = loader->property("item").value<QQuickItem *>();
        QObject *content = view ? view->property("mapContent").value<QObject *>() : nullptr;
        QObject *node = content ? content->property("item").value<QObject *>() : nullptr;
        geometry = node ? node->property("buildings").value<CityMapGeometry *>() : nullptr;
        return geometry != nullptr;
    }, 20000);
    if (!opened) {
        return 6;
    }

    // Redrawn continuously; the frames' times are taken where they are swapped (the render thread
    // of a threaded render loop).
    QElapsedTimer clock;
    clock.start();
    QMutex mutex;
    QList<qint64> swaps;
    (void) QObject::connect(window, &QQuickWindow::frameSwapped, window, [&]() {
        const QMutexLocker lock(&mutex);
        swaps.append(clock.elapsed());
    }, Qt::DirectConnection);
    QTimer redraw;
    (void) QObject::connect(&redraw, &QTimer::timeout, window, &QQuickWindow::update);
    redraw.start(10);
    QTest::qWait(1500); // the scene settles

    Viewer3DMapProvider *provider = manager->mapProvider();
    bool done = (buildings == 0);
    // Done once the whole mesh is with the renderer: at once, or its last piece.
    const auto meshShown = [&]() {
        done = (geometry->partCount() > 0) ? (geometry->shownParts() == geometry->partCount()) : !geometry->vertexBytes().isEmpty();
    };
    (void) QObject::connect(geometry, &CityMapGeometry::meshUpdated, window, meshShown);
    (void) QObject::connect(geometry, &CityMapGeometry::shownPartsChanged, window, meshShown);
    (void) QObject::connect(provider, &Viewer3DMapProvider::loadErrorChanged, window, [&]() { done = !provider->loadError().isEmpty(); });
    const qint64 start = clock.elapsed();
    {
        const QMutexLocker lock(&mutex);
        swaps.clear();
    }
    if (buildings != 0) {
        viewer3D->osmFilePath()->setRawValue(path);
    }
    (void) QTest::qWaitFor([&]() { return done; }, 300000);
    const qint64 loaded = clock.elapsed() - start;
    QTest::qWait(1000);
    redraw.stop();

    qint64 gap = 0;
    qint64 last = start;
    int frames = 0;
    {
        const QMutexLocker lock(&mutex);
        for (const qint64 swap : std::as_const(swaps)) {
            gap = std::max(gap, swap - last);
            last = swap;
        }
        frames = int(swaps.size());
    }
    double resident = 0.0;
    double peak = 0.0;
    residentMiB(resident, peak);
    std::printf("RESULT %lld %lld %.0f %.0f %d %s\n", static_cast<long long>(gap), static_cast<long long>(loaded), resident, peak, frames,
                provider->loadError().isEmpty() ? "loaded" : "refused");
    std::fflush(stdout);
    manager->setDisplayMode(Viewer3DManager::Map);
    engine.reset();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && QByteArray(argv[1]) == "--buildings") {
        QApplication application(argc, argv);
        return runCase(QByteArray(argv[2]).toInt());
    }

    QCoreApplication application(argc, argv);
    struct Figures
    {
        std::vector<double> gap, load, resident, peak;
        QString outcome;
    };
    std::map<int, Figures> figures;
    for (int round = 0; round < 3; ++round) {
        for (const Case &c : kCases) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--buildings"), QString::number(c.buildings)});
            if (!child.waitForFinished(600000) || child.exitCode() != 0) {
                std::fprintf(stderr, "case %s failed (exit %d)\n", c.name, child.exitCode());
                return 1;
            }
            for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
                const QList<QByteArray> words = line.split(' ');
                if (words.size() == 7 && words.at(0) == "RESULT") {
                    Figures &f = figures[c.buildings];
                    f.gap.push_back(words.at(1).toDouble());
                    f.load.push_back(words.at(2).toDouble());
                    f.resident.push_back(words.at(3).toDouble());
                    f.peak.push_back(words.at(4).toDouble());
                    f.outcome = QString::fromLatin1(words.at(6));
                    std::printf("round %d  %-18s  longest frame gap %5.0f ms  load %6.0f ms  resident %5.0f MiB  peak %5.0f MiB  %s frames  %s\n",
                                round + 1, c.name, f.gap.back(), f.load.back(), f.resident.back(), f.peak.back(),
                                words.at(5).constData(), words.at(6).constData());
                    std::fflush(stdout);
                }
            }
        }
    }
    std::printf("\nmedians of 3\n");
    for (const Case &c : kCases) {
        const Figures &f = figures[c.buildings];
        std::printf("%-18s  longest frame gap %5.0f ms  load %6.0f ms  resident %5.0f MiB  peak %5.0f MiB  (%s)\n", c.name,
                    BenchStatistics::median(f.gap), BenchStatistics::median(f.load), BenchStatistics::median(f.resident),
                    BenchStatistics::median(f.peak), qPrintable(f.outcome));
    }
    return 0;
}
