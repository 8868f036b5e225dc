// The offline tile-set editor in the main window, driven with the pointer and the keyboard under
// a virtual X server, against a local tile server: Settings → Maps → Offline Maps → Add opens the
// editor over the map; the view and the zoom range give the estimate; a name that is empty or
// already used, or too many tiles, keep "Download" from starting; a download fetches every tile of
// the view; Edit shows a set's figures, renames it (not to another set's name), resumes a download
// that had failures, cancels and resumes one under way, and deletes the set after asking; the default set shows the cache's totals. Pictures of the add and
// info panels in both palettes are kept in the build folder ("screenshots/offline_maps").

#include "../MapTileEngine/MapTileTestSupport.h"
#include "../UI/MainWindowTestSupport.h"
#include "AerivonQmlGlobal.h"
#include "FlightMapSettings.h"
#include "MOXCachedTileSet.h"
#include "MOXMapEngine.h"
#include "MOXMapEngineManager.h"
#include "MOXPalette.h"
#include "MOXTileNetworkAvailability.h"
#include "MapProvider.h"
#include "OfflineMapsSettings.h"
#include "QmlObjectListModel.h"
#include "ScreenshotTestSupport.h"
#include "SettingsTestHelpers.h"

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlProperty>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickItem>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using MapTileTestSupport::sqlite;

class OfflineMapEditorTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void addPanelEstimatesTheView();
    void downloadIsRefusedForBadNamesAndTooManyTiles();
    void downloadFetchesTheView();
    void infoPanelRenamesTheSet();
    void failedTilesAreResumed();
    void cancelledDownloadIsResumed();
    void deleteAsksFirst();
    void defaultSetShowsTheCache();

private:
    QList<QQuickItem *> visible(const QString &name) const { return visibleNamed(_window->contentItem(), name); }
    static QList<QQuickItem *> visibleNamed(QQuickItem *item, const QString &name);
    QQuickItem *one(const QString &name) const;
    bool tap(const QString &name);
    bool typeInto(const QString &name, const QString &text);
    QString text(const QString &name) const;
    bool enabled(const QString &name) const;
    QQuickItem *editor() const;
    bool openAddPanel();
    QQuickItem *rowFor(const QString &setName) const;
    bool openSet(const QString &setName);
    bool answerDialog(const QString &title, const QString &expectedText, bool accept);
    MOXCachedTileSet *listed(const QString &name) const;
    void saveBothPalettes(const QString &baseName);

    QTemporaryDir _dir;
    HttpTestServer _server;
    QSet<QString> _failing;
    bool _stalling = false;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;
    MOXMapEngineManager *_manager = nullptr;
    AerivonQmlGlobal *_global = nullptr;
    QString _outputDir;
};

