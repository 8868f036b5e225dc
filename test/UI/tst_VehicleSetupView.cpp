// The vehicle configuration view with a scripted ArduPilot copter over UDP loopback, under a
// virtual X server and driven by pointer clicks and typed keys: the component list of the setup
// plug-in, the sidebar at 1280x720 and 1600x900 (its list scrolls, its footnote stays whole),
// the search field, the battery sections of the failsafes page, the prerequisite
// message, the overview's ring and chip, and the generated failsafe and flight-safety pages,
// whose every click writes its parameter to the vehicle at once (checked on the vehicle's side,
// with the parameter's type). Pictures of the overview and of the failsafe page in both palettes
// are kept in <build>/screenshots.

#include "QuickItemProperty.h"
#include "QuickSettledClick.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "AutoPilotPlugin.h"
#include "Fact.h"
#include "MainWindowTestSupport.h"
#include "MOXCorePlugin.h"
#include "MOXPalette.h"
#include "MOXTileNetworkAvailability.h"
#include "ParameterManager.h"
#include "ScreenshotTestSupport.h"
#include "ScriptedVehicleParameters.h"
#include "VehicleComponent.h"

#include <QtCore/QDir>
#include <QtCore/QScopeGuard>
#include <QtCore/QProcess>
#include <QtCore/QSet>
#include <QtQml/QQmlComponent>
#include <QtCore/QTemporaryDir>
#include <QtQuick/QQuickItem>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <functional>
#include <memory>

class tst_VehicleSetupView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void overviewAndComponentList();
    void sidebarFitsTheWindow_data();
    void sidebarFitsTheWindow();
    void searchFiltersComponentsAndSections();
    void failsafePageWritesParameters();
    void batterySectionsFollowTheirMonitor();
    void prerequisiteNamesFrame();
    void flightSafetyPageWritesParameters();
    void loggingPageWritesParameters();
    void generatedPagesLoadWithoutWarnings_data();
    void generatedPagesLoadWithoutWarnings();
    void submarinePageFollowsFirmwareAndLeakSetting();

private:
    QQuickItem *_find(const std::function<bool(QQuickItem *)> &match) const;
    QQuickItem *_item(const QString &name) const;
    QQuickItem *_itemWithText(const QString &text, const char *property = "text") const;
    bool _clickItem(QQuickItem *item);
    bool _click(const QString &name);
    bool _clickText(const QString &text, const char *property = "text");
    void _screenshot(const QString &name);
    Fact *_fact(const QString &name) const;
    bool _vehicleGot(const QString &name, MAV_PARAM_TYPE type, float value) const;
    void _openComponent(const QString &name);

    QString _outputDir;
    QTemporaryDir _home;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;
    VehicleTestSupport::LinkedVehicle _linked;
    ScriptedVehicleParameters *_params = nullptr;
    VehicleTestSupport::LinkedVehicle _submarine;
    ScriptedVehicleParameters *_submarineParams = nullptr;
};

QQuickItem *tst_VehicleSetupView::_find(const std::function<bool(QQuickItem *)> &match) const
{
    std::function<QQuickItem *(QQuickItem *)> search = [&](QQuickItem *item) -> QQuickItem * {
        if (!item->isVisible()) {
            return nullptr;
        }
        if (match(item)) {
            return item;
        }
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = search(child)) {
                return found;
            }
        }
        return nullptr;
    };
    return search(_window->contentItem());
}

QQuickItem *tst_VehicleSetupView::_item(const QString &name) const
{
    return _find([&name](QQuickItem *item) { return item->objectName() == name; });
}

QQuickItem *tst_VehicleSetupView::_itemWithText(const QString &text, const char *property) const
{
    return _find([&text, property](QQuickItem *item) {
        const QVariant value = item->property(property);
        return value.isValid() && value.toString() == text && item->width() > 0;
    });
}

bool tst_VehicleSetupView::_clickItem(QQuickItem *item)
{
    if (!item) {
        return false;
    }
    // Click where the item is drawn, not where it was before the last change (the sidebar is
    // rebuilt when the active vehicle changes; rows come and go with their parameters).
    QuickSettledClick::clickCentre(_window, item);
    return true;
}

bool tst_VehicleSetupView::_click(const QString &name)
{
    QQuickItem *item = nullptr;
    if (!QTest::qWaitFor([&]() { return (item = _item(name)) && item->isEnabled() && item->width() > 0; }, 10000)) {
        qWarning() << "nothing enabled to click:" << name;
        return false;
    }
    return _clickItem(item);
}

bool tst_VehicleSetupView::_clickText(const QString &text, const char *property)
{
    QQuickItem *item = nullptr;
    if (!QTest::qWaitFor([&]() { return (item = _itemWithText(text, property)) && item->isEnabled(); }, 10000)) {
        qWarning() << "nothing enabled to click:" << text;
        return false;
    }
    return _clickItem(item);
}

