// The analyze view in the running station's main window under a virtual X server of its own: the
// page list, a missing page shown as not available, a page that needs a vehicle waiting for one
// and appearing when it connects, the vibration bars, a page popped out into a window that
// outlives the view; and the log viewer on a generated DataFlash log (fields chosen in the fields
// panel, the chart drawn, the cursor moved with Shift+drag, a drag zoom undone by a double click,
// the flight path on the map tab) and on a telemetry log, which opens as a replay.

#include "ScreenshotTestSupport.h"
#include "MainWindowTestSupport.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "LinkManager.h"
#include "LogChartLine.h"
#include "MAVLinkLib.h"
#include "MOXPalette.h"
#include "MultiVehicleManager.h"
#include "ScriptedVehicle.h"
#include "UDPLink.h"
#include "Vehicle.h"

#include <QtCharts/QAbstractSeries>
#include <QtCharts/QXYSeries>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQml/QJSEngine>
#include <QtQml/QQmlProperty>
#include <QtPositioning/QGeoCoordinate>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <cmath>
#include <memory>

namespace {

// ---- A small DataFlash log ---------------------------------------------------------------------

constexpr uint8_t kFmtId = 128;

void appendFixed(QByteArray &out, const char *text, int size)
{
    QByteArray field(text);
    field.resize(size, '\0');
    out += field;
}

template<typename T>
void appendLE(QByteArray &out, T value)
{
    T little = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&little), sizeof(T));
}

void appendHeader(QByteArray &out, uint8_t id)
{
    out += char(0xA3);
    out += char(0x95);
    out += char(id);
}

void appendFormat(QByteArray &out, uint8_t type, uint8_t length, const char *name, const char *format, const char *labels)
{
    appendHeader(out, kFmtId);
    out += char(type);
    out += char(length);
    appendFixed(out, name, 4);
    appendFixed(out, format, 16);
    appendFixed(out, labels, 64);
}

// 20 s of attitude, a GPS track heading north-east and climbing, two fields whose names need
// natural order, a status text and a parameter.
QByteArray dataFlashLog()
{
    QByteArray out;
    appendFormat(out, kFmtId, 89, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
    appendFormat(out, 1, 19, "ATT", "Qff", "TimeUS,Roll,Pitch");
    appendFormat(out, 2, 24, "GPS", "QBLLf", "TimeUS,Status,Lat,Lng,Alt");
    appendFormat(out, 3, 19, "NS", "Qff", "TimeUS,x10,x2");
    appendFormat(out, 4, 75, "MSG", "QZ", "TimeUS,Message");
    appendFormat(out, 5, 31, "PARM", "QNf", "TimeUS,Name,Value");

    appendHeader(out, 5);
    appendLE<quint64>(out, 500000);
    appendFixed(out, "TEST_PARAM", 16);
    appendLE<float>(out, 3.5f);
    appendHeader(out, 4);
    appendLE<quint64>(out, 600000);
    appendFixed(out, "ArduCopter V4.5.0", 64);

    for (int i = 0; i < 100; ++i) {
        const quint64 timeUs = 1000000ULL + quint64(i) * 200000ULL;
        appendHeader(out, 1);
        appendLE<quint64>(out, timeUs);
        appendLE<float>(out, float(30.0 * std::sin(i / 8.0)));
        appendLE<float>(out, float(i % 10));
        appendHeader(out, 2);
        appendLE<quint64>(out, timeUs);
        out += char(3);
        appendLE<qint32>(out, qint32(473000000 + i * 200));
        appendLE<qint32>(out, qint32(85000000 + i * 200));
        appendLE<float>(out, float(400 + i));
        appendHeader(out, 3);
        appendLE<quint64>(out, timeUs);
        appendLE<float>(out, float(i));
        appendLE<float>(out, float(-i));
    }
    return out;
}

// The same flight with two logged events, so the chart shows its events bar.
QByteArray dataFlashLogWithEvents()
{
    QByteArray out = dataFlashLog();
    appendFormat(out, 6, 12, "EV", "QB", "TimeUS,Id");
    for (const quint64 timeUs : {5000000ULL, 9000000ULL}) {
        appendHeader(out, 6);
        appendLE<quint64>(out, timeUs);
        out += char(10);
    }
    return out;
}

// The same flight changing flight mode every 50 ms (Stabilize, AltHold, Loiter in turn): 400 modes
// in 20 s, as an hour of flight can hold thousands.
QByteArray dataFlashLogWithManyModes()
{
    QByteArray out = dataFlashLog();
    appendFormat(out, 7, 12, "MODE", "QB", "TimeUS,Mode");
    const char numbers[] = {0, 2, 5};
    for (int i = 0; i < 400; ++i) {
        appendHeader(out, 7);
        appendLE<quint64>(out, 1000000ULL + quint64(i) * 50000ULL);
        out += numbers[i % 3];
    }
    return out;
}

// The same flight changing flight mode every 6.6 ms (3,000 changes in 20 s, each an event): the
// events near any cursor are many more than a popup can list.
QByteArray dataFlashLogWithModeFlood()
{
    QByteArray out = dataFlashLog();
    appendFormat(out, 7, 12, "MODE", "QB", "TimeUS,Mode");
    const char numbers[] = {0, 2, 5, 6};
    for (int i = 0; i < 3000; ++i) {
        appendHeader(out, 7);
        appendLE<quint64>(out, 1000000ULL + quint64(i) * 6600ULL);
        out += numbers[i % 4];
    }
    return out;
}

// 200 s of GPS fixes at 50 Hz climbing and sinking in a sine of 30 m every 40 s: far more altitude
// samples than the altitude chart has pixel columns.
QByteArray dataFlashLogWithDenseAltitude()
{
    QByteArray out;
    appendFormat(out, kFmtId, 89, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
    appendFormat(out, 2, 24, "GPS", "QBLLf", "TimeUS,Status,Lat,Lng,Alt");
    for (int i = 0; i < 10000; ++i) {
        const double t = 1.0 + i * 0.02;
        appendHeader(out, 2);
        appendLE<quint64>(out, quint64(std::llround(t * 1e6)));
        out += char(3);
        appendLE<qint32>(out, qint32(473000000 + i * 20));
        appendLE<qint32>(out, qint32(85000000 + i * 20));
        appendLE<float>(out, float(450.0 + 30.0 * std::sin(2.0 * M_PI * t / 40.0)));
    }
    return out;
}

// A telemetry log of a few heartbeats: each frame after its 8-byte big-endian time in µs.
QByteArray telemetryLog()
{
    QByteArray out;
    for (int i = 0; i < 20; ++i) {
        mavlink_message_t message;
        mavlink_msg_heartbeat_pack(1, 1, &message, MAV_TYPE_QUADROTOR, MAV_AUTOPILOT_ARDUPILOTMEGA, 0, 0, MAV_STATE_STANDBY);
        uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
        const uint16_t length = mavlink_msg_to_send_buffer(buffer, &message);
        const quint64 time = qToBigEndian(quint64(1700000000000000ULL + quint64(i) * 100000ULL));
        out.append(reinterpret_cast<const char *>(&time), 8);
        out.append(reinterpret_cast<const char *>(buffer), length);
    }
    return out;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Share of the pixels of `rect` that differ between two pictures.
double changedShare(const QImage &before, const QImage &after, const QRect &rect)
{
    const QRect area = rect.intersected(before.rect()).intersected(after.rect());
    if (area.isEmpty()) {
        return 0;
    }
    qint64 changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            changed += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
        }
    }
    return double(changed) / double(area.width() * area.height());
}

// Pixels of `rect` within a small distance of `colour`.
int pixelsNear(const QImage &image, const QRect &rect, const QColor &colour)
{
    const QRect area = rect.intersected(image.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) + std::abs(pixel.blue() - colour.blue()) < 40) {
                ++count;
            }
        }
    }
    return count;
}

} // namespace