void OfflineMapEditorTest::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the editor test runs under a virtual X server (xvfb-run)");
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_OfflineMapEditor"));
    SettingsTestHelpers::createCorePlugin();
    SettingsTestHelpers::resetStore();
    SettingsTestHelpers::freshManager();
    QVERIFY(_dir.isValid());
    QVERIFY(_server.listen());
    _server.setPrefixRoute(QStringLiteral("/tiles/"), [this](const HttpTestServer::Request &request) {
        static const QRegularExpression pattern(QStringLiteral("^/tiles/(\\d+)/(\\d+)/(\\d+)\\.png$"));
        const QRegularExpressionMatch match = pattern.match(request.path);
        if (!match.hasMatch() || _failing.contains(request.path)) {
            return HttpTestServer::Response::withStatus(404, QByteArrayLiteral("gone"));
        }
        if (_stalling) {
            // The server takes the request and never answers: the download stays under way.
            HttpTestServer::Response held = HttpTestServer::Response::ok(QByteArray(64, 'x'), QByteArrayLiteral("image/png"));
            held.stallAfterBytes = 0;
            return held;
        }
        return HttpTestServer::Response::ok(MapTileTestSupport::pngTile(match.captured(2).toInt(), match.captured(3).toInt(), match.captured(1).toInt()),
                                            QByteArrayLiteral("image/png"));
    });
    // Every map of the window, and every download, goes to the local server; the elevation
    // service too, should anything ask it.
    SettingsManager *settings = SettingsManager::instance();
    settings->appSettings()->customURL()->setRawValue(MapTileTestSupport::urlTemplate(_server, QStringLiteral("/tiles/{z}/{x}/{y}.png")));
    settings->flightMapSettings()->mapProvider()->setRawValue(QStringLiteral("CustomURL"));
    settings->flightMapSettings()->mapType()->setRawValue(QStringLiteral("Custom"));
    settings->offlineMapsSettings()->minZoomLevelDownload()->setRawValue(12);
    settings->offlineMapsSettings()->maxZoomLevelDownload()->setRawValue(13);
    MapProvider::setEndpointOverride(QStringLiteral("https://"), _server.url(QStringLiteral("/elsewhere")).toString());
    MOXMapEngine::instance()->init(_dir.filePath(QStringLiteral("cache.db")));
    MOXTileNetworkAvailability::setForced(true);
    _manager = MOXMapEngineManager::instance();

    _engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*_engine);
    QVERIFY(_window);
    _window->resize(1400, 900);
    QVERIFY(QTest::qWaitForWindowExposed(_window));
    _global = _engine->singletonInstance<AerivonQmlGlobal *>(qmlTypeId("MOX", 1, 0, "Aerivon"));
    QVERIFY(_global);
    _global->setFlightMapPosition(QGeoCoordinate(47.3977, 8.5456));
    _global->setFlightMapZoom(12);

    _outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots/offline_maps");
    QVERIFY(QDir().mkpath(_outputDir));

    QVERIFY(QMetaObject::invokeMethod(_window, "showSettingsTool", Q_ARG(QVariant, QStringLiteral("Maps"))));
    QTRY_VERIFY_WITH_TIMEOUT(one(QStringLiteral("offlineMaps_add_button")), 10000);
    // The default set is always listed.
    QTRY_VERIFY_WITH_TIMEOUT(_manager->tileSets()->count() >= 1, 20000);
}

void OfflineMapEditorTest::cleanupTestCase()
{
    _engine.reset();
    MOXMapEngine::instance()->shutdown();
    MapProvider::clearEndpointOverrides();
}

// ---- helpers ----------------------------------------------------------------------------------

QList<QQuickItem *> OfflineMapEditorTest::visibleNamed(QQuickItem *item, const QString &name)
{
    QList<QQuickItem *> found;
    if (!item || !item->isVisible()) {
        return found;
    }
    if (item->objectName() == name) {
        found << item;
    }
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        found << visibleNamed(child, name);
    }
    return found;
}

QQuickItem *OfflineMapEditorTest::one(const QString &name) const
{
    const QList<QQuickItem *> items = visible(name);
    return items.isEmpty() ? nullptr : items.first();
}

// A click at the middle of a visible item, as the pointer gives it.
bool OfflineMapEditorTest::tap(const QString &name)
{
    QQuickItem *item = nullptr;
    if (!QTest::qWaitFor([&] { return (item = one(name)) != nullptr && item->isEnabled(); }, 10000)) {
        qWarning() << "not shown or not enabled:" << name;
        return false;
    }
    const QPoint point = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, point);
    return true;
}