void tst_VehicleSetupView::_screenshot(const QString &name)
{
    for (const MOXPalette::Theme theme : {MOXPalette::Dark, MOXPalette::Light}) {
        MOXPalette::setGlobalTheme(theme);
        QTest::qWait(200);  // one frame in the new colours
        const QImage image = _window->grabWindow();
        QVERIFY(image.save(_outputDir + QStringLiteral("/vehicle_setup_view_%1_%2.png")
                                            .arg(name, theme == MOXPalette::Dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        QVERIFY(ScreenshotTestSupport::distinctColors(image) > 20);
    }
    MOXPalette::setGlobalTheme(MOXPalette::Dark);
}

Fact *tst_VehicleSetupView::_fact(const QString &name) const
{
    return _linked.vehicle->parameterManager()->getParameter(-1, name);
}

bool tst_VehicleSetupView::_vehicleGot(const QString &name, MAV_PARAM_TYPE type, float value) const
{
    for (const ScriptedVehicleParameters::ReceivedSet &set : _params->receivedSets) {
        if (set.name == name && set.type == type && qFuzzyCompare(set.wireValue + 1.0f, value + 1.0f)) {
            return true;
        }
    }
    return false;
}

void tst_VehicleSetupView::_openComponent(const QString &name)
{
    QMetaObject::invokeMethod(_window, "showVehicleConfig");
    // From the overview, so that a click on the component opens it (a click on the open one folds it).
    QVERIFY(_click(QStringLiteral("vehicleConfig_overviewButton")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("vehicleSummary_root")), 10000);
    QVERIFY(_click(QStringLiteral("vehicleConfig_component_") + name));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("vehicleConfig_component_") + name)->property("checked").toBool(), 10000);
}

void tst_VehicleSetupView::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the test runs under a virtual X server (xvfb-run)");
    VehicleTestSupport::initApplication("tst_VehicleSetupView");
    MOXTileNetworkAvailability::setForced(false);
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(_home.path());
    _outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(_outputDir));

    _engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*_engine);
    QVERIFY(_window);
    _window->resize(1500, 950);
    QVERIFY(QTest::qWaitForWindowExposed(_window));

    ScriptedVehicle::Options options;
    options.systemId = 81;
    options.autopilot = MAV_AUTOPILOT_ARDUPILOTMEGA;
    options.mavType = MAV_TYPE_QUADROTOR;
    options.heartbeatIntervalMs = 500;
    QVERIFY(_linked.start(options, QStringLiteral("Setup view link")));
    _params = ScriptedVehicleParameters::install(*_linked.scripted);
    VehicleTestSupport::serveFtpWithoutParameterPack(*_linked.scripted);
    struct P {
        const char *name;
        MAV_PARAM_TYPE type;
        QVariant value;
    };
    const QList<P> params = {
        {"SYSID_THISMAV", MAV_PARAM_TYPE_INT16, 81}, {"FRAME_CLASS", MAV_PARAM_TYPE_INT8, 1}, {"FRAME_TYPE", MAV_PARAM_TYPE_INT8, 1},
        {"RCMAP_ROLL", MAV_PARAM_TYPE_INT8, 1}, {"RCMAP_PITCH", MAV_PARAM_TYPE_INT8, 2}, {"RCMAP_YAW", MAV_PARAM_TYPE_INT8, 4},
        {"RCMAP_THROTTLE", MAV_PARAM_TYPE_INT8, 3}, {"BATT_MONITOR", MAV_PARAM_TYPE_INT8, 4}, {"BATT2_MONITOR", MAV_PARAM_TYPE_INT8, 4},
        {"BATT_FS_LOW_ACT", MAV_PARAM_TYPE_INT8, 2}, {"BATT_LOW_VOLT", MAV_PARAM_TYPE_REAL32, 10.5f}, {"BATT2_FS_LOW_ACT", MAV_PARAM_TYPE_INT8, 0},
        {"BATT2_LOW_VOLT", MAV_PARAM_TYPE_REAL32, 0.0f}, {"FS_GCS_ENABLE", MAV_PARAM_TYPE_INT8, 0}, {"FS_GCS_TIMEOUT", MAV_PARAM_TYPE_REAL32, 5.0f},
        {"FS_OPTIONS", MAV_PARAM_TYPE_INT32, 0}, {"FS_THR_ENABLE", MAV_PARAM_TYPE_INT8, 1}, {"FS_THR_VALUE", MAV_PARAM_TYPE_INT16, 975},
        {"FS_EKF_ACTION", MAV_PARAM_TYPE_INT8, 1}, {"FS_EKF_THRESH", MAV_PARAM_TYPE_REAL32, 0.8f}, {"FS_CRASH_CHECK", MAV_PARAM_TYPE_INT8, 1},
        {"FENCE_ENABLE", MAV_PARAM_TYPE_INT8, 0}, {"FENCE_TYPE", MAV_PARAM_TYPE_INT8, 3}, {"FENCE_ALT_MAX", MAV_PARAM_TYPE_REAL32, 100.0f},
        {"FENCE_RADIUS", MAV_PARAM_TYPE_REAL32, 300.0f}, {"FENCE_MARGIN", MAV_PARAM_TYPE_REAL32, 2.0f}, {"FENCE_ACTION", MAV_PARAM_TYPE_INT8, 1},
        {"ARMING_CHECK", MAV_PARAM_TYPE_INT32, 1}, {"RTL_LOIT_TIME", MAV_PARAM_TYPE_INT32, 5000},
        // Logging: no MAVLink rate limit on this firmware, and an EKF verbosity the page does not know.
        {"LOG_BACKEND_TYPE", MAV_PARAM_TYPE_INT8, 1}, {"LOG_BITMASK", MAV_PARAM_TYPE_INT32, 176126}, {"LOG_MAX_FILES", MAV_PARAM_TYPE_INT16, 500},
        {"LOG_FILE_RATEMAX", MAV_PARAM_TYPE_REAL32, 0.0f}, {"LOG_DISARMED", MAV_PARAM_TYPE_INT8, 0}, {"LOG_FILE_DSRMROT", MAV_PARAM_TYPE_INT8, 0}, {"EK3_LOG_LEVEL", MAV_PARAM_TYPE_INT8, 5},
    };
    for (const P &param : params) {
        _params->addParameter(QString::fromLatin1(param.name), param.type, param.value);
    }
    for (int channel = 1; channel <= 4; ++channel) {
        _params->addParameter(QStringLiteral("RC%1_MIN").arg(channel), MAV_PARAM_TYPE_INT16, 1010);
        _params->addParameter(QStringLiteral("RC%1_MAX").arg(channel), MAV_PARAM_TYPE_INT16, 1990);
        _params->addParameter(QStringLiteral("RC%1_TRIM").arg(channel), MAV_PARAM_TYPE_INT16, 1500);
    }
    _linked.vehicle->parameterManager()->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(_linked.vehicle->parameterManager()->parametersReady(), 45000);
    MultiVehicleManager::instance()->setActiveVehicle(_linked.vehicle);
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->parameterReadyVehicleAvailable(), 10000);
    QVERIFY(_linked.vehicle->autopilotPlugin()->setupComplete());
}

void tst_VehicleSetupView::cleanupTestCase()
{
    if (_submarine.scripted) {
        _submarine.scripted->stop();
    }
    if (_linked.scripted) {
        _linked.scripted->stop();
    }
    (void) VehicleTestSupport::resetStation();
    _engine.reset();
    MOXTileNetworkAvailability::setForced(std::nullopt);
}