class tst_AnalyzeViewOnScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pageListAndMissingPage();
    void vehiclePageWaitsForVehicleAndPopsOut();
    void logViewerChartsChosenFields();
    void logViewerMapDrawsTrack();
    void logViewerReloadsWithAFieldChosen();
    void logViewerTables();
    void logViewerTabsFollowThePalette_data();
    void logViewerTabsFollowThePalette();
    void logViewerBarsDrawManyModes();
    void logViewerManyEventsNearTheCursor();
    void logViewerAltitudeChartDrawnAtItsWidth();
    void logViewerSharedCursorFollowsTheZoom();
    void telemetryLogOpensAsReplay();

private:
    QQuickItem *item(const QString &name) const { return MainWindowTestSupport::findVisibleItem(_window->contentItem(), name); }
    QObject *analyzeView() const { return item(QStringLiteral("analyzeView_root")); }
    QObject *logViewerPage() const { return item(QStringLiteral("logViewerPage")); }
    QRect sceneRect(QQuickItem *target) const;
    void click(QQuickItem *target, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    QPoint plotPoint(QQuickItem *mouseArea, double share) const;
    QImage grab() const { return _window->grabWindow().convertToFormat(QImage::Format_RGB32); }
    void showLogViewer();
    void openDataFlashLog();
    QStringList timeLabels() const;
    void loadLog(const QString &fileName);
    static QXYSeries *chartSeries(QQuickItem *chartView, const QString &name);

    QTemporaryDir _dir;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;
};

void tst_AnalyzeViewOnScreen::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the test runs under a virtual X server (xvfb-run)");
    QVERIFY(_dir.isValid());
    // Map tiles come from the cache only: no tile server is ever asked.
    qputenv("MOX_MAP_TILES_OFFLINE", "1");
    VehicleTestSupport::initApplication("tst_AnalyzeViewOnScreen");
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(_dir.filePath(QStringLiteral("Station")));
    QVERIFY(writeFile(_dir.filePath(QStringLiteral("flight.bin")), dataFlashLog()));
    QVERIFY(writeFile(_dir.filePath(QStringLiteral("events.bin")), dataFlashLogWithEvents()));
    QVERIFY(writeFile(_dir.filePath(QStringLiteral("modes.bin")), dataFlashLogWithManyModes()));
    QVERIFY(writeFile(_dir.filePath(QStringLiteral("flood.bin")), dataFlashLogWithModeFlood()));
    QVERIFY(writeFile(_dir.filePath(QStringLiteral("altitude.bin")), dataFlashLogWithDenseAltitude()));
    QVERIFY(writeFile(_dir.filePath(QStringLiteral("flight.tlog")), telemetryLog()));

    _engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*_engine);
    QVERIFY(_window);
    QVERIFY(MainWindowTestSupport::placeWindow(_window, QRect(0, 0, 1400, 900)));
}

void tst_AnalyzeViewOnScreen::cleanupTestCase()
{
    QVERIFY(VehicleTestSupport::resetStation());
    _window = nullptr;
    _engine.reset();
}

QRect tst_AnalyzeViewOnScreen::sceneRect(QQuickItem *target) const
{
    return target->mapRectToScene(QRectF(0, 0, target->width(), target->height())).toAlignedRect();
}

void tst_AnalyzeViewOnScreen::click(QQuickItem *target, Qt::KeyboardModifiers modifiers)
{
    QVERIFY(target);
    QTest::mouseClick(_window, Qt::LeftButton, modifiers, sceneRect(target).center());
}

// A point on the middle line of a chart's plot area, `share` of its width from the left.
QPoint tst_AnalyzeViewOnScreen::plotPoint(QQuickItem *mouseArea, double share) const
{
    const QRect rect = sceneRect(mouseArea);
    return QPoint(rect.left() + int(rect.width() * share), rect.center().y());
}

void tst_AnalyzeViewOnScreen::showLogViewer()
{
    QVERIFY(QMetaObject::invokeMethod(_window, "showAnalyzeTool"));
    QTRY_VERIFY_WITH_TIMEOUT(analyzeView() != nullptr, 10000);
    click(item(QStringLiteral("analyzeButton_Log Viewer")));
    QTRY_VERIFY_WITH_TIMEOUT(logViewerPage() != nullptr, 10000);
}

void tst_AnalyzeViewOnScreen::openDataFlashLog()
{
    QObject *page = logViewerPage();
    QVERIFY(page);
    QObject *parser = page->property("logParser").value<QObject *>();
    QVERIFY(parser);
    if (parser->property("parseComplete").toBool()) {
        return;
    }
    QVERIFY(QMetaObject::invokeMethod(page, "loadBinFile", Q_ARG(QVariant, _dir.filePath(QStringLiteral("flight.bin")))));
    QTRY_VERIFY_WITH_TIMEOUT(parser->property("parseComplete").toBool(), 30000);
    QObject *controller = page->property("logViewerController").value<QObject *>();
    QTRY_COMPARE_WITH_TIMEOUT(controller->property("sourceType").toInt(), 2, 10000);
}