/// Types into a text field as the operator would: click it, select everything, type.
bool OfflineMapEditorTest::typeInto(const QString &name, const QString &value)
{
    if (!tap(name)) {
        return false;
    }
    QQuickItem *field = one(name);
    QTest::keyClick(_window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(_window, Qt::Key_Backspace);
    for (const QChar character : value) {
        QTest::keyClick(_window, character.toLatin1());
    }
    return field->property("text").toString() == value;
}

QString OfflineMapEditorTest::text(const QString &name) const
{
    QQuickItem *item = one(name);
    return item ? item->property("text").toString() : QString();
}

bool OfflineMapEditorTest::enabled(const QString &name) const
{
    QQuickItem *item = one(name);
    return item && item->isEnabled();
}

QQuickItem *OfflineMapEditorTest::editor() const
{
    return one(QStringLiteral("offlineMapEditor"));
}

bool OfflineMapEditorTest::openAddPanel()
{
    return tap(QStringLiteral("offlineMaps_add_button"))
           && QTest::qWaitFor([this] { return one(QStringLiteral("offlineMapEditor_addSetPanel")) != nullptr; }, 10000);
}

// The set's row in the page's list.
QQuickItem *OfflineMapEditorTest::rowFor(const QString &setName) const
{
    QQuickItem *row = nullptr;
    (void) QTest::qWaitFor([&] {
        for (QQuickItem *candidate : visible(QStringLiteral("offlineMapInfo"))) {
            const QObject *set = candidate->property("tileSet").value<QObject *>();
            if (set && set->property("name").toString() == setName) {
                row = candidate;
                return true;
            }
        }
        return false;
    }, 20000);
    return row;
}

// The Edit button of the set's row in the list.
bool OfflineMapEditorTest::openSet(const QString &setName)
{
    QQuickItem *row = rowFor(setName);
    if (!row) {
        qWarning() << "no row for" << setName;
        return false;
    }
    QQuickItem *edit = visibleNamed(row, QStringLiteral("offlineMapInfo_edit")).value(0);
    if (!edit) {
        return false;
    }
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, edit->mapToScene(QPointF(edit->width() / 2, edit->height() / 2)).toPoint());
    return QTest::qWaitFor([this] { return one(QStringLiteral("offlineMapEditor_infoPanel")) != nullptr; }, 10000);
}

// Answers the message dialog on screen with its accept or reject button.
bool OfflineMapEditorTest::answerDialog(const QString &title, const QString &expectedText, bool accept)
{
    if (!QTest::qWaitFor([&] { return text(QStringLiteral("popupDialog_title")) == title; }, 10000)) {
        qWarning() << "no dialog" << title << "but" << text(QStringLiteral("popupDialog_title"));
        return false;
    }
    if (!expectedText.isEmpty() && text(QStringLiteral("simpleMessageDialog_text")) != expectedText) {
        qWarning() << "dialog text" << text(QStringLiteral("simpleMessageDialog_text"));
        return false;
    }
    return tap(accept ? QStringLiteral("popupDialog_acceptButton") : QStringLiteral("popupDialog_rejectButton"))
           && QTest::qWaitFor([this] { return one(QStringLiteral("popupDialog_title")) == nullptr; }, 10000);
}

MOXCachedTileSet *OfflineMapEditorTest::listed(const QString &name) const
{
    for (int i = 0; i < _manager->tileSets()->count(); ++i) {
        auto *set = qobject_cast<MOXCachedTileSet *>(_manager->tileSets()->objectAt(i));
        if (set && set->name() == name) {
            return set;
        }
    }
    return nullptr;
}

void OfflineMapEditorTest::saveBothPalettes(const QString &baseName)
{
    const MOXPalette::Theme themes[2] = {MOXPalette::Dark, MOXPalette::Light};
    double luminance[2] = {0, 0};
    for (int t = 0; t < 2; ++t) {
        MOXPalette::setGlobalTheme(themes[t]);
        QVERIFY(QTest::qWaitForWindowExposed(_window));
        QTRY_COMPARE(MOXPalette::globalTheme(), themes[t]);
        // The maps have their tiles before the picture is taken.
        QList<QQuickItem *> maps = visible(QStringLiteral("offlineMapEditor_map")) + visible(QStringLiteral("offlineMapEditor_previewMap"));
        QVERIFY(!maps.isEmpty());
        for (QQuickItem *map : std::as_const(maps)) {
            QTRY_VERIFY_WITH_TIMEOUT(map->property("mapReady").toBool() && map->property("pendingTileCount").toInt() == 0, 20000);
        }
        // One more frame, drawn with the tiles.
        QSignalSpy swapped(_window, &QQuickWindow::frameSwapped);
        _window->update();
        QVERIFY(swapped.wait(10000));
        const QImage image = _window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(_outputDir + QStringLiteral("/%1_%2.png").arg(baseName, t == 0 ? QStringLiteral("dark") : QStringLiteral("light"))));
        QVERIFY(ScreenshotTestSupport::distinctColors(image) > 20);
        luminance[t] = ScreenshotTestSupport::meanLuminance(image);
    }
    // The panels follow the palette: the light picture is brighter.
    QVERIFY2(luminance[1] > luminance[0], qPrintable(baseName));
    MOXPalette::setGlobalTheme(MOXPalette::Dark);
}