void tst_VehicleSetupView::overviewAndComponentList()
{
    QMetaObject::invokeMethod(_window, "showVehicleConfig");
    QVERIFY(_click(QStringLiteral("vehicleConfig_overviewButton")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("vehicleSummary_root")), 10000);
    // Frame, Radio, Flight Modes and Sensors need setup; all are set up.
    QTRY_COMPARE_WITH_TIMEOUT(QuickItemProperty::of(_item(QStringLiteral("vehicleSummary_ringCount")), "text").toString(), QStringLiteral("4/4"), 10000);
    QCOMPARE(_item(QStringLiteral("vehicleSummary_chip"))->property("text").toString(), QStringLiteral("Required setup complete"));
    QVERIFY(!_item(QStringLiteral("vehicleSummary_continueSetup")));
    // The components with pages are listed (the gimbal page for every vehicle); the helicopter's
    // and the submarine's pages are not offered to a multirotor.
    QVERIFY(_item(QStringLiteral("vehicleConfig_component_Failsafes")));
    QVERIFY(_item(QStringLiteral("vehicleConfig_component_Flight Safety")));
    QVERIFY(_item(QStringLiteral("vehicleConfig_component_Gimbal")));
    QVERIFY(!_item(QStringLiteral("vehicleConfig_component_Heli")));
    QVERIFY(!_item(QStringLiteral("vehicleConfig_component_Lights")));
    // The failsafe summary card shows the first battery's low action.
    QTRY_VERIFY_WITH_TIMEOUT(_itemWithText(QStringLiteral("Batt1 low failsafe:"), "labelText"), 10000);
    // Its rows, and those of every other card, stand one under the other with their texts inside them.
    QSignalSpy frame(_window, &QQuickWindow::frameSwapped);
    _window->update();
    QVERIFY(frame.wait(5000));
    for (const QString &card : {QStringLiteral("Failsafes"), QStringLiteral("Flight Safety")}) {
        QQuickItem *cardItem = _item(QStringLiteral("vehicleSummary_card_") + card);
        QVERIFY(cardItem);
        QList<QRectF> rows;
        std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            if (!item->isVisible()) {
                return;
            }
            if (item->property("labelText").isValid()) {
                // A shown row has its value: a setting the vehicle lacks leaves its row out.
                QVERIFY2(!item->property("valueText").toString().isEmpty(),
                         qPrintable(card + QLatin1Char(' ') + item->property("labelText").toString() + QStringLiteral(" shown empty")));
                const QRectF row = item->mapRectToScene(item->boundingRect());
                for (QQuickItem *text : item->findChildren<QQuickItem *>()) {
                    if (text->inherits("QQuickText") && text->isVisible() && !text->property("text").toString().isEmpty()) {
                        const QRectF box = text->mapRectToScene(text->boundingRect());
                        QVERIFY2(row.contains(box), qPrintable(card + QLatin1Char(' ') + item->property("labelText").toString()));
                    }
                }
                rows.append(row);
                return;
            }
            for (QQuickItem *child : item->childItems()) {
                collect(child);
            }
        };
        collect(cardItem);
        QVERIFY2(rows.size() >= 2, qPrintable(card));
        std::sort(rows.begin(), rows.end(), [](const QRectF &a, const QRectF &b) { return a.top() < b.top(); });
        for (int i = 1; i < rows.size(); ++i) {
            QVERIFY2(rows.at(i).top() >= rows.at(i - 1).bottom() - 0.5, qPrintable(card));
        }
    }
    _screenshot(QStringLiteral("summary"));

    // Every text stays whole as the window narrows: a row too narrow for both of its texts wraps
    // them at words and grows, the label and the value side by side without touching, both inside
    // the row and the rows one under the other.
    int crowdedRows = 0;
    for (const int width : {1500, 1150, 900}) {
        QSignalSpy resized(_window, &QQuickWindow::frameSwapped);
        _window->resize(width, 950);
        _window->update();
        QTRY_VERIFY_WITH_TIMEOUT(resized.count() > 0 && _window->width() == width, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("vehicleSummary_root")), 10000);
        QSignalSpy settled(_window, &QQuickWindow::frameSwapped);
        _window->update();
        QVERIFY(settled.wait(5000));
        std::function<void(QQuickItem *, QList<QRectF> &)> checkRows = [&](QQuickItem *item, QList<QRectF> &rows) {
            if (!item->isVisible()) {
                return;
            }
            if (item->property("labelText").isValid()) {
                QQuickItem *label = item->findChild<QQuickItem *>(QStringLiteral("vehicleSummaryRow_label"));
                QQuickItem *value = item->findChild<QQuickItem *>(QStringLiteral("vehicleSummaryRow_value"));
                QVERIFY(label && value);
                const qreal spacing = value->parentItem()->property("spacing").toReal();
                const qreal row = value->parentItem()->width();
                // What the row shows: from its top to the bottom of its divider (or its texts).
                const QRectF rowBox = item->mapRectToScene(QRectF(0, 0, item->width(), item->implicitHeight()));
                const QRectF labelBox = label->mapRectToScene(QRectF(0, 0, label->width(), label->property("contentHeight").toReal()));
                const QRectF valueBox = value->mapRectToScene(QRectF(0, 0, value->width(), value->property("contentHeight").toReal()));
                const QString what = QStringLiteral("%1 at window width %2: label %3, value %4, row %5")
                                         .arg(item->property("labelText").toString()).arg(width)
                                         .arg(QStringLiteral("%1x%2").arg(labelBox.width()).arg(labelBox.height()))
                                         .arg(QStringLiteral("%1x%2").arg(valueBox.width()).arg(valueBox.height()))
                                         .arg(QStringLiteral("%1x%2").arg(rowBox.width()).arg(rowBox.height()));
                QVERIFY2(!value->property("truncated").toBool() && !label->property("truncated").toBool(), qPrintable(what));
                QVERIFY2(labelBox.right() <= valueBox.left() + 0.5, qPrintable(what));
                const auto inside = [&rowBox](const QRectF &box) {
                    return box.left() >= rowBox.left() - 0.5 && box.right() <= rowBox.right() + 0.5 && box.top() >= rowBox.top() - 0.5
                           && box.bottom() <= rowBox.bottom() + 0.5;
                };
                QVERIFY2(inside(labelBox) && inside(valueBox), qPrintable(what));
                if (label->property("implicitWidth").toReal() + value->property("implicitWidth").toReal() > row - spacing) {
                    ++crowdedRows;
                    QVERIFY2(std::max(label->property("lineCount").toInt(), value->property("lineCount").toInt()) > 1, qPrintable(what));
                }
                rows.append(rowBox);
                return;
            }
            for (QQuickItem *child : item->childItems()) {
                checkRows(child, rows);
            }
        };
        QQuickItem *masonry = _item(QStringLiteral("vehicleSummary_masonry"));
        QVERIFY(masonry);
        for (QQuickItem *card : masonry->childItems()) {
            // No blank lines: every line of a card that holds a text shows something.
            QList<QRectF> written;
            QList<QRectF> empty;
            std::function<void(QQuickItem *)> collectTexts = [&](QQuickItem *item) {
                if (!item->isVisible()) {
                    return;
                }
                if (item->inherits("QQuickText") && item->height() > 0) {
                    (item->property("text").toString().isEmpty() ? empty : written).append(item->mapRectToScene(item->boundingRect()));
                }
                for (QQuickItem *child : item->childItems()) {
                    collectTexts(child);
                }
            };
            collectTexts(card);
            for (const QRectF &blank : std::as_const(empty)) {
                const bool shared = std::any_of(written.cbegin(), written.cend(), [&blank](const QRectF &text) {
                    return text.top() < blank.bottom() && text.bottom() > blank.top();
                });
                QVERIFY2(shared, qPrintable(QStringLiteral("an empty line in %1 at y %2").arg(card->objectName()).arg(blank.top())));
            }
            QList<QRectF> rows;
            checkRows(card, rows);
            std::sort(rows.begin(), rows.end(), [](const QRectF &a, const QRectF &b) { return a.top() < b.top(); });
            for (int i = 1; i < rows.size(); ++i) {
                QVERIFY2(rows.at(i).top() >= rows.at(i - 1).bottom() - 0.5,
                         qPrintable(QStringLiteral("rows overlap at window width %1 in %2: %3,%4 %5x%6 under %7,%8 %9x%10")
                                        .arg(width).arg(card->objectName()).arg(rows.at(i).x()).arg(rows.at(i).y()).arg(rows.at(i).width())
                                        .arg(rows.at(i).height()).arg(rows.at(i - 1).x()).arg(rows.at(i - 1).y()).arg(rows.at(i - 1).width())
                                        .arg(rows.at(i - 1).height())));
            }
        }
    }
    _window->resize(1500, 950);
    QVERIFY2(crowdedRows > 0, "no row was too narrow for both of its texts");
}

