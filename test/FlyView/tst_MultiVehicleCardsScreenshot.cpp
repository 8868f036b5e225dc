// The multi-vehicle panel with three scripted vehicles (system ids 1, 2 and 3) in a roomy and in a
// narrow window, in both palettes: every text of every card and of the panel's commands lies
// inside each clipping area around it (nothing cut off at the left or right), and only the narrow
// window may shorten a text. The pictures are kept in the build folder ("screenshots").

#include "ScreenshotTestSupport.h"
#include "../UI/MainWindowTestSupport.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "MOXPalette.h"
#include "MultiVehicleManager.h"
#include "Vehicle.h"

#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

// The window, the link and the three vehicles are set up once and shared by all rows; a row
// changes only the theme and the window size. The vehicles talk to the station over UDP, so the
// cards fill as their messages arrive, and the checks poll until the layout has settled.
class tst_MultiVehicleCardsScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cardsFitTheirWidth_data();
    void cardsFitTheirWidth();

private:
    // Depth first, returning the first match. A hidden item ends the search of its whole subtree,
    // so a result other than null means the item is shown, and null can mean hidden as well as
    // missing.
    static QQuickItem *_findItem(QQuickItem *item, const QString &name)
    {
        if (!item || !item->isVisible()) {
            return nullptr;
        }
        if (item->objectName() == name) {
            return item;
        }
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = _findItem(child, name)) {
                return found;
            }
        }
        return nullptr;
    }
    QQuickItem *_item(const QString &name) const { return _findItem(_window->contentItem(), name); }
    // Gathers the non-blank texts that can be seen. Opacity applies to children too, so a fully
    // transparent item is left out with everything below it. The class is matched by name, and
    // inherits() also accepts types derived from it. The item must not be null.
    static void _collectTexts(QQuickItem *item, QList<QQuickItem *> &texts)
    {
        if (!item->isVisible() || item->opacity() <= 0) {
            return;
        }
        if (item->inherits("QQuickText") && !item->property("text").toString().trimmed().isEmpty()) {
            texts.append(item);
        }
        for (QQuickItem *child : item->childItems()) {
            _collectTexts(child, texts);
        }
    }
    static QString _textProblems(QQuickItem *root, bool shorteningAllowed);
    std::unique_ptr<ScriptedVehicle> _startVehicle(uint32_t systemId);

    QString _outputDir;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    // Borrowed from _engine and gone once the engine is reset.
    QQuickWindow *_window = nullptr;
    SharedLinkConfigurationPtr _config;
    std::vector<std::unique_ptr<ScriptedVehicle>> _vehicles;
};

// What of the text under `root` cannot be read in full: a text wider than its own box, a text
// cut by a clipping item between it and `root` (`root` included) at the left or right, or a
// shortened text where the window leaves room for all of it. Text scrolled wholly out of a
// clipping item (the swipe view's other page) is not cut.
QString tst_MultiVehicleCardsScreenshot::_textProblems(QQuickItem *root, bool shorteningAllowed)
{
    QStringList problems;
    QList<QQuickItem *> texts;
    _collectTexts(root, texts);
    // A root without text counts as a problem; otherwise an empty card would pass every check
    // below.
    if (texts.isEmpty()) {
        return QStringLiteral("%1 shows no text").arg(root->objectName());
    }
    for (QQuickItem *text : texts) {
        const QString label = QStringLiteral("%1 \"%2\"").arg(root->objectName(), text->property("text").toString());
        const QRectF box(0, 0, text->width(), text->height());
        QStringList cuts;
        bool scrolledAway = false;
        // Climbs from the text towards the root, so a text inside several clipping areas is
        // checked against each of them.
        for (QQuickItem *area = text->parentItem(); area; area = area->parentItem()) {
            if (area->clip()) {
                const QRectF inArea = text->mapRectToItem(area, box);
                // With an area 200 wide, a text at 200..260 is wholly outside and drops out, along
                // with cuts noted further down. One at 180..230 is reported as cut, while one at
                // -0.5..200.5 passes thanks to the tolerance of one pixel.
                if (inArea.right() <= 0 || inArea.left() >= area->width()) {
                    scrolledAway = true;
                    break;
                }
                if (inArea.left() < -1.0 || inArea.right() > area->width() + 1.0) {
                    cuts << label + QStringLiteral(" reaches %1..%2 of a clipping %3 %4 wide")
                                        .arg(inArea.left()).arg(inArea.right()).arg(QString::fromLatin1(area->metaObject()->className())).arg(area->width());
                }
            }
            // Tested after the clipping check, so that the root's own clipping is included.
            if (area == root) {
                break;
            }
        }
        if (scrolledAway) {
            continue;
        }
        problems += cuts;
        const bool truncated = text->property("truncated").toBool();
        if (truncated && !shorteningAllowed) {
            problems << label + QStringLiteral(" is shortened");
        }
        // A shortened text naturally has an implicit width above its box, so only full texts are
        // compared. One that needs 120 in a box of 100 would be painted past its edge.
        if (!truncated && text->implicitWidth() > text->width() + 1.0) {
            problems << label + QStringLiteral(" is wider than its box (%1 > %2)").arg(text->implicitWidth()).arg(text->width());
        }
    }
    return problems.join(QLatin1Char('\n'));
}