// ---- tests ------------------------------------------------------------------------------------

void OfflineMapEditorTest::addPanelEstimatesTheView()
{
    QVERIFY(openAddPanel());
    QQuickItem *panel = editor();
    QVERIFY(panel);
    // The editor lies over the window's whole content.
    QCOMPARE(panel->size(), panel->parentItem()->size());
    QCOMPARE(panel->width(), qreal(_window->width()));
    QCOMPARE(text(QStringLiteral("offlineMapEditor_newName")), QStringLiteral("Tile Set 001"));
    // The sliders start at the stored zoom levels.
    QCOMPARE(one(QStringLiteral("offlineMapEditor_minZoom"))->property("value").toInt(), 12);
    QCOMPARE(one(QStringLiteral("offlineMapEditor_maxZoom"))->property("value").toInt(), 13);

    // The elevation companion set is not wanted here: the box goes off with a click.
    if (_manager->fetchElevation()) {
        QVERIFY(tap(QStringLiteral("offlineMapEditor_fetchElevation")));
    }
    QTRY_VERIFY(!_manager->fetchElevation());
    const quint64 twoLevels = _manager->tileCount();
    QVERIFY2(twoLevels > 20, qPrintable(QString::number(twoLevels)));
    QCOMPARE(text(QStringLiteral("offlineMapEditor_tileCount")), QLocale().toString(twoLevels));

    // Raising the minimum above the maximum raises the maximum, and both are stored; the
    // estimate follows.
    QQuickItem *minSlider = one(QStringLiteral("offlineMapEditor_minZoom"));
    minSlider->setProperty("value", 14);
    QTRY_COMPARE(one(QStringLiteral("offlineMapEditor_maxZoom"))->property("value").toInt(), 14);
    QCOMPARE(SettingsManager::instance()->offlineMapsSettings()->minZoomLevelDownload()->rawValue().toInt(), 14);
    QCOMPARE(SettingsManager::instance()->offlineMapsSettings()->maxZoomLevelDownload()->rawValue().toInt(), 14);
    QTRY_VERIFY(_manager->tileCount() > twoLevels);
    // Lowering the maximum below the minimum lowers the minimum.
    one(QStringLiteral("offlineMapEditor_maxZoom"))->setProperty("value", 12);
    QTRY_COMPARE(minSlider->property("value").toInt(), 12);
    one(QStringLiteral("offlineMapEditor_maxZoom"))->setProperty("value", 13);
    QTRY_COMPARE(_manager->tileCount(), twoLevels);

    // Zooming the map in with the wheel makes the area, and so the estimate, smaller.
    QQuickItem *map = one(QStringLiteral("offlineMapEditor_map"));
    const QPoint middle = map->mapToScene(QPointF(map->width() / 2, map->height() / 2)).toPoint();
    QWheelEvent wheel(middle, _window->mapToGlobal(middle), QPoint(), QPoint(0, 480), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(_window, &wheel);
    QTRY_VERIFY(_manager->tileCount() < twoLevels);
    QVERIFY(QMetaObject::invokeMethod(panel, "addNewSet"));  // back to the stored view
    QTRY_COMPARE(_manager->tileCount(), twoLevels);

    saveBothPalettes(QStringLiteral("add_set"));
    QVERIFY(tap(QStringLiteral("offlineMapEditor_cancel")));
    QTRY_VERIFY(!editor());
}

void OfflineMapEditorTest::downloadIsRefusedForBadNamesAndTooManyTiles()
{
    const QString storedSets = QStringLiteral("SELECT count(*) FROM TileSets");
    const QString setsBefore = sqlite(_dir.filePath(QStringLiteral("cache.db")), storedSets);
    QVERIFY(openAddPanel());

    // An empty name (also one of blanks only) cannot be downloaded.
    QVERIFY(typeInto(QStringLiteral("offlineMapEditor_newName"), QString()));
    QTRY_VERIFY(!enabled(QStringLiteral("offlineMapEditor_download")));
    QVERIFY(typeInto(QStringLiteral("offlineMapEditor_newName"), QStringLiteral("   ")));
    QTRY_VERIFY(!enabled(QStringLiteral("offlineMapEditor_download")));

    // Too many tiles for the limit: the download is refused and says why.
    OfflineMapsSettings *offline = SettingsManager::instance()->offlineMapsSettings();
    const QVariant limit = offline->maxTilesForDownload()->rawValue();
    QVERIFY(typeInto(QStringLiteral("offlineMapEditor_newName"), QStringLiteral("Too big")));
    offline->maxTilesForDownload()->setRawValue(10);
    QTRY_VERIFY(one(QStringLiteral("offlineMapEditor_tooManyTiles")));
    QVERIFY(!enabled(QStringLiteral("offlineMapEditor_download")));
    offline->maxTilesForDownload()->setRawValue(limit);
    QTRY_VERIFY(!one(QStringLiteral("offlineMapEditor_tooManyTiles")));
    QTRY_VERIFY(enabled(QStringLiteral("offlineMapEditor_download")));

    // A name that a listed set has: the panel stays open and says so; editing hides the message.
    QVERIFY(typeInto(QStringLiteral("offlineMapEditor_newName"), QStringLiteral("Default Tile Set")));
    QVERIFY(tap(QStringLiteral("offlineMapEditor_download")));
    QTRY_VERIFY(one(QStringLiteral("offlineMapEditor_duplicateName")));
    QVERIFY(editor());
    QVERIFY(tap(QStringLiteral("offlineMapEditor_newName")));
    QTest::keyClick(_window, Qt::Key_X);
    QTRY_VERIFY(!one(QStringLiteral("offlineMapEditor_duplicateName")));

    // The manager refuses the same names when asked directly, and the editor shows why.
    QVERIFY(!_manager->startDownload(QStringLiteral("Default Tile Set"), QStringLiteral("CustomURL Custom")));
    QVERIFY(answerDialog(QStringLiteral("Error Message"), QStringLiteral("Tile set with this name already exists: Default Tile Set"), false));
    QVERIFY(!_manager->startDownload(QStringLiteral("  "), QStringLiteral("CustomURL Custom")));
    QVERIFY(answerDialog(QStringLiteral("Error Message"), QStringLiteral("A tile set needs a name."), false));

    QVERIFY(tap(QStringLiteral("offlineMapEditor_cancel")));
    QTRY_VERIFY(!editor());
    QCOMPARE(sqlite(_dir.filePath(QStringLiteral("cache.db")), storedSets), setsBefore);
    QTRY_COMPARE(QString::number(_manager->tileSets()->count()), setsBefore);
}

void OfflineMapEditorTest::downloadFetchesTheView()
{
    QVERIFY(openAddPanel());
    const quint64 expected = _manager->tileCount();
    QVERIFY(typeInto(QStringLiteral("offlineMapEditor_newName"), QStringLiteral("Survey")));
    QVERIFY(tap(QStringLiteral("offlineMapEditor_download")));
    QTRY_VERIFY(!editor());

    QTRY_VERIFY_WITH_TIMEOUT(listed(QStringLiteral("Survey")), 20000);
    MOXCachedTileSet *set = listed(QStringLiteral("Survey"));
    QCOMPARE(set->totalTileCount(), quint32(expected));
    QCOMPARE(set->minZoom(), 12);
    QCOMPARE(set->maxZoom(), 13);
    QTRY_VERIFY_WITH_TIMEOUT(set->complete() && !set->downloading(), 60000);
    QCOMPARE(set->savedTileCount(), quint32(expected));
    QCOMPARE(set->errorCount(), quint32(0));
    // Every tile of the set is in the cache, linked to the set.
    QCOMPARE(sqlite(_dir.filePath(QStringLiteral("cache.db")), QStringLiteral("SELECT count(*) FROM SetTiles WHERE setID = %1").arg(set->id())),
             QString::number(expected));
    // No elevation companion was made.
    QVERIFY(!listed(QStringLiteral("Survey Elevation")));
    // The row shows the set as complete.
    QQuickItem *row = rowFor(QStringLiteral("Survey"));
    QVERIFY(row);
    QQuickItem *status = visibleNamed(row, QStringLiteral("offlineMapInfo_status")).value(0);
    QVERIFY(status);
    QTRY_COMPARE(status->property("text").toString(), set->savedTileSizeStr() + QStringLiteral(" (%1 tiles)").arg(QLocale().toString(quint64(expected))));
}

void OfflineMapEditorTest::infoPanelRenamesTheSet()
{
    QVERIFY(openSet(QStringLiteral("Survey")));
    MOXCachedTileSet *set = listed(QStringLiteral("Survey"));
    QVERIFY(set);
    QCOMPARE(text(QStringLiteral("offlineMapEditor_zoomLevels")), QStringLiteral("12 - 13"));
    QCOMPARE(text(QStringLiteral("offlineMapEditor_total")), set->totalTileCountStr() + QStringLiteral(" (") + set->totalTilesSizeStr() + QLatin1Char(')'));
    // A complete set offers neither resume nor cancel, and shows no download figures.
    QVERIFY(!one(QStringLiteral("offlineMapEditor_resume")));
    QVERIFY(!one(QStringLiteral("offlineMapEditor_cancelDownload")));
    QVERIFY(!one(QStringLiteral("offlineMapEditor_downloaded")));
    // The map shows the set's rectangle, centred.
    QQuickItem *bounds = one(QStringLiteral("offlineMapEditor_bounds"));
    QVERIFY(bounds);
    QQuickItem *map = one(QStringLiteral("offlineMapEditor_map"));
    const QGeoCoordinate center = map->property("center").value<QGeoCoordinate>();
    QVERIFY(center.latitude() < set->topleftLat() && center.latitude() > set->bottomRightLat());
    QVERIFY(center.longitude() > set->topleftLon() && center.longitude() < set->bottomRightLon());
    saveBothPalettes(QStringLiteral("set_info"));

    // An empty name cannot be kept.
    QVERIFY(typeInto(QStringLiteral("offlineMapEditor_nameField"), QString()));
    QTRY_VERIFY(!enabled(QStringLiteral("offlineMapEditor_ok")));
    // Another set's name is refused: the panel stays open and says so; editing hides the message.
    QVERIFY(typeInto(QStringLiteral("offlineMapEditor_nameField"), QStringLiteral("Default Tile Set")));
    QVERIFY(tap(QStringLiteral("offlineMapEditor_ok")));
    QTRY_VERIFY(one(QStringLiteral("offlineMapEditor_renameDuplicate")));
    QVERIFY(editor());
    QCOMPARE(set->name(), QStringLiteral("Survey"));
    QVERIFY(typeInto(QStringLiteral("offlineMapEditor_nameField"), QStringLiteral("Survey North")));
    QTRY_VERIFY(!one(QStringLiteral("offlineMapEditor_renameDuplicate")));
    QVERIFY(tap(QStringLiteral("offlineMapEditor_ok")));
    QTRY_VERIFY(!editor());
    QCOMPARE(set->name(), QStringLiteral("Survey North"));
    // The new name is stored: a reload lists it.
    _manager->loadTileSets();
    QTRY_VERIFY_WITH_TIMEOUT(listed(QStringLiteral("Survey North")), 20000);
    QVERIFY(!listed(QStringLiteral("Survey")));
}

void OfflineMapEditorTest::failedTilesAreResumed()
{
    // Somewhere no tile is cached yet; every tile of the column at the view's left edge at zoom 13
    // (away from the zoom previews in the middle) fails the first time.
    _global->setFlightMapPosition(QGeoCoordinate(46.95, 7.45));
    QVERIFY(openAddPanel());
    const quint64 expected = _manager->tileCount();
    QQuickItem *map = one(QStringLiteral("offlineMapEditor_map"));
    QGeoCoordinate edge;
    QVERIFY(QMetaObject::invokeMethod(map, "toCoordinate", Q_RETURN_ARG(QGeoCoordinate, edge), Q_ARG(QPointF, QPointF(4, map->height() / 2)), Q_ARG(bool, false)));
    const int column = int(std::floor((edge.longitude() + 180.0) / 360.0 * (1 << 13)));
    for (int y = 0; y < (1 << 13); ++y) {
        _failing.insert(QStringLiteral("/tiles/13/%1/%2.png").arg(column).arg(y));
    }
    QVERIFY(typeInto(QStringLiteral("offlineMapEditor_newName"), QStringLiteral("Gaps")));
    QVERIFY(tap(QStringLiteral("offlineMapEditor_download")));
    QTRY_VERIFY(!editor());
    QTRY_VERIFY_WITH_TIMEOUT(listed(QStringLiteral("Gaps")), 20000);
    MOXCachedTileSet *set = listed(QStringLiteral("Gaps"));
    QTRY_VERIFY_WITH_TIMEOUT(!set->downloading() && set->errorCount() > 0, 60000);
    QVERIFY(!set->complete());

    QVERIFY(openSet(QStringLiteral("Gaps")));
    QCOMPARE(text(QStringLiteral("offlineMapEditor_errorCount")), set->errorCountStr());
    QCOMPARE(text(QStringLiteral("offlineMapEditor_downloaded")), set->savedTileCountStr() + QStringLiteral(" (") + set->savedTileSizeStr() + QLatin1Char(')'));
    QVERIFY(!one(QStringLiteral("offlineMapEditor_cancelDownload")));
    _failing.clear();
    QVERIFY(tap(QStringLiteral("offlineMapEditor_resume")));
    QTRY_VERIFY_WITH_TIMEOUT(set->complete(), 60000);
    QCOMPARE(set->savedTileCount(), quint32(expected));
    // Complete: the resume button and the download figures go.
    QTRY_VERIFY(!one(QStringLiteral("offlineMapEditor_resume")));
    QVERIFY(!one(QStringLiteral("offlineMapEditor_errorCount")));
    QVERIFY(tap(QStringLiteral("offlineMapEditor_close")));
    QTRY_VERIFY(!editor());
}

void OfflineMapEditorTest::cancelledDownloadIsResumed()
{
    // Somewhere else again, so no tile of the set is cached, over three zoom levels: more tiles
    // than the first batch a download takes from the cache.
    _global->setFlightMapPosition(QGeoCoordinate(46.2, 6.15));
    QVERIFY(openAddPanel());
    one(QStringLiteral("offlineMapEditor_maxZoom"))->setProperty("value", 14);
    QTRY_VERIFY(_manager->tileCount() > 300);
    const quint64 expected = _manager->tileCount();
    // The server takes the first requests and holds them: the download is under way.
    _stalling = true;
    QVERIFY(typeInto(QStringLiteral("offlineMapEditor_newName"), QStringLiteral("Held")));
    QVERIFY(tap(QStringLiteral("offlineMapEditor_download")));
    QTRY_VERIFY(!editor());
    QTRY_VERIFY_WITH_TIMEOUT(listed(QStringLiteral("Held")), 20000);
    MOXCachedTileSet *set = listed(QStringLiteral("Held"));
    QTRY_VERIFY_WITH_TIMEOUT(set->downloading(), 20000);

    // Under way: the panel offers "Cancel Download", not "Resume Download".
    QVERIFY(openSet(QStringLiteral("Held")));
    QVERIFY(!one(QStringLiteral("offlineMapEditor_resume")));
    QVERIFY(tap(QStringLiteral("offlineMapEditor_cancelDownload")));
    // The held requests end; the tiles already taken are still fetched, no further batch is.
    _stalling = false;
    _server.releaseStalled();
    QTRY_VERIFY_WITH_TIMEOUT(!set->downloading(), 60000);
    QVERIFY(!set->complete());
    QVERIFY2(set->savedTileCount() + set->errorCount() < expected, qPrintable(QString::number(set->savedTileCount())));
    QTRY_VERIFY(!one(QStringLiteral("offlineMapEditor_cancelDownload")));
    QVERIFY(one(QStringLiteral("offlineMapEditor_downloaded")));

    // Resumed, the set completes with every tile once.
    QVERIFY(tap(QStringLiteral("offlineMapEditor_resume")));
    QTRY_VERIFY_WITH_TIMEOUT(set->complete(), 60000);
    QCOMPARE(set->savedTileCount(), quint32(expected));
    QVERIFY(tap(QStringLiteral("offlineMapEditor_close")));
    QTRY_VERIFY(!editor());
    SettingsManager::instance()->offlineMapsSettings()->maxZoomLevelDownload()->setRawValue(13);
}

void OfflineMapEditorTest::deleteAsksFirst()
{
    QVERIFY(openSet(QStringLiteral("Gaps")));
    // No: nothing happens.
    QVERIFY(tap(QStringLiteral("offlineMapEditor_delete")));
    QVERIFY(answerDialog(QStringLiteral("Confirm Delete"), QStringLiteral("Delete Gaps and all its tiles.\n\nIs this really what you want?"), false));
    QVERIFY(editor());
    QVERIFY(listed(QStringLiteral("Gaps")));
    // Yes: the set goes, and the editor with it.
    QVERIFY(tap(QStringLiteral("offlineMapEditor_delete")));
    QVERIFY(answerDialog(QStringLiteral("Confirm Delete"), QString(), true));
    QTRY_VERIFY(!editor());
    QTRY_VERIFY_WITH_TIMEOUT(!listed(QStringLiteral("Gaps")), 20000);
    QCOMPARE(sqlite(_dir.filePath(QStringLiteral("cache.db")), QStringLiteral("SELECT count(*) FROM TileSets WHERE name = 'Gaps'")), QStringLiteral("0"));
    QVERIFY(listed(QStringLiteral("Survey North")));
}

void OfflineMapEditorTest::defaultSetShowsTheCache()
{
    MOXCachedTileSet *defaultSet = nullptr;
    for (int i = 0; i < _manager->tileSets()->count(); ++i) {
        auto *set = qobject_cast<MOXCachedTileSet *>(_manager->tileSets()->objectAt(i));
        if (set && set->defaultSet()) {
            defaultSet = set;
        }
    }
    QVERIFY(defaultSet);
    QVERIFY(openSet(defaultSet->name()));
    QVERIFY(!one(QStringLiteral("offlineMapEditor_nameField")));
    QVERIFY(!one(QStringLiteral("offlineMapEditor_ok")));
    QVERIFY(!one(QStringLiteral("offlineMapEditor_bounds")));
    QCOMPARE(text(QStringLiteral("offlineMapEditor_defaultCount")), defaultSet->savedTileCountStr());
    QCOMPARE(text(QStringLiteral("offlineMapEditor_defaultSize")), defaultSet->savedTileSizeStr());
    QCOMPARE(text(QStringLiteral("offlineMapEditor_close")), QStringLiteral("Close"));
    QVERIFY(tap(QStringLiteral("offlineMapEditor_close")));
    QTRY_VERIFY(!editor());
}

// The test runs itself again under xvfb-run, so it always has an X server of its own.
int main(int argc, char **argv)
{
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QGuiApplication app(argc, argv);
    OfflineMapEditorTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_OfflineMapEditor.moc"