void tst_VehicleSetupView::sidebarFitsTheWindow_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1280x720") << QSize(1280, 720);
    QTest::newRow("1600x900") << QSize(1600, 900);
}

// The sidebar's list scrolls above its footnote: the note and its button stay whole inside the
// window, below the list, and the list's last entry can be scrolled into view.
void tst_VehicleSetupView::sidebarFitsTheWindow()
{
    QFETCH(QSize, size);
    // The footnote is shown while advanced settings are off, as the vendor ships the program.
    auto *core = const_cast<MOXCorePlugin *>(MOXCorePlugin::instance());
    QVERIFY(core);
    const bool advanced = core->showAdvancedUI();
    core->setShowAdvancedUI(false);
    const auto restore = qScopeGuard([core, advanced]() { core->setShowAdvancedUI(advanced); });
    QSignalSpy resized(_window, &QQuickWindow::frameSwapped);
    _window->resize(size);
    _window->update();
    QTRY_VERIFY_WITH_TIMEOUT(resized.count() > 0 && _window->size() == size, 5000);
    QMetaObject::invokeMethod(_window, "showVehicleConfig");
    QVERIFY(_click(QStringLiteral("vehicleConfig_overviewButton")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("vehicleSummary_root")), 10000);
    QSignalSpy settled(_window, &QQuickWindow::frameSwapped);
    _window->update();
    QVERIFY(settled.wait(5000));

    QQuickItem *list = _item(QStringLiteral("vehicleConfig_sidebarList"));
    QQuickItem *hint = _item(QStringLiteral("vehicleConfig_advancedHint"));
    QQuickItem *button = _item(QStringLiteral("vehicleConfig_advancedHintButton"));
    QQuickItem *files = _item(QStringLiteral("vehicleConfig_filesButton"));
    QVERIFY(list && hint && button && files);
    QVERIFY(hint->isVisible() && button->isVisible());
    const QRectF window(QPointF(0, 0), QSizeF(size));
    const QRectF listBox = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    const QRectF hintBox = hint->mapRectToScene(QRectF(0, 0, hint->width(), hint->property("contentHeight").toReal()));
    const QRectF buttonBox = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
    const QString what = QStringLiteral("list %1,%2 %3x%4, note %5,%6 %7x%8, button %9,%10 %11x%12")
                             .arg(listBox.x()).arg(listBox.y()).arg(listBox.width()).arg(listBox.height())
                             .arg(hintBox.x()).arg(hintBox.y()).arg(hintBox.width()).arg(hintBox.height())
                             .arg(buttonBox.x()).arg(buttonBox.y()).arg(buttonBox.width()).arg(buttonBox.height());
    QVERIFY2(window.contains(hintBox) && window.contains(buttonBox), qPrintable(what));
    QVERIFY2(!hint->property("truncated").toBool(), qPrintable(what));
    QVERIFY2(listBox.bottom() <= hintBox.top() + 0.5 && hintBox.bottom() <= buttonBox.top() + 0.5, qPrintable(what));

    // Scrolled to its end, the list shows its last entry inside its own box.
    QVERIFY(list->setProperty("contentY", std::max(0.0, list->property("contentHeight").toReal() - list->height())));
    QSignalSpy scrolled(_window, &QQuickWindow::frameSwapped);
    _window->update();
    QVERIFY(scrolled.wait(5000));
    const QRectF filesBox = files->mapRectToScene(QRectF(0, 0, files->width(), files->height()));
    QVERIFY2(filesBox.top() >= listBox.top() - 0.5 && filesBox.bottom() <= listBox.bottom() + 0.5,
             qPrintable(QStringLiteral("Files at %1..%2 in list %3..%4").arg(filesBox.top()).arg(filesBox.bottom()).arg(listBox.top()).arg(listBox.bottom())));
    // A list taller than its box keeps its scroll bar shown (it does not fade), beside the
    // entries rather than over them: the entries below the fold are not hidden from the eye.
    if (list->property("contentHeight").toReal() > list->height() + 0.5) {
        QQuickItem *bar = nullptr;
        for (QQuickItem *child : list->childItems()) {
            if (child->property("_vertical").toBool()) {
                bar = child;
            }
        }
        QVERIFY(bar);
        QVERIFY(bar->isVisible());
        QVERIFY(!bar->property("fading").toBool());
        QCOMPARE(bar->opacity(), 0.5);
        const QRectF barBox = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        QVERIFY2(barBox.left() >= filesBox.right() - 0.5,
                 qPrintable(QStringLiteral("bar from %1, entries to %2").arg(barBox.left()).arg(filesBox.right())));
    }
    _screenshot(QStringLiteral("sidebar_%1x%2").arg(size.width()).arg(size.height()));
    QVERIFY(list->setProperty("contentY", 0.0));
    _window->resize(1500, 950);
}