void tst_AnalyzeViewOnScreen::loadLog(const QString &fileName)
{
    QObject *page = logViewerPage();
    QVERIFY(page);
    QObject *parser = page->property("logParser").value<QObject *>();
    QVERIFY(QMetaObject::invokeMethod(page, "loadBinFile", Q_ARG(QVariant, _dir.filePath(fileName))));
    QTRY_VERIFY_WITH_TIMEOUT(parser->property("parseComplete").toBool(), 30000);
    QObject *controller = page->property("logViewerController").value<QObject *>();
    QTRY_COMPARE_WITH_TIMEOUT(controller->property("sourceType").toInt(), 2, 10000);
}

// The series of that name in a chart view, or none.
QXYSeries *tst_AnalyzeViewOnScreen::chartSeries(QQuickItem *chartView, const QString &name)
{
    QObject *series = nullptr;
    if (chartView) {
        QMetaObject::invokeMethod(chartView, "series", Q_RETURN_ARG(QAbstractSeries *, *reinterpret_cast<QAbstractSeries **>(&series)),
                                  Q_ARG(QString, name));
    }
    return qobject_cast<QXYSeries *>(series);
}

void tst_AnalyzeViewOnScreen::pageListAndMissingPage()
{
    QVERIFY(QMetaObject::invokeMethod(_window, "showAnalyzeTool"));
    QTRY_VERIFY_WITH_TIMEOUT(analyzeView() != nullptr, 10000);

    // The first page needs no vehicle and opens at once.
    QCOMPARE(analyzeView()->property("title").toString(), QStringLiteral("Log Viewer"));
    QTRY_VERIFY_WITH_TIMEOUT(logViewerPage() != nullptr, 10000);

    // One button per listed page, all as wide as the widest.
    const QStringList titles{"Log Viewer", "Onboard Logs", "GeoTag Images", "Video Recordings", "MAVLink Console", "MAVLink Inspector", "Vibration"};
    qreal width = -1;
    for (const QString &title : titles) {
        QQuickItem *button = item(QStringLiteral("analyzeButton_") + title);
        QVERIFY2(button, qPrintable(title));
        if (width < 0) {
            width = button->width();
        }
        QCOMPARE(button->width(), width);
    }

    // The video recordings page needs no vehicle and opens at once.
    click(item(QStringLiteral("analyzeButton_Video Recordings")));
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("videoRecordingsPage")) != nullptr, 10000);
    QCOMPARE(analyzeView()->property("title").toString(), QStringLiteral("Video Recordings"));
    QVERIFY(item(QStringLiteral("analyzeView_pageUnavailable")) == nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(logViewerPage() == nullptr, 10000);

    // A listed page whose view is not in this build says so instead of showing an empty panel.
    QJSEngine *js = qjsEngine(analyzeView());
    QVERIFY(js);
    const QJSValue missing = js->evaluate(QStringLiteral("({ title: \"Missing Page\", url: \"qrc:/qml/Aerivon/AnalyzeView/Missing/MissingPage.qml\", "
                                                         "icon: \"\", requiresVehicle: false })"));
    QVERIFY(QMetaObject::invokeMethod(analyzeView(), "selectPage", Q_ARG(QVariant, missing.toVariant())));
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("analyzeView_pageUnavailable")) != nullptr, 10000);
    QCOMPARE(analyzeView()->property("title").toString(), QStringLiteral("Missing Page"));
    QCOMPARE(item(QStringLiteral("analyzeView_pageUnavailable"))->property("text").toString(),
             QStringLiteral("Missing Page is not available in this version."));
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("videoRecordingsPage")) == nullptr, 10000);

    // While a field holds an invalid value the buttons do nothing.
    QObject *globals = _window->findChild<QObject *>(QStringLiteral("globals"));
    QVERIFY(globals);
    globals->setProperty("validationErrorCount", 1);
    click(item(QStringLiteral("analyzeButton_Log Viewer")));
    QCOMPARE(analyzeView()->property("title").toString(), QStringLiteral("Missing Page"));
    globals->setProperty("validationErrorCount", 0);
}

void tst_AnalyzeViewOnScreen::vehiclePageWaitsForVehicleAndPopsOut()
{
    QVERIFY(QMetaObject::invokeMethod(_window, "showAnalyzeTool"));
    QTRY_VERIFY_WITH_TIMEOUT(analyzeView() != nullptr, 10000);
    click(item(QStringLiteral("analyzeButton_Vibration")));
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("analyzeView_requiresVehicle")) != nullptr, 10000);
    QVERIFY(item(QStringLiteral("vibrationPage")) == nullptr);

    // The page appears when a vehicle connects, without another click; no vibration data yet.
    SharedLinkConfigurationPtr config = VehicleTestSupport::connectUdp(QStringLiteral("Vibration vehicle"));
    QVERIFY(config);
    ScriptedVehicle::Options options;
    options.systemId = 1;
    ScriptedVehicle scripted(options);
    QVERIFY(scripted.startUdp(static_cast<UDPConfiguration *>(config.get())->localPort()));
    scripted.sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() != nullptr, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("vibrationPage")) != nullptr, 10000);
    QVERIFY(item(QStringLiteral("analyzeView_requiresVehicle")) == nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("vibration_notAvailable")) != nullptr, 10000);

    // Above the scale the bar is full; half the scale fills half.
    scripted.send([](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        mavlink_msg_vibration_pack_chan(s, c, ch, m, 0, 120.0f, 45.0f, 10.0f, 1, 2, 3);
    });
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("vibration_notAvailable")) == nullptr, 10000);
    QQuickItem *xBar = item(QStringLiteral("vibration_bar_xAxis"));
    QQuickItem *yBar = item(QStringLiteral("vibration_bar_yAxis"));
    QVERIFY(xBar && yBar);
    QQuickItem *xFill = MainWindowTestSupport::findVisibleItem(xBar, QStringLiteral("vibration_fill"));
    QQuickItem *yFill = MainWindowTestSupport::findVisibleItem(yBar, QStringLiteral("vibration_fill"));
    QVERIFY(xFill && yFill);
    QCOMPARE(xFill->height(), xBar->height());
    QVERIFY(std::abs(yFill->height() - yBar->height() / 2) < 1.0);

    // Popped out: a window of its own with the page, a fresh page in the panel.
    QQuickItem *inPanel = item(QStringLiteral("vibrationPage"));
    const int windowsBefore = QGuiApplication::topLevelWindows().size();
    click(item(QStringLiteral("analyzePage_popout")));
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::topLevelWindows().size(), windowsBefore + 1, 10000);
    QQuickWindow *popout = nullptr;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window != _window && window->title() == QLatin1String("Vibration") && window->isVisible()) {
            popout = qobject_cast<QQuickWindow *>(window);
        }
    }
    QVERIFY(popout);
    QPointer<QQuickItem> popped = inPanel;
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("vibrationPage")) != nullptr, 10000);
    QVERIFY(item(QStringLiteral("vibrationPage")) != inPanel);
    QVERIFY(popped && popped->window() == popout && popped->property("popped").toBool());

    // Leaving the analyze view keeps the popped-out page; losing the vehicle closes its window.
    QVERIFY(QMetaObject::invokeMethod(_window, "showFlyView"));
    QTRY_VERIFY_WITH_TIMEOUT(analyzeView() == nullptr, 10000);
    QTest::qWait(0);
    QVERIFY(popped && popout->isVisible());
    scripted.stop();
    QVERIFY(VehicleTestSupport::resetStation());
    QTRY_VERIFY_WITH_TIMEOUT(popped.isNull(), 10000);
}