// Needs _config, because the vehicle sends to the local port of that link. Returns null when the
// UDP side cannot start; the caller checks for it.
std::unique_ptr<ScriptedVehicle> tst_MultiVehicleCardsScreenshot::_startVehicle(uint32_t systemId)
{
    ScriptedVehicle::Options options;
    options.systemId = systemId;
    options.heartbeatIntervalMs = 500;
    options.telemetryRateHz = 10;
    auto scripted = std::make_unique<ScriptedVehicle>(options);
    // Spreads the vehicles out so that no two share a position: vehicle 3 is shifted by 0.0012
    // degrees of latitude and 0.0009 of longitude.
    scripted->flightState().latitude += 0.0004 * systemId;
    scripted->flightState().longitude += 0.0003 * systemId;
    if (!scripted->startUdp(static_cast<UDPConfiguration *>(_config.get())->localPort())) {
        return nullptr;
    }
    // The first messages go out at once instead of waiting for the timers, which shortens the wait
    // for the vehicle to appear.
    scripted->sendHeartbeat();
    scripted->sendTelemetry();
    return scripted;
}

void tst_MultiVehicleCardsScreenshot::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the screenshot test runs under a virtual X server (xvfb-run)");
    VehicleTestSupport::initApplication("tst_MultiVehicleCardsScreenshot");
    // Without the environment variable the pictures go below the current directory.
    _outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(_outputDir));

    _engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*_engine);
    QVERIFY(_window);
    _window->setWidth(1400);
    _window->setHeight(860);
    QVERIFY(QTest::qWaitForWindowExposed(_window));

    _config = VehicleTestSupport::connectUdp(QStringLiteral("Vehicle cards link"));
    QVERIFY(_config);
    for (uint32_t systemId : {1u, 2u, 3u}) {
        _vehicles.push_back(_startVehicle(systemId));
        QVERIFY(_vehicles.back());
        // Each vehicle must be known to the station before the next one starts, so they always
        // join in the order 1, 2, 3.
        QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->getVehicleById(int(systemId)) != nullptr, 10000);
    }
    for (uint32_t systemId : {1u, 2u, 3u}) {
        Vehicle *vehicle = MultiVehicleManager::instance()->getVehicleById(int(systemId));
        QTRY_VERIFY_WITH_TIMEOUT(vehicle->coordinate().isValid(), 10000);
    }
    MultiVehicleManager::instance()->selectVehicle(2);
    // Card 3 belongs to the vehicle that joined last, so the rows start with the panel filled.
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("multiVehicleCard_3")) != nullptr, 10000);
}