void tst_VehicleSetupView::searchFiltersComponentsAndSections()
{
    QMetaObject::invokeMethod(_window, "showVehicleConfig");
    QVERIFY(_click(QStringLiteral("vehicleConfig_searchField")));
    for (const char key : {'r', 't', 'l'}) {
        QTest::keyClick(_window, key);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!_item(QStringLiteral("vehicleConfig_component_Failsafes")), 10000);
    QVERIFY(_item(QStringLiteral("vehicleConfig_component_Flight Safety")));
    QVERIFY(_item(QStringLiteral("vehicleConfig_section_Return to Launch")));
    QVERIFY(!_item(QStringLiteral("vehicleConfig_section_GeoFence")));
    QVERIFY(!_item(QStringLiteral("vehicleConfig_section_Arming Checks")));
    QVERIFY(!_item(QStringLiteral("vehicleConfig_parametersButton")));
    _screenshot(QStringLiteral("search_rtl"));

    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(_window, Qt::Key_Backspace);
    }
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("vehicleConfig_component_Failsafes")), 10000);
    QVERIFY(!_item(QStringLiteral("vehicleConfig_section_Return to Launch")));  // collapsed again
    QVERIFY(_item(QStringLiteral("vehicleConfig_parametersButton")));
}

void tst_VehicleSetupView::failsafePageWritesParameters()
{
    _openComponent(QStringLiteral("Failsafes"));
    // The page's sections appear under the component, by battery instance.
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("vehicleConfig_section_Battery Failsafe 1")), 10000);
    QVERIFY(_item(QStringLiteral("vehicleConfig_section_Battery Failsafe 2")));
    QVERIFY(_item(QStringLiteral("vehicleConfig_section_Ground Station Failsafe")));
    // A copter sees no fixed-wing section.
    QVERIFY(!_item(QStringLiteral("vehicleConfig_section_Failsafe Triggers")));
    QTRY_VERIFY_WITH_TIMEOUT(_itemWithText(QStringLiteral("Battery Failsafe 2"), "heading"), 10000);
    // Rows of parameters the vehicle lacks are hidden.
    QVERIFY(_itemWithText(QStringLiteral("Low voltage threshold"), "label"));
    QVERIFY(!_itemWithText(QStringLiteral("Critical mAh threshold"), "label"));
    // The ground-station failsafe is off: its timeout is hidden until it is switched on.
    QVERIFY(!_itemWithText(QStringLiteral("Timeout"), "label"));
    _screenshot(QStringLiteral("failsafes"));

    const QList<QQuickItem *> enabledToggles = [this]() {
        QList<QQuickItem *> found;
        (void) _find([&found](QQuickItem *item) {
            if (item->property("text").toString() == QLatin1String("Enabled") && item->property("checkable").toBool()) {
                found.append(item);
            }
            return false;
        });
        return found;
    }();
    // Ground station, throttle and EKF failsafes, in page order.
    QCOMPARE(enabledToggles.count(), 3);
    QVERIFY(_clickItem(enabledToggles.at(0)));
    QTRY_VERIFY_WITH_TIMEOUT(_vehicleGot(QStringLiteral("FS_GCS_ENABLE"), MAV_PARAM_TYPE_INT8, 1), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(_itemWithText(QStringLiteral("Timeout"), "label"), 10000);

    // The action is written as a raw value.
    QVERIFY(_clickText(QStringLiteral("Land")));
    QTRY_VERIFY_WITH_TIMEOUT(_vehicleGot(QStringLiteral("FS_GCS_ENABLE"), MAV_PARAM_TYPE_INT8, 5), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(_fact(QStringLiteral("FS_GCS_ENABLE"))->rawValue().toInt(), 5, 10000);

    // Unchecking writes 0 and hides the rows again.
    QVERIFY(_clickItem(enabledToggles.at(0)));
    QTRY_VERIFY_WITH_TIMEOUT(_vehicleGot(QStringLiteral("FS_GCS_ENABLE"), MAV_PARAM_TYPE_INT8, 0), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!_itemWithText(QStringLiteral("Timeout"), "label"), 10000);

    // A change from the vehicle's side updates the page: the toggle follows the parameter.
    _fact(QStringLiteral("FS_GCS_ENABLE"))->setRawValue(3);
    QTRY_VERIFY_WITH_TIMEOUT(enabledToggles.at(0)->property("checked").toBool(), 10000);
    _fact(QStringLiteral("FS_GCS_ENABLE"))->setRawValue(0);
    QTRY_VERIFY_WITH_TIMEOUT(!enabledToggles.at(0)->property("checked").toBool(), 10000);
}

void tst_VehicleSetupView::batterySectionsFollowTheirMonitor()
{
    _openComponent(QStringLiteral("Failsafes"));
    QVERIFY(_click(QStringLiteral("vehicleConfig_section_Battery Failsafe 2")));
    // Only the selected section is on the page.
    QTRY_VERIFY_WITH_TIMEOUT(!_itemWithText(QStringLiteral("Ground Station Failsafe"), "heading"), 10000);
    QVERIFY(_itemWithText(QStringLiteral("Battery Failsafe 2"), "heading"));
    QVERIFY(!_itemWithText(QStringLiteral("Battery Failsafe 1"), "heading"));

    // Switching the second monitor off hides its entry and its section.
    _fact(QStringLiteral("BATT2_MONITOR"))->setRawValue(0);
    QTRY_VERIFY_WITH_TIMEOUT(!_item(QStringLiteral("vehicleConfig_section_Battery Failsafe 2")), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!_itemWithText(QStringLiteral("Battery Failsafe 2"), "heading"), 10000);
    QVERIFY(_vehicleGot(QStringLiteral("BATT2_MONITOR"), MAV_PARAM_TYPE_INT8, 0) || QTest::qWaitFor([this]() {
        return _vehicleGot(QStringLiteral("BATT2_MONITOR"), MAV_PARAM_TYPE_INT8, 0);
    }, 10000));
    _fact(QStringLiteral("BATT2_MONITOR"))->setRawValue(4);
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("vehicleConfig_section_Battery Failsafe 2")), 10000);
}