// Logs opened one after another while a field is charted: the chart's timeline bars come and go
// with the log (the station once crashed laying them out when the second log arrived).
void tst_AnalyzeViewOnScreen::logViewerReloadsWithAFieldChosen()
{
    showLogViewer();
    QObject *page = logViewerPage();
    QVERIFY(page);
    QObject *parser = page->property("logParser").value<QObject *>();
    QObject *controller = page->property("logViewerController").value<QObject *>();
    QVERIFY(parser && controller);
    click(item(QStringLiteral("logViewer_tabCharting")));
    for (const QString &name : {QStringLiteral("events.bin"), QStringLiteral("flight.bin"), QStringLiteral("events.bin"), QStringLiteral("flight.bin")}) {
        QVERIFY(QMetaObject::invokeMethod(page, "loadBinFile", Q_ARG(QVariant, _dir.filePath(name))));
        const bool withEvents = name == QLatin1String("events.bin");
        QTRY_VERIFY_WITH_TIMEOUT(controller->property("currentLogPath").toString().endsWith(name) && parser->property("parseComplete").toBool()
                                     && (parser->property("events").toList().size() == 2) == withEvents,
                                 30000);
        click(item(QStringLiteral("logViewerFields_group_ATT")));
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("logViewerFields_field_ATT.Roll")) != nullptr, 10000);
        click(item(QStringLiteral("logViewerFields_field_ATT.Roll")));
        QTRY_COMPARE_WITH_TIMEOUT(controller->property("selectedFields").toStringList(), QStringList{QStringLiteral("ATT.Roll")}, 10000);
        (void) grab();
    }
}

// The texts of the chart's time labels under the plot that are shown.
QStringList tst_AnalyzeViewOnScreen::timeLabels() const
{
    QStringList texts;
    for (int i = 0; i < 6; ++i) {
        if (QQuickItem *label = item(QStringLiteral("logViewerChart_timeLabel%1").arg(i))) {
            texts.append(label->property("text").toString());
        }
    }
    return texts;
}

void tst_AnalyzeViewOnScreen::logViewerChartsChosenFields()
{
    showLogViewer();
    QObject *parser = logViewerPage()->property("logParser").value<QObject *>();
    QVERIFY(parser);
    // Before a log is open the time axis has nothing to label (not "0s 0s 0s 0s 1s").
    if (!parser->property("parseComplete").toBool()) {
        QVERIFY2(timeLabels().isEmpty(), qPrintable(timeLabels().join(QLatin1Char(' '))));
    }
    openDataFlashLog();
    QObject *page = logViewerPage();
    QObject *controller = page->property("logViewerController").value<QObject *>();

    // Stable colours and natural order of the field names.
    QColor colour;
    QVERIFY(QMetaObject::invokeMethod(controller, "fieldColor", Q_RETURN_ARG(QColor, colour), Q_ARG(QString, QString())));
    QCOMPARE(colour.name(), QStringLiteral("#3776d6"));
    const QStringList fields = controller->property("plottableFields").toStringList();
    QVERIFY(fields.indexOf(QStringLiteral("NS.x2")) >= 0);
    QVERIFY(fields.indexOf(QStringLiteral("NS.x2")) < fields.indexOf(QStringLiteral("NS.x10")));

    // Open the group in the fields panel, then switch a field on: the chart draws it.
    click(item(QStringLiteral("logViewerFields_group_ATT")));
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("logViewerFields_field_ATT.Roll")) != nullptr, 10000);
    QQuickItem *chart = item(QStringLiteral("logViewer_chart"));
    QQuickItem *plot = item(QStringLiteral("logViewerChart_mouse"));
    QVERIFY(chart && plot);
    const QImage before = grab();
    click(item(QStringLiteral("logViewerFields_field_ATT.Roll")));
    QTRY_COMPARE_WITH_TIMEOUT(controller->property("selectedFields").toStringList(), QStringList{QStringLiteral("ATT.Roll")}, 10000);
    // The first chosen field is drawn in the first colour of the selection.
    QTRY_VERIFY_WITH_TIMEOUT(pixelsNear(grab(), sceneRect(plot), QColor(QStringLiteral("#1E88E5"))) > 200, 10000);
    QVERIFY(changedShare(before, grab(), sceneRect(plot)) > 0.002);

    QObject *base = item(QStringLiteral("logViewerChart_base"));
    QVERIFY(base);
    const double fullMin = base->property("fullMinX").toDouble();
    const double fullMax = base->property("fullMaxX").toDouble();
    QVERIFY(fullMax > fullMin);

    // Shift+drag moves the cursor with the pointer.
    QTest::mousePress(_window, Qt::LeftButton, Qt::ShiftModifier, plotPoint(plot, 0.3));
    QTest::mouseMove(_window, plotPoint(plot, 0.45));
    QTest::mouseMove(_window, plotPoint(plot, 0.6));
    QTest::mouseRelease(_window, Qt::LeftButton, Qt::ShiftModifier, plotPoint(plot, 0.6));
    QVERIFY(base->property("markerVisible").toBool());
    const double expected = fullMin + 0.6 * (fullMax - fullMin);
    QVERIFY2(std::abs(base->property("markerXValue").toDouble() - expected) < (fullMax - fullMin) * 0.02,
             qPrintable(QString::number(base->property("markerXValue").toDouble())));

    // A plain drag zooms into the dragged span; a double click shows everything again.
    QTest::mousePress(_window, Qt::LeftButton, Qt::NoModifier, plotPoint(plot, 0.2));
    QTest::mouseMove(_window, plotPoint(plot, 0.3));
    QTest::mouseMove(_window, plotPoint(plot, 0.5));
    QTest::mouseRelease(_window, Qt::LeftButton, Qt::NoModifier, plotPoint(plot, 0.5));
    QTRY_VERIFY_WITH_TIMEOUT(base->property("zoomMinX").toDouble() > fullMin + (fullMax - fullMin) * 0.15, 10000);
    QVERIFY(base->property("zoomMaxX").toDouble() < fullMin + (fullMax - fullMin) * 0.55);
    // Zoomed in to a few seconds, ticks under a second apart still read differently.
    QVERIFY(QMetaObject::invokeMethod(base, "applyZoomRange", Q_ARG(QVariant, 2.0), Q_ARG(QVariant, 4.0)));
    QTRY_COMPARE_WITH_TIMEOUT(timeLabels().size(), 6, 10000);
    const QStringList zoomedLabels = timeLabels();
    QCOMPARE(QSet<QString>(zoomedLabels.begin(), zoomedLabels.end()).size(), 6);
    QCOMPARE(zoomedLabels, (QStringList{QStringLiteral("2.0s"), QStringLiteral("2.4s"), QStringLiteral("2.8s"), QStringLiteral("3.2s"), QStringLiteral("3.6s"), QStringLiteral("4.0s")}));
    // The axis' title under its labels, whole and inside the chart (the chart's own title was
    // squeezed to "…" with its number labels hidden).
    QQuickItem *axisTitle = item(QStringLiteral("logViewerChart_axisTitle"));
    QVERIFY(axisTitle);
    QCOMPARE(axisTitle->property("text").toString(), QStringLiteral("Elapsed"));
    QVERIFY(!axisTitle->property("truncated").toBool());
    QQuickItem *firstLabel = item(QStringLiteral("logViewerChart_timeLabel0"));
    QVERIFY(firstLabel);
    QVERIFY2(sceneRect(axisTitle).top() >= sceneRect(firstLabel).bottom() - 0.5,
             qPrintable(QStringLiteral("title at %1, labels end at %2").arg(sceneRect(axisTitle).top()).arg(sceneRect(firstLabel).bottom())));
    QVERIFY(sceneRect(chart).contains(sceneRect(axisTitle)));
    QTest::mouseDClick(_window, Qt::LeftButton, Qt::NoModifier, plotPoint(plot, 0.8));
    QTRY_COMPARE_WITH_TIMEOUT(base->property("zoomMinX").toDouble(), fullMin, 10000);
    QCOMPARE(base->property("zoomMaxX").toDouble(), fullMax);
    QVERIFY(std::abs(base->property("markerXValue").toDouble() - (fullMin + fullMax) / 2) < 1e-6);

    // Cleared, the chart has no time to label again.
    click(item(QStringLiteral("logViewer_clear")));
    QTRY_VERIFY_WITH_TIMEOUT(!parser->property("parseComplete").toBool(), 10000);
    QTRY_VERIFY2_WITH_TIMEOUT(timeLabels().isEmpty(), qPrintable(timeLabels().join(QLatin1Char(' '))), 10000);
}