void tst_MultiVehicleCardsScreenshot::cleanupTestCase()
{
    for (auto &vehicle : _vehicles) {
        // An entry can be null when its start failed, since it is stored before it is checked.
        if (vehicle) {
            vehicle->stop();
        }
    }
    _vehicles.clear();
    (void) VehicleTestSupport::resetStation();
    // The window goes last, after the vehicles have stopped and the station has been reset.
    _engine.reset();
}

void tst_MultiVehicleCardsScreenshot::cardsFitTheirWidth_data()
{
    QTest::addColumn<int>("width");     // 0: the window's smallest width
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("theme");
    QTest::addColumn<bool>("shorteningAllowed");

    // Only the rows at the smallest width accept shortened texts; at 1400 every text has to fit in
    // full.
    QTest::newRow("roomy-dark") << 1400 << 860 << int(MOXPalette::Dark) << false;
    QTest::newRow("roomy-light") << 1400 << 860 << int(MOXPalette::Light) << false;
    QTest::newRow("narrow-dark") << 0 << 760 << int(MOXPalette::Dark) << true;
    QTest::newRow("narrow-light") << 0 << 760 << int(MOXPalette::Light) << true;
}

void tst_MultiVehicleCardsScreenshot::cardsFitTheirWidth()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, theme);
    QFETCH(bool, shorteningAllowed);

    MOXPalette::setGlobalTheme(static_cast<MOXPalette::Theme>(theme));
    _window->resize(width > 0 ? width : _window->minimumWidth(), height);
    // The window system applies a resize later, so the layout is checked only after the new width
    // has arrived.
    QTRY_COMPARE_WITH_TIMEOUT(_window->width(), width > 0 ? width : _window->minimumWidth(), 10000);
    for (auto &vehicle : _vehicles) {
        vehicle->sendTelemetry();
    }

    QQuickItem *panel = _item(QStringLiteral("flyViewTopRightPanel"));
    QVERIFY(panel);
    QString problems;
    // Repeats all checks until none finds a problem or ten seconds have passed. The list is built
    // anew at each try, so the final message describes the last state and not passing ones from
    // the relayout.
    const bool fits = QTest::qWaitFor([&] {
        QStringList all;
        for (const QString &name : {QStringLiteral("multiVehicleCard_1"), QStringLiteral("multiVehicleCard_2"), QStringLiteral("multiVehicleCard_3")}) {
            QQuickItem *card = _item(name);
            if (!card) {
                all << name + QStringLiteral(" is not shown");
                continue;
            }
            if (const QString cardProblems = _textProblems(card, shorteningAllowed); !cardProblems.isEmpty()) {
                all << cardProblems;
            }
        }
        // The selection and the commands below the cards.
        if (const QString panelProblems = _textProblems(panel, shorteningAllowed); !panelProblems.isEmpty()) {
            all << panelProblems;
        }
        // The panel stays inside the window.
        const QRectF inWindow = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
        if (inWindow.left() < 0 || inWindow.right() > _window->width() + 1.0) {
            all << QStringLiteral("the panel reaches %1..%2 of a %3 wide window").arg(inWindow.left()).arg(inWindow.right()).arg(_window->width());
        }
        problems = all.join(QLatin1Char('\n'));
        return problems.isEmpty();
    }, 10000);

    // The picture is taken and saved before the result is verified, so a failing row leaves its
    // picture too. The row's name is part of the file name, so rows do not overwrite each other.
    QTest::qWait(300);
    const QImage image = _window->grabWindow();
    QVERIFY(image.save(_outputDir + QStringLiteral("/multivehicle_cards_%1.png").arg(QString::fromLatin1(QTest::currentDataTag()))));
    QVERIFY2(fits, qPrintable(problems));
    // A blank or nearly blank picture has few colours; more than 30 shows that the window was
    // really drawn.
    QVERIFY(ScreenshotTestSupport::distinctColors(image) > 30);
}

int main(int argc, char **argv)
{
    // Has to come before the application object, which settles the platform for the whole process.
    // A code of zero or more is the finished result and ends this run; a negative one means the
    // tests run here.
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tst_MultiVehicleCardsScreenshot"));
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    tst_MultiVehicleCardsScreenshot test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MultiVehicleCardsScreenshot.moc"