void tst_VehicleSetupView::prerequisiteNamesFrame()
{
    _fact(QStringLiteral("FRAME_CLASS"))->setRawValue(0);
    QTRY_VERIFY_WITH_TIMEOUT(!_linked.vehicle->autopilotPlugin()->setupComplete(), 10000);
    _openComponent(QStringLiteral("Flight Safety"));
    QTRY_COMPARE_WITH_TIMEOUT(QuickItemProperty::of(_item(QStringLiteral("vehicleConfig_panelMessage")), "text").toString(),
                              QStringLiteral("Frame setup must be completed prior to Flight Safety setup."), 10000);
    // The component is still the selected one in the sidebar.
    QVERIFY(_item(QStringLiteral("vehicleConfig_component_Flight Safety"))->property("checked").toBool());
    // Under the message, the frame component's own button (its state and name) opens it.
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("vehicleComponentSummaryButton")), 10000);
    QCOMPARE(_item(QStringLiteral("vehicleComponentSummaryButton_name"))->property("text").toString(), QStringLiteral("Frame"));
    QVERIFY(_item(QStringLiteral("vehicleComponentSummaryButton"))->parentItem()->objectName() == QLatin1String("vehicleConfig_prerequisiteButtonHolder"));
    _screenshot(QStringLiteral("prerequisite_button"));
    QVERIFY(_click(QStringLiteral("vehicleComponentSummaryButton")));
    QTRY_VERIFY_WITH_TIMEOUT(QuickItemProperty::of(_item(QStringLiteral("vehicleConfig_component_Frame")), "checked").toBool(), 10000);
    QVERIFY(!_item(QStringLiteral("vehicleConfig_component_Flight Safety"))->property("checked").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(!_item(QStringLiteral("vehicleComponentSummaryButton")), 10000);
    QCOMPARE(_item(QStringLiteral("vehicleConfig_panelLoader"))->property("source").toUrl(),
             QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/APM/APMAirframeComponent.qml")));

    QVERIFY(_click(QStringLiteral("vehicleConfig_overviewButton")));
    QTRY_COMPARE_WITH_TIMEOUT(QuickItemProperty::of(_item(QStringLiteral("vehicleSummary_ringCount")), "text").toString(), QStringLiteral("3/4"), 10000);
    QCOMPARE(_item(QStringLiteral("vehicleSummary_chip"))->property("text").toString(), QStringLiteral("1 component needs setup"));
    _screenshot(QStringLiteral("summary_incomplete"));

    _fact(QStringLiteral("FRAME_CLASS"))->setRawValue(1);
    QTRY_VERIFY_WITH_TIMEOUT(_linked.vehicle->autopilotPlugin()->setupComplete(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(QuickItemProperty::of(_item(QStringLiteral("vehicleSummary_ringCount")), "text").toString(), QStringLiteral("4/4"), 10000);
}

void tst_VehicleSetupView::flightSafetyPageWritesParameters()
{
    _openComponent(QStringLiteral("Flight Safety"));
    QTRY_VERIFY_WITH_TIMEOUT(_itemWithText(QStringLiteral("GeoFence"), "heading"), 10000);
    // The geofence section alone: the fence's "Enabled" switch is its only one.
    QVERIFY(_click(QStringLiteral("vehicleConfig_section_GeoFence")));
    QTRY_VERIFY_WITH_TIMEOUT(!_itemWithText(QStringLiteral("Return to Launch"), "heading"), 10000);
    QVERIFY(!_itemWithText(QStringLiteral("Breach action"), "label"));
    QVERIFY(_clickText(QStringLiteral("Enabled")));
    QTRY_VERIFY_WITH_TIMEOUT(_fact(QStringLiteral("FENCE_ENABLE"))->rawValue().toInt() == 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(_vehicleGot(QStringLiteral("FENCE_ENABLE"), MAV_PARAM_TYPE_INT8, 1), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(_itemWithText(QStringLiteral("Breach action"), "label"), 10000);
    // The circle radius shows while bit 2 of the fence type is set; the switch clears it.
    QVERIFY(_itemWithText(QStringLiteral("Circle radius"), "label"));
    QVERIFY(_clickText(QStringLiteral("Circle centered on Home")));
    QTRY_VERIFY_WITH_TIMEOUT(_vehicleGot(QStringLiteral("FENCE_TYPE"), MAV_PARAM_TYPE_INT8, 1), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!_itemWithText(QStringLiteral("Circle radius"), "label"), 10000);
    _screenshot(QStringLiteral("flight_safety"));
}

void tst_VehicleSetupView::loggingPageWritesParameters()
{
    // A firmware whose metadata lists no values for a setting the page offers as a list.
    Fact *rotate = _fact(QStringLiteral("LOG_FILE_DSRMROT"));
    QVERIFY(rotate);
    rotate->metaData()->setEnumInfo({}, {});
    _openComponent(QStringLiteral("Logging"));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("vehicleConfig_section_Storage")), 10000);
    QVERIFY(_item(QStringLiteral("vehicleConfig_section_Rate Limits")));
    QVERIFY(_item(QStringLiteral("vehicleConfig_section_Options")));
    QTRY_VERIFY_WITH_TIMEOUT(_itemWithText(QStringLiteral("Maximum retained log files"), "label"), 10000);
    QVERIFY(_itemWithText(QStringLiteral("Maximum file logging rate (Hz)"), "label"));
    // Rows of parameters the firmware lacks are hidden.
    QVERIFY(!_itemWithText(QStringLiteral("Maximum MAVLink stream rate (Hz)"), "label"));
    QVERIFY(!_itemWithText(QStringLiteral("Log extra data for EKF replay"), "label"));
    // Each group of check boxes under its own caption.
    QVERIFY(_itemWithText(QStringLiteral("Logging backends"), "text"));
    QVERIFY(_itemWithText(QStringLiteral("Logged data groups"), "text"));
    // A setting with values in the metadata is offered as a list of their names ...
    QQuickItem *disarmed = _itemWithText(QStringLiteral("Log while disarmed"), "label");
    QVERIFY(disarmed);
    auto *disarmedCombo = disarmed->property("comboBox").value<QQuickItem *>();
    QVERIFY(disarmedCombo && disarmedCombo->isVisible());
    QCOMPARE(disarmedCombo->property("currentText").toString(), QStringLiteral("Disabled"));
    // ... one whose metadata lists none is edited as a number, not offered an empty list.
    QQuickItem *rotateRow = _itemWithText(QStringLiteral("Rotate log file on disarm/rearm"), "label");
    QVERIFY(rotateRow);
    QVERIFY(!rotateRow->property("comboBox").value<QQuickItem *>()->isVisible());
    QQuickItem *rotateValue = rotateRow->findChild<QQuickItem *>(QStringLiteral("labelledFactComboBox_valueField"));
    QVERIFY(rotateValue && rotateValue->isVisible());
    QCOMPARE(rotateValue->property("text").toString(), QStringLiteral("0"));

    // A verbosity outside the fixed list shows the first entry and is left as it is until chosen.
    QQuickItem *verbosity = _itemWithText(QStringLiteral("EKF3 logging verbosity"), "label");
    QVERIFY(verbosity);
    auto *combo = verbosity->property("comboBox").value<QQuickItem *>();
    QVERIFY(combo);
    QCOMPARE(combo->property("currentText").toString(), QStringLiteral("Full logging"));
    QCOMPARE(_fact(QStringLiteral("EK3_LOG_LEVEL"))->rawValue().toInt(), 5);
    _screenshot(QStringLiteral("logging"));

    // The chosen entry's value is written as the raw value.
    QVERIFY(_clickItem(combo));
    auto *popup = combo->property("popup").value<QObject *>();
    QVERIFY(popup);
    QTRY_VERIFY_WITH_TIMEOUT(popup->property("opened").toBool(), 10000);
    QVERIFY(_clickText(QStringLiteral("XKF4 and GSF")));
    QTRY_VERIFY_WITH_TIMEOUT(_vehicleGot(QStringLiteral("EK3_LOG_LEVEL"), MAV_PARAM_TYPE_INT8, 2), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(combo->property("currentText").toString(), QStringLiteral("XKF4 and GSF"), 10000);
}

// Every generated page is built with the vehicle's parameters and must evaluate all of its
// bindings without a warning (the generator refuses unknown names at build time; this catches
// what a name check cannot, such as a property the controls do not have).
void tst_VehicleSetupView::generatedPagesLoadWithoutWarnings_data()
{
    QTest::addColumn<QUrl>("page");
    const QDir definitions(QStringLiteral(":/qml/Aerivon/AutoPilotPlugins/APM/VehicleConfig"));
    const QStringList files = definitions.entryList({QStringLiteral("*.VehicleConfig.json")});
    QVERIFY(!files.isEmpty());
    for (const QString &file : files) {
        const QString page = file.section(QLatin1Char('.'), 0, 0) + QStringLiteral("Component.qml");
        QTest::newRow(qPrintable(page)) << QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/APM/") + page);
    }
}

void tst_VehicleSetupView::generatedPagesLoadWithoutWarnings()
{
    QFETCH(QUrl, page);
    QList<QQmlError> warnings;
    const QMetaObject::Connection collect = connect(_engine.get(), &QQmlEngine::warnings, this,
                                                    [&warnings](const QList<QQmlError> &errors) { warnings << errors; });
    QQmlComponent component(_engine.get(), page);
    QTRY_VERIFY_WITH_TIMEOUT(!component.isLoading(), 10000);
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    std::unique_ptr<QObject> object(component.createWithInitialProperties({{QStringLiteral("width"), 1000}, {QStringLiteral("height"), 800}}));
    QVERIFY(object);
    auto *item = qobject_cast<QQuickItem *>(object.get());
    QVERIFY(item);
    item->setParentItem(_window->contentItem());
    // The page builds its content when it is shown; let it lay out once.
    QSignalSpy frame(_window, &QQuickWindow::frameSwapped);
    _window->update();
    QVERIFY(frame.wait(5000));
    disconnect(collect);
    QStringList texts;
    for (const QQmlError &warning : std::as_const(warnings)) {
        texts << warning.toString();
    }
    QVERIFY2(warnings.isEmpty(), qPrintable(texts.join(QLatin1Char('\n'))));

    // No section is drawn as an empty frame: a section shown has a row shown (this vehicle lacks
    // most of the tuning, power and logging parameters, so many rows are hidden).
    QStringList emptySections;
    int sectionsShown = 0;
    std::function<void(QQuickItem *)> check = [&](QQuickItem *candidate) {
        if (!candidate->isVisible()) {
            return;
        }
        if (QString::fromLatin1(candidate->metaObject()->className()).startsWith(QLatin1String("ConfigSection"))) {
            ++sectionsShown;
            // heading, card > row > content column > the page's column of rows
            QQuickItem *card = candidate->childItems().value(1);
            QQuickItem *row = card ? card->childItems().value(0) : nullptr;
            QQuickItem *content = row ? row->childItems().value(row->childItems().size() - 1) : nullptr;
            QQuickItem *rows = content ? content->childItems().value(0) : nullptr;
            const QList<QQuickItem *> children = rows ? rows->childItems() : QList<QQuickItem *>();
            if (std::none_of(children.cbegin(), children.cend(), [](QQuickItem *child) { return child->isVisible(); })) {
                emptySections << candidate->property("heading").toString();
            }
        }
        for (QQuickItem *child : candidate->childItems()) {
            check(child);
        }
    };
    check(item);
    QVERIFY(sectionsShown > 0);
    QVERIFY2(emptySections.isEmpty(), qPrintable(emptySections.join(QStringLiteral(", "))));

    // The sidebar lists a page's sections by sectionVisible(): a plain section left without rows is
    // not listed (unless another section of the same title is shown).
    QSet<QString> shownHeadings;
    QStringList hiddenHeadings;
    std::function<void(QQuickItem *)> collectHeadings = [&](QQuickItem *candidate) {
        if (QString::fromLatin1(candidate->metaObject()->className()).startsWith(QLatin1String("ConfigSection"))
            && candidate->property("_rawIndex").isNull()) {
            const QString heading = candidate->property("heading").toString();
            if (candidate->isVisible()) {
                shownHeadings.insert(heading);
            } else if (const QVariant anyRow = candidate->property("_anyRowShown"); anyRow.isValid() && !anyRow.toBool()) {
                hiddenHeadings << heading;
            }
        }
        for (QQuickItem *child : candidate->childItems()) {
            collectHeadings(child);
        }
    };
    collectHeadings(item);
    for (const QString &heading : std::as_const(hiddenHeadings)) {
        QVariant listed;
        QVERIFY(QMetaObject::invokeMethod(item, "sectionVisible", Q_RETURN_ARG(QVariant, listed), Q_ARG(QVariant, heading)));
        QVERIFY2(listed.toBool() == shownHeadings.contains(heading), qPrintable(heading));
    }
}

// A submarine gets the hand-built flight-safety page: its rows follow the firmware version (an
// unknown version counts as older than every release) and the leak failsafe, and a choice made
// with the pointer reaches the vehicle with the parameter's type. Runs last: it makes the
// submarine the active vehicle.
void tst_VehicleSetupView::submarinePageFollowsFirmwareAndLeakSetting()
{
    ScriptedVehicle::Options options;
    options.systemId = 82;
    options.autopilot = MAV_AUTOPILOT_ARDUPILOTMEGA;
    options.mavType = MAV_TYPE_SUBMARINE;
    options.heartbeatIntervalMs = 500;
    QVERIFY(_submarine.start(options, QStringLiteral("Submarine link")));
    _submarineParams = ScriptedVehicleParameters::install(*_submarine.scripted);
    VehicleTestSupport::serveFtpWithoutParameterPack(*_submarine.scripted);
    const QList<std::tuple<const char *, MAV_PARAM_TYPE, QVariant>> params = {
        {"SYSID_THISMAV", MAV_PARAM_TYPE_INT16, 82}, {"FRAME_CONFIG", MAV_PARAM_TYPE_INT8, 1}, {"FS_GCS_ENABLE", MAV_PARAM_TYPE_INT8, 1},
        {"FS_LEAK_ENABLE", MAV_PARAM_TYPE_INT8, 0}, {"LEAK1_PIN", MAV_PARAM_TYPE_INT8, -1}, {"LEAK1_LOGIC", MAV_PARAM_TYPE_INT8, 0},
        {"BATT_MONITOR", MAV_PARAM_TYPE_INT8, 4}, {"BATT_FS_LOW_ACT", MAV_PARAM_TYPE_INT8, 0}, {"BATT_LOW_VOLT", MAV_PARAM_TYPE_REAL32, 0.0f},
        {"BATT_LOW_MAH", MAV_PARAM_TYPE_REAL32, 0.0f}, {"FS_EKF_ACTION", MAV_PARAM_TYPE_INT8, 0}, {"FS_EKF_THRESH", MAV_PARAM_TYPE_REAL32, 0.8f},
        {"FS_PILOT_INPUT", MAV_PARAM_TYPE_INT8, 1}, {"FS_PILOT_TIMEOUT", MAV_PARAM_TYPE_REAL32, 3.0f}, {"FS_TEMP_ENABLE", MAV_PARAM_TYPE_INT8, 0},
        {"FS_TEMP_MAX", MAV_PARAM_TYPE_REAL32, 62.0f}, {"FS_PRESS_ENABLE", MAV_PARAM_TYPE_INT8, 0}, {"FS_PRESS_MAX", MAV_PARAM_TYPE_INT32, 105000},
        {"ARMING_CHECK", MAV_PARAM_TYPE_INT32, 1},
    };
    for (const auto &[name, type, value] : params) {
        _submarineParams->addParameter(QString::fromLatin1(name), type, value);
    }
    _submarine.vehicle->parameterManager()->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(_submarine.vehicle->parameterManager()->parametersReady(), 45000);
    MultiVehicleManager::instance()->setActiveVehicle(_submarine.vehicle);
    QTRY_COMPARE_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle(), _submarine.vehicle.data(), 10000);

    struct Case {
        QList<int> version;   // empty: the vehicle never told its version
        bool newerRowsShown;
    };
    const QList<Case> cases = {{{}, false}, {{3, 4, 9}, false}, {{3, 5, 0}, true}, {{4, 1, 0}, true}};
    for (const Case &testCase : cases) {
        if (!testCase.version.isEmpty()) {
            _submarine.vehicle->setFirmwareVersion(testCase.version[0], testCase.version[1], testCase.version[2]);
        }
        _openComponent(QStringLiteral("Flight Safety"));
        QTRY_VERIFY_WITH_TIMEOUT(_itemWithText(QStringLiteral("Failsafe Actions"), "heading"), 10000);
        const QString label = testCase.version.isEmpty() ? QStringLiteral("unknown") : QStringLiteral("%1.%2.%3").arg(testCase.version[0]).arg(testCase.version[1]).arg(testCase.version[2]);
        QVERIFY2(_itemWithText(QStringLiteral("Leak")), qPrintable(label));
        QCOMPARE(_itemWithText(QStringLiteral("EKF")) != nullptr, testCase.newerRowsShown);
        QCOMPARE(_itemWithText(QStringLiteral("Pilot Input")) != nullptr, testCase.newerRowsShown);
    }

    // The leak detector's rows appear once the leak failsafe is chosen with the pointer.
    QVERIFY(!_itemWithText(QStringLiteral("Detector Pin")));
    QQuickItem *leakCombo = _find([](QQuickItem *item) {
        auto *fact = qvariant_cast<Fact *>(item->property("fact"));
        return fact && fact->name() == QLatin1String("FS_LEAK_ENABLE") && item->width() > 0;
    });
    QVERIFY(leakCombo);
    // "Warn only" also stands on other rows (the pilot input failsafe): choose with the keys in the open list.
    QVERIFY(_clickItem(leakCombo));
    QTRY_VERIFY_WITH_TIMEOUT(_itemWithText(QStringLiteral("Enter surface mode")), 10000);
    QTest::keyClick(_window, Qt::Key_Down);
    QTest::keyClick(_window, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(_itemWithText(QStringLiteral("Detector Pin")), 10000);
    QTRY_VERIFY_WITH_TIMEOUT([&]() {
        for (const ScriptedVehicleParameters::ReceivedSet &set : _submarineParams->receivedSets) {
            if (set.name == QLatin1String("FS_LEAK_ENABLE") && set.type == MAV_PARAM_TYPE_INT8 && set.wireValue == 1.0f) {
                return true;
            }
        }
        return false;
    }(), 10000);

    // The overview's submarine summaries show the new setting.
    QVERIFY(_click(QStringLiteral("vehicleConfig_overviewButton")));
    QTRY_VERIFY_WITH_TIMEOUT(_itemWithText(QStringLiteral("Leak failsafe:"), "labelText"), 10000);
    QQuickItem *leakRow = _itemWithText(QStringLiteral("Leak failsafe:"), "labelText");
    QTRY_COMPARE_WITH_TIMEOUT(leakRow->property("valueText").toString(), QStringLiteral("Warn only"), 10000);
}

int main(int argc, char **argv)
{
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tst_VehicleSetupView"));
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    tst_VehicleSetupView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_VehicleSetupView.moc"