void tst_AnalyzeViewOnScreen::logViewerMapDrawsTrack()
{
    showLogViewer();
    openDataFlashLog();
    click(item(QStringLiteral("logViewer_tabMap")));
    QQuickItem *map = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((map = item(QStringLiteral("logViewer_map"))) != nullptr, 10000);
    QObject *track = item(QStringLiteral("logViewer_track"));
    QVERIFY(track);
    QCOMPARE(QQmlProperty::read(track, QStringLiteral("path")).toList().size(), 100);
    QVERIFY(item(QStringLiteral("logViewer_mapNotice")) == nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("logViewer_altChart")) != nullptr, 10000);

    // The track is drawn in red across the map.
    const QColor red = QQmlProperty::read(track, QStringLiteral("line.color")).value<QColor>();
    QTRY_VERIFY_WITH_TIMEOUT(pixelsNear(grab(), sceneRect(map), red) > 100, 10000);

    // With the altitude chart below it, the map still shows the whole track: every point lies
    // inside the map, clear of its edges.
    const QVariantList path = QQmlProperty::read(track, QStringLiteral("path")).toList();
    const auto pointsOutside = [map, &path]() {
        int outside = 0;
        for (const QVariant &point : path) {
            QPointF pixel;
            QMetaObject::invokeMethod(map, "fromCoordinate", Q_RETURN_ARG(QPointF, pixel),
                                      Q_ARG(QGeoCoordinate, point.value<QGeoCoordinate>()), Q_ARG(bool, false));
            const bool inside = pixel.x() >= 2 && pixel.y() >= 2 && pixel.x() <= map->width() - 2 && pixel.y() <= map->height() - 2;
            outside += inside ? 0 : 1;
        }
        return outside;
    };
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("logViewer_altChart")) != nullptr, 10000);
    QTest::qWait(500);
    QTRY_COMPARE_WITH_TIMEOUT(pointsOutside(), 0, 10000);
}

void tst_AnalyzeViewOnScreen::logViewerTables()
{
    showLogViewer();
    openDataFlashLog();
    click(item(QStringLiteral("logViewer_tabParameters")));
    QObject *parameters = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((parameters = item(QStringLiteral("logViewer_parameters"))) != nullptr, 10000);

    // With "Changed only" on, a parameter without a known default is still listed.
    QVERIFY(parameters->property("changedOnly").toBool());
    const QVariantList listed = parameters->property("filteredParameters").toList();
    QCOMPARE(listed.size(), 1);
    const QVariantMap parameter = listed.first().toMap();
    QCOMPARE(parameter.value(QStringLiteral("name")).toString(), QStringLiteral("TEST_PARAM"));
    QVariant text;
    QVERIFY(QMetaObject::invokeMethod(parameters, "valueText", Q_RETURN_ARG(QVariant, text), Q_ARG(QVariant, parameter)));
    // A float value with the metadata's decimal places, or six without them.
    const int decimals = parameter.contains(QStringLiteral("decimalPlaces")) ? parameter.value(QStringLiteral("decimalPlaces")).toInt() : 6;
    QCOMPARE(text.toString(), QString::number(3.5, 'f', decimals));

    // Without a start time a message's time is in seconds with three decimals.
    click(item(QStringLiteral("logViewer_tabMessages")));
    QObject *messages = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((messages = item(QStringLiteral("logViewer_messages"))) != nullptr, 10000);
    QVERIFY(QMetaObject::invokeMethod(messages, "timeText", Q_RETURN_ARG(QVariant, text), Q_ARG(QVariant, 12.3456)));
    QCOMPARE(text.toString(), QStringLiteral("12.346s"));
    QVERIFY(QMetaObject::invokeMethod(messages, "timeText", Q_RETURN_ARG(QVariant, text), Q_ARG(QVariant, -1.0)));
    QCOMPARE(text.toString(), QString());
    click(item(QStringLiteral("logViewer_tabCharting")));
}

void tst_AnalyzeViewOnScreen::logViewerTabsFollowThePalette_data()
{
    QTest::addColumn<int>("theme");
    QTest::newRow("light") << int(MOXPalette::Light);
    QTest::newRow("dark") << int(MOXPalette::Dark);
}

// Every tab, chosen or not, is drawn in the colour scheme's own brightness: light tabs with dark
// text on the light palette, dark ones on the dark palette (not the style's dark grey tabs beside
// a white one).
void tst_AnalyzeViewOnScreen::logViewerTabsFollowThePalette()
{
    QFETCH(int, theme);
    showLogViewer();
    openDataFlashLog();
    MOXPalette::setGlobalTheme(static_cast<MOXPalette::Theme>(theme));
    const bool light = (theme == MOXPalette::Light);
    for (const char *name : {"logViewer_tabCharting", "logViewer_tabMap", "logViewer_tabParameters", "logViewer_tabMessages"}) {
        QQuickItem *tab = item(QString::fromLatin1(name));
        QVERIFY(tab);
        QTRY_VERIFY_WITH_TIMEOUT(tab->width() > 0, 10000);
        QTest::qWait(200);  // a frame in the new colours
        const QRect rect = sceneRect(tab).adjusted(3, 3, -3, -3);
        const QImage image = grab().copy(rect);
        double sum = 0.0;
        double darkest = 1.0;
        double brightest = 0.0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const double lightness = image.pixelColor(x, y).lightnessF();
                sum += lightness;
                darkest = qMin(darkest, lightness);
                brightest = qMax(brightest, lightness);
            }
        }
        const double mean = sum / qMax(1, image.width() * image.height());
        // The background, the colour most of the tab has, is the palette's: the page's colour for
        // the chosen tab, the panel's for the others.
        QHash<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                ++counts[image.pixel(x, y) & 0xFFFFFF];
            }
        }
        QRgb background = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > counts.value(background)) {
                background = it.key();
            }
        }
        const MOXPalette palette;
        const QColor expected = tab->property("checked").toBool() ? palette.window() : palette.windowPanel();
        const QColor found = QColor::fromRgb(background);
        QVERIFY2(std::abs(found.red() - expected.red()) + std::abs(found.green() - expected.green()) + std::abs(found.blue() - expected.blue()) <= 4,
                 qPrintable(QStringLiteral("%1: background %2, the palette's %3").arg(QLatin1String(name), found.name(), expected.name())));
        const QString seen = QStringLiteral("%1: mean %2, darkest %3, brightest %4").arg(QLatin1String(name)).arg(mean).arg(darkest).arg(brightest);
        // The background is most of the tab; its text stands out from it the other way.
        QVERIFY2(light ? (mean > 0.8) : (mean < 0.3), qPrintable(seen));
        QVERIFY2(light ? (darkest < 0.4) : (brightest > 0.6), qPrintable(seen));
    }
    MOXPalette::setGlobalTheme(MOXPalette::Dark);
    click(item(QStringLiteral("logViewer_tabCharting")));
}

// Hundreds of flight modes (and their change events) are drawn by one item per bar, at most one
// rectangle per pixel column, each column in the mode the log holds at its time.
void tst_AnalyzeViewOnScreen::logViewerBarsDrawManyModes()
{
    showLogViewer();
    QObject *page = logViewerPage();
    QObject *parser = page->property("logParser").value<QObject *>();
    QVERIFY(parser);
    click(item(QStringLiteral("logViewer_tabCharting")));
    QVERIFY(QMetaObject::invokeMethod(page, "loadBinFile", Q_ARG(QVariant, _dir.filePath(QStringLiteral("modes.bin")))));
    QTRY_VERIFY_WITH_TIMEOUT(parser->property("parseComplete").toBool() && parser->property("modeSegments").toList().size() >= 399, 30000);

    QQuickItem *modes = nullptr;
    QQuickItem *events = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((modes = item(QStringLiteral("logViewerChart_bar_modes"))) != nullptr
                                 && (events = item(QStringLiteral("logViewerChart_bar_events"))) != nullptr,
                             10000);
    QCOMPARE(modes->property("count").toInt(), parser->property("modeSegments").toList().size());
    QCOMPARE(events->property("count").toInt(), 400);
    for (QQuickItem *bar : {modes, events}) {
        QVERIFY2(bar->childItems().isEmpty(), "one item draws the bar");
        int runs = 0;
        QVERIFY(QMetaObject::invokeMethod(bar, "paintedRunCount", Q_RETURN_ARG(int, runs)));
        QVERIFY2(runs > 0 && runs <= int(std::ceil(bar->width())), qPrintable(QString::number(runs)));
    }

    // Zoomed in to 2.0-2.5 s each mode is wide: the bar shows the mode the log holds there, on
    // screen too.
    QObject *base = item(QStringLiteral("logViewerChart_base"));
    QVERIFY(QMetaObject::invokeMethod(base, "applyZoomRange", Q_ARG(QVariant, 2.0), Q_ARG(QVariant, 2.5)));
    QTRY_COMPARE_WITH_TIMEOUT(modes->property("viewMax").toDouble(), 2.5, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(modes->property("viewMin").toDouble(), 2.0, 10000);
    const QImage picture = grab();
    QSet<QString> shown;
    for (int j = 0; j < 10; ++j) {
        const double t = 2.0 + 0.05 * j + 0.025;
        const double x = (t - 2.0) / 0.5 * modes->width();
        QString mode;
        QString expected;
        QVERIFY(QMetaObject::invokeMethod(parser, "modeAt", Q_RETURN_ARG(QString, mode), Q_ARG(double, t)));
        QVERIFY(QMetaObject::invokeMethod(parser, "modeColor", Q_RETURN_ARG(QString, expected), Q_ARG(QString, mode)));
        QColor drawn;
        QVERIFY(QMetaObject::invokeMethod(modes, "colorAt", Q_RETURN_ARG(QColor, drawn), Q_ARG(qreal, x)));
        QCOMPARE(drawn.name(), QColor(expected).name());
        const QPoint onScreen = modes->mapToScene(QPointF(x, modes->height() / 2)).toPoint();
        QCOMPARE(picture.pixelColor(onScreen).name(), QColor(expected).name());
        shown.insert(mode);
    }
    QCOMPARE(shown.size(), 3);

    click(item(QStringLiteral("logViewer_clear")));
    QTRY_VERIFY_WITH_TIMEOUT(!parser->property("parseComplete").toBool(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("logViewerChart_bar_modes")) == nullptr, 10000);
}

// Thousands of mode changes are marked at most once per pixel column, and a cursor among them
// gets a popup that stays inside the chart, lists what fits and says how many more there are.
void tst_AnalyzeViewOnScreen::logViewerManyEventsNearTheCursor()
{
    showLogViewer();
    click(item(QStringLiteral("logViewer_tabCharting")));
    loadLog(QStringLiteral("flood.bin"));
    QObject *parser = logViewerPage()->property("logParser").value<QObject *>();
    QCOMPARE(parser->property("eventCount").toInt(), 3000);

    QQuickItem *view = nullptr;
    QQuickItem *plot = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((view = item(QStringLiteral("logViewerChart_view"))) && (plot = item(QStringLiteral("logViewerChart_mouse"))), 10000);
    QXYSeries *marks = nullptr;
    // Once laid out at the plot's width.
    QTRY_VERIFY2_WITH_TIMEOUT((marks = chartSeries(view, QStringLiteral("event-mode"))) && marks->count() > 0
                                  && marks->count() <= int(std::ceil(plot->width())),
                              qPrintable(QStringLiteral("%1 marks").arg(marks ? marks->count() : -1)), 10000);

    click(plot);
    QObject *base = item(QStringLiteral("logViewerChart_base"));
    QVERIFY(base && base->property("markerVisible").toBool());
    QQuickItem *popup = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((popup = item(QStringLiteral("logViewerChart_popup"))) != nullptr, 10000);
    const QRect chart = sceneRect(item(QStringLiteral("logViewerChart_base")));
    QRect shown;
    // Once laid out, inside the chart and the window.
    QTRY_VERIFY2_WITH_TIMEOUT((shown = sceneRect(popup)).isValid() && chart.contains(shown) && QRect(QPoint(0, 0), _window->size()).contains(shown),
             qPrintable(QStringLiteral("popup %1,%2 %3x%4 in a chart of %5,%6 %7x%8").arg(shown.x()).arg(shown.y()).arg(shown.width())
                            .arg(shown.height()).arg(chart.x()).arg(chart.y()).arg(chart.width()).arg(chart.height())), 10000);
    int listed = 0;
    QQuickItem *more = nullptr;
    MainWindowTestSupport::findVisibleItemWhere(popup, [&](QQuickItem *child) {
        listed += child->objectName() == QLatin1String("logViewerChart_popupEvent") ? 1 : 0;
        more = child->objectName() == QLatin1String("logViewerChart_popupMoreEvents") ? child : more;
        return false;
    });
    const double t = base->property("markerXValue").toDouble();
    const double threshold = std::max(0.05, (base->property("zoomMaxX").toDouble() - base->property("zoomMinX").toDouble()) / 200.0);
    int near = 0;
    QVERIFY(QMetaObject::invokeMethod(parser, "eventCountNear", Q_RETURN_ARG(int, near), Q_ARG(double, t), Q_ARG(double, threshold)));
    QVERIFY2(listed >= 1 && listed < near, qPrintable(QStringLiteral("%1 of %2 listed").arg(listed).arg(near)));
    QVERIFY(more);
    QCOMPARE(more->property("text").toString(), QStringLiteral("%1 more events near the cursor").arg(near - listed));

    // The popup tells times in the window only: a cursor set outside it shows neither.
    QVERIFY(QMetaObject::invokeMethod(base, "applyZoomRange", Q_ARG(QVariant, 2.0), Q_ARG(QVariant, 4.0)));
    QVERIFY(QMetaObject::invokeMethod(base, "setSharedCursor", Q_ARG(QVariant, 10.0)));
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("logViewerChart_popup")) == nullptr, 10000);
    QVERIFY(item(QStringLiteral("logViewerChart_cursor")) == nullptr);
    QVERIFY(QMetaObject::invokeMethod(base, "setSharedCursor", Q_ARG(QVariant, 3.0)));
    QTRY_VERIFY_WITH_TIMEOUT((popup = item(QStringLiteral("logViewerChart_popup"))) != nullptr, 10000);
    // Its time is rounded before it is split into minutes and seconds.
    QVariant text;
    QVERIFY(QMetaObject::invokeMethod(popup, "elapsedText", Q_RETURN_ARG(QVariant, text), Q_ARG(QVariant, 59.999), Q_ARG(QVariant, 2)));
    QCOMPARE(text.toString(), QStringLiteral("1:00.00"));
    QVERIFY(QMetaObject::invokeMethod(popup, "elapsedText", Q_RETURN_ARG(QVariant, text), Q_ARG(QVariant, 3599.96), Q_ARG(QVariant, 1)));
    QCOMPARE(text.toString(), QStringLiteral("1:00:00.0"));
    QVERIFY(QMetaObject::invokeMethod(popup, "elapsedText", Q_RETURN_ARG(QVariant, text), Q_ARG(QVariant, 12.345), Q_ARG(QVariant, 2)));
    QCOMPARE(text.toString(), QStringLiteral("12.35s"));

    click(item(QStringLiteral("logViewer_clear")));
    QTRY_VERIFY_WITH_TIMEOUT(!parser->property("parseComplete").toBool(), 10000);
}

// The altitude chart under the map is drawn from the altitude series, thinned at the plot's width
// of the moment: the sine keeps its shape, and a narrower window redraws it at the new width.
void tst_AnalyzeViewOnScreen::logViewerAltitudeChartDrawnAtItsWidth()
{
    showLogViewer();
    loadLog(QStringLiteral("altitude.bin"));
    QObject *parser = logViewerPage()->property("logParser").value<QObject *>();
    click(item(QStringLiteral("logViewer_tabMap")));
    QQuickItem *altChart = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((altChart = item(QStringLiteral("logViewer_altChart"))) != nullptr, 10000);
    QString field;
    QVERIFY(QMetaObject::invokeMethod(parser, "gpsAltitudeFieldName", Q_RETURN_ARG(QString, field)));
    QCOMPARE(field, QStringLiteral("GPS.Alt"));
    QQuickItem *view = MainWindowTestSupport::findVisibleItem(altChart, QStringLiteral("logViewerChart_view"));
    auto *line = qobject_cast<LogChartLine *>(MainWindowTestSupport::findVisibleItem(altChart, QStringLiteral("logViewerAltChart_line")));
    QVERIFY(line);
    const auto drawnAtWidth = [&]() {
        const int width = int(std::floor(altChart->property("plotArea").toRectF().width()));
        QVariantList expected;
        QMetaObject::invokeMethod(parser, "fieldSamplesFiltered", Q_RETURN_ARG(QVariantList, expected), Q_ARG(QString, field),
                                  Q_ARG(double, altChart->property("zoomMinX").toDouble()),
                                  Q_ARG(double, altChart->property("zoomMaxX").toDouble()), Q_ARG(int, width));
        const QList<QPointF> drawn = line->points();
        if (width < 100 || drawn.size() != expected.size()) {
            return false;
        }
        for (qsizetype i = 0; i < drawn.size(); ++i) {
            if (drawn.at(i) != expected.at(i).toPointF()) {
                return false;
            }
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(drawnAtWidth(), 10000);
    // Every point drawn is a sample of the sine, and each of its columns keeps its extremes.
    QVERIFY(line->pointCount() >= int(altChart->property("plotArea").toRectF().width()));
    // The picture of the points is painted on the pool after they are thinned.
    QTRY_VERIFY_WITH_TIMEOUT(line->current() && !line->image().isNull(), 10000);
    for (const QPointF &point : line->points()) {
        QVERIFY(std::abs(point.y() - (450.0 + 30.0 * std::sin(2.0 * M_PI * point.x() / 40.0))) < 1e-3);
    }

    const QRect geometry = _window->geometry();
    _window->resize(1100, 800);
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(altChart->property("plotArea").toRectF().width() - view->width()) < view->width() * 0.5
                                 && _window->width() == 1100, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(drawnAtWidth(), 10000);
    _window->setGeometry(geometry);
    QTRY_VERIFY_WITH_TIMEOUT(drawnAtWidth(), 10000);

    click(item(QStringLiteral("logViewer_tabCharting")));
    click(item(QStringLiteral("logViewer_clear")));
    QTRY_VERIFY_WITH_TIMEOUT(!parser->property("parseComplete").toBool(), 10000);
}

// A zoom away from the cursor takes the shared cursor into the new window, so the altitude chart
// shown afterwards has its cursor, popup and time inside its window.
void tst_AnalyzeViewOnScreen::logViewerSharedCursorFollowsTheZoom()
{
    showLogViewer();
    click(item(QStringLiteral("logViewer_tabCharting")));
    loadLog(QStringLiteral("altitude.bin"));
    QObject *page = logViewerPage();
    QObject *parser = page->property("logParser").value<QObject *>();
    QQuickItem *plot = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((plot = item(QStringLiteral("logViewerChart_mouse"))) != nullptr, 10000);
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, plotPoint(plot, 0.8));
    QObject *base = item(QStringLiteral("logViewerChart_base"));
    const double cursor = base->property("markerXValue").toDouble();
    QTRY_COMPARE_WITH_TIMEOUT(page->property("sharedCursorTime").toDouble(), cursor, 10000);

    QTest::mousePress(_window, Qt::LeftButton, Qt::NoModifier, plotPoint(plot, 0.2));
    QTest::mouseMove(_window, plotPoint(plot, 0.3));
    QTest::mouseMove(_window, plotPoint(plot, 0.4));
    QTest::mouseRelease(_window, Qt::LeftButton, Qt::NoModifier, plotPoint(plot, 0.4));
    QTRY_VERIFY_WITH_TIMEOUT(base->property("zoomMaxX").toDouble() < cursor, 10000);
    const double zoomMin = base->property("zoomMinX").toDouble();
    const double zoomMax = base->property("zoomMaxX").toDouble();
    const double shared = page->property("sharedCursorTime").toDouble();
    QVERIFY2(shared >= zoomMin && shared <= zoomMax, qPrintable(QStringLiteral("%1 outside %2..%3").arg(shared).arg(zoomMin).arg(zoomMax)));

    click(item(QStringLiteral("logViewer_tabMap")));
    QQuickItem *altChart = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((altChart = item(QStringLiteral("logViewer_altChart"))) != nullptr, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(altChart->property("zoomMinX").toDouble(), zoomMin, 10000);
    QCOMPARE(altChart->property("zoomMaxX").toDouble(), zoomMax);
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowTestSupport::findVisibleItem(altChart, QStringLiteral("logViewerChart_popup")) != nullptr, 10000);
    const double altCursor = altChart->property("markerXValue").toDouble();
    QVERIFY2(altCursor >= zoomMin && altCursor <= zoomMax, qPrintable(QString::number(altCursor)));

    click(item(QStringLiteral("logViewer_tabCharting")));
    click(item(QStringLiteral("logViewer_clear")));
    QTRY_VERIFY_WITH_TIMEOUT(!parser->property("parseComplete").toBool(), 10000);
}

void tst_AnalyzeViewOnScreen::telemetryLogOpensAsReplay()
{
    showLogViewer();
    QObject *page = logViewerPage();
    QObject *controller = page->property("logViewerController").value<QObject *>();
    QObject *replay = page->property("replayController").value<QObject *>();
    QVERIFY(controller && replay);

    QVERIFY(QMetaObject::invokeMethod(page, "openFile", Q_ARG(QVariant, _dir.filePath(QStringLiteral("flight.tlog")))));
    QTRY_VERIFY_WITH_TIMEOUT(replay->property("link").value<QObject *>() != nullptr, 10000);
    QCOMPARE(controller->property("sourceType").toInt(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("logViewer_replayRow")) != nullptr, 10000);
    // A telemetry log is replayed, not read: the fields panel and chart give way.
    QVERIFY(item(QStringLiteral("logViewer_chart")) == nullptr);

    // The replayed vehicle does not recreate the page that replays it.
    QVERIFY(replay->setProperty("isPlaying", true));
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() != nullptr, 20000);
    QTest::qWait(0);
    QCOMPARE(logViewerPage(), page);
    // The replayed traffic is inspected in the MAVLink inspector in place of the chart.
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("mavlinkInspectorPage")) != nullptr, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("mavlinkInspector_message_HEARTBEAT")) != nullptr, 20000);

    // Clear ends the replay and its link.
    click(item(QStringLiteral("logViewer_clear")));
    QTRY_VERIFY_WITH_TIMEOUT(replay->property("link").value<QObject *>() == nullptr, 10000);
    QCOMPARE(controller->property("sourceType").toInt(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(LinkManager::instance()->links().isEmpty(), 10000);
    QVERIFY(VehicleTestSupport::resetStation());
}

// The test runs itself again under xvfb-run, so it always has an X server of its own. The charts
// need the widgets application object, as the program has. Frames are drawn on the GUI thread: with
// a popped-out page two windows draw at once, each on a render thread of its own, and llvmpipe once
// crashed inside a texture upload of one while the other drew (in Mesa, holding a lock the other
// waited for); what is checked here does not depend on which thread draws.
int main(int argc, char **argv)
{
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    qputenv("QSG_RENDER_LOOP", "basic");
    QApplication app(argc, argv);
    tst_AnalyzeViewOnScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_AnalyzeViewOnScreen.moc"
