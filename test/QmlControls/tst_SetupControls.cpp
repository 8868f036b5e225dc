// The setup pages' display and tuning controls on their own: the tuning chart's value axis and
// time window (sampling, wheel zoom, the three-minute history), the orientation tile's colour
// and text per calibration state, the submarine frame picture per FRAME_CONFIG, and the servo
// output monitor leaving out unused outputs.

#include "ColoredSvgImageProvider.h"
#include "CommsTestSupport.h"
#include "MAVLinkProtocol.h"
#include "MultiVehicleManager.h"
#include "Vehicle.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>

#include <memory>

// All tests create their controls in one QML engine, which initTestCase() has to equip with the
// import path and the image provider before the first _create().
class tst_SetupControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tuningValueAxis();
    void tuningTimeWindow();
    void rotationTile_data();
    void rotationTile();
    void subFramePicture_data();
    void subFramePicture();
    void servoMonitorLeavesOutUnused();

private:
    std::unique_ptr<QObject> _create(const QByteArray &qml);
    static QObject *_axis(QObject *tuning, const char *name);

    QQmlEngine _engine;
    // Errors of the latest _create(), empty when it succeeded; each call overwrites it, so check
    // it before creating something else.
    QString _error;
};

void tst_SetupControls::initTestCase()
{
    CommsTestSupport::initApplication("tst_SetupControls");
    MAVLinkProtocol::instance()->init();
    MultiVehicleManager::instance()->init();
    _engine.addImportPath(QStringLiteral("qrc:/qml"));
    // The engine takes ownership of the provider, so it is not deleted here.
    _engine.addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
}

// Builds an object from QML source and passes it to the caller, or returns null with the reason in
// _error. The component may go out of scope, as the created object does not depend on it.
std::unique_ptr<QObject> tst_SetupControls::_create(const QByteArray &qml)
{
    QQmlComponent component(&_engine);
    component.setData(qml, QUrl());
    std::unique_ptr<QObject> object(component.create());
    // Read after create(), so that errors in the source and errors during creation are both
    // caught.
    _error = component.errorString();
    return object;
}

QObject *tst_SetupControls::_axis(QObject *tuning, const char *name)
{
    // Only "x" selects the time axis; any other name gives the value axis. The axis belongs to the
    // chart, so the pointer is good only as long as the tuning object lives.
    return tuning->property(qstrcmp(name, "x") == 0 ? "timeAxis" : "valueAxis").value<QObject *>();
}

void tst_SetupControls::tuningValueAxis()
{
    // The first plot reads its value through a getter on the response property, so a test steers
    // the next sample by setting that property. The second plot never has a number to offer.
    auto tuning = _create("import QtQuick\nimport Aerivon.Controls\n"
                          "PIDTuning {\n"
                          "  width: 900; height: 500\n"
                          "  property real response: 7.3\n"
                          "  axis: [{ name: \"Roll\", plot: [{ name: \"Response\", get value() { return response } },"
                          "                                  { name: \"Missing\", get value() { return NaN } }], params: [] }]\n"
                          "}");
    QVERIFY2(tuning, qPrintable(_error));
    QObject *axisY = _axis(tuning.get(), "y");
    QVERIFY(axisY);
    // Sampling by hand only.
    QMetaObject::invokeMethod(tuning.get(), "startStop");
    // startStop() toggles, and the chart is already running when it is created, so one call stops
    // it. Clearing the chart next drops whatever was sampled before that.
    QVERIFY(!tuning->property("_running").toBool());
    QMetaObject::invokeMethod(tuning.get(), "clearChart");

    // The first sample sets the range to itself; later ones widen it to multiples of 5.
    QMetaObject::invokeMethod(tuning.get(), "sample");
    QCOMPARE(axisY->property("min").toDouble(), 7.3);
    QCOMPARE(axisY->property("max").toDouble(), 7.3);
    tuning->setProperty("_msecs", 10);
    tuning->setProperty("response", 7.4);
    QMetaObject::invokeMethod(tuning.get(), "sample");
    QCOMPARE(axisY->property("min").toDouble(), 0.0);
    QCOMPARE(axisY->property("max").toDouble(), 10.0);
    tuning->setProperty("response", -12.5);
    QMetaObject::invokeMethod(tuning.get(), "sample");
    // The low sample moves only the lower end; the upper end stays at 10 although -12.5 is far
    // from it.
    QCOMPARE(axisY->property("min").toDouble(), -20.0);
    QCOMPARE(axisY->property("max").toDouble(), 10.0);

    // A value that is not a number is not plotted.
    const auto points = [&tuning](int series) {
        // _series is a JavaScript array in the order of the plot list, so 0 is the response and 1
        // the missing value.
        return tuning->property("_series").value<QJSValue>().property(quint32(series)).property(QStringLiteral("count")).toInt();
    };
    // One point for each of the three sample() calls, although the last two share the same time.
    QCOMPARE(points(0), 3);
    QCOMPARE(points(1), 0);

    // Points older than three minutes fall off the start.
    tuning->setProperty("_msecs", 200000);
    QMetaObject::invokeMethod(tuning.get(), "sample");
    // The new sample is at 200 s, so the history begins at 200 - 180 = 20 s. The earlier points
    // lie before that and go, which leaves the new one.
    QCOMPARE(points(0), 1);
}

void tst_SetupControls::tuningTimeWindow()
{
    auto tuning = _create("import QtQuick\nimport Aerivon.Controls\n"
                          "PIDTuning { width: 900; height: 500; axis: [{ name: \"Roll\", plot: [{ name: \"R\", value: 1 }], params: [] }] }");
    QVERIFY2(tuning, qPrintable(_error));
    auto *item = qobject_cast<QQuickItem *>(tuning.get());
    QQuickWindow window;
    window.resize(900, 500);
    // This places the item in the window's scene, where wheel events can reach it; the unique_ptr
    // still owns it.
    item->setParentItem(window.contentItem());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Stops the automatic sampling, so that the time set next is not moved on by the timer.
    QMetaObject::invokeMethod(tuning.get(), "startStop");
    tuning->setProperty("_msecs", 20000);
    QMetaObject::invokeMethod(tuning.get(), "sample");
    QObject *axisX = _axis(tuning.get(), "x");
    QVERIFY(axisX);
    QCOMPARE(axisX->property("max").toDouble(), 20.0);
    // The window shows 8 seconds by default and ends at the newest sample: 20 - 8 = 12.
    QCOMPARE(axisX->property("min").toDouble(), 12.0);

    // The wheel zooms the time window and keeps its right end.
    auto *chart = tuning->findChild<QQuickItem *>(QStringLiteral("pidTuning_chart"));
    // The chart needs its layout first, since the wheel events are aimed at its centre.
    QTRY_VERIFY(chart->width() > 0);
    const QPointF centre = chart->mapToScene(QPointF(chart->width() / 2, chart->height() / 2));
    const auto wheel = [&](int delta) {
        QWheelEvent event(centre, window.mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // The event goes to the window, not to the chart, so it takes the normal route through the
        // scene to whatever lies under the position.
        QCoreApplication::sendEvent(&window, &event);
    };
    wheel(120);
    // One notch up divides the window by 1.2: 8 / 1.2 is about 6.67 seconds, so the left end moves
    // to about 13.33. The comparison allows for rounding in the division.
    QVERIFY(qAbs(tuning->property("chartDisplaySec").toDouble() - 8.0 / 1.2) < 1e-9);
    QCOMPARE(axisX->property("max").toDouble(), 20.0);
    QVERIFY(qAbs(axisX->property("min").toDouble() - (20.0 - 8.0 / 1.2)) < 1e-6);
    wheel(-120);
    wheel(-120);
    // Two notches down multiply by 1.2 twice: the first returns to 8 seconds, the second reaches
    // 9.6.
    QVERIFY(qAbs(tuning->property("chartDisplaySec").toDouble() - 9.6) < 1e-9);
}

void tst_SetupControls::rotationTile_data()
{
    QTest::addColumn<int>("calState");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("text");

    QTest::newRow("incomplete") << 1 << QColor(QStringLiteral("red")) << QStringLiteral("Incomplete");
    QTest::newRow("in progress") << 2 << QColor(QStringLiteral("yellow")) << QStringLiteral("Hold Still");
    QTest::newRow("completed") << 3 << QColor(QStringLiteral("green")) << QStringLiteral("Completed");
}

void tst_SetupControls::rotationTile()
{
    QFETCH(int, calState);
    QFETCH(QColor, color);
    QFETCH(QString, text);

    auto tile = _create("import QtQuick\nimport Aerivon.Controls\nVehicleRotationCal { }");
    QVERIFY2(tile, qPrintable(_error));
    auto *status = tile->findChild<QObject *>(QStringLiteral("vehicleRotationCal_status"));
    QVERIFY(status);
    // Idle: framed in the text colour, nothing written.
    QVERIFY(!status->property("visible").toBool());
    // The bindings on calState are evaluated during setProperty(), so colour and text can be
    // compared right away.
    tile->setProperty("calState", calState);
    QCOMPARE(tile->property("color").value<QColor>(), color);
    QCOMPARE(status->property("text").toString(), text);
    QVERIFY(status->property("visible").toBool());
}

void tst_SetupControls::subFramePicture_data()
{
    QTest::addColumn<int>("frameType");
    QTest::addColumn<QString>("picture");

    QTest::newRow("BlueROV1") << 0 << QStringLiteral("qrc:///qmlimages/Frames/BlueROV1.png");
    QTest::newRow("vectored") << 1 << QStringLiteral("qrc:///qmlimages/Frames/Vectored.png");
    QTest::newRow("vectored 6DOF") << 2 << QStringLiteral("qrc:///qmlimages/Frames/Vectored6DOF.png");
    // Frame types without a picture expect an empty URL, not a substitute image.
    QTest::newRow("vectored 6DOF 90: none") << 3 << QString();
    QTest::newRow("simple ROV-3") << 4 << QStringLiteral("qrc:///qmlimages/Frames/SimpleROV-3.png");
    QTest::newRow("simple ROV-4") << 5 << QStringLiteral("qrc:///qmlimages/Frames/SimpleROV-4.png");
    QTest::newRow("custom: none") << 7 << QString();
}

void tst_SetupControls::subFramePicture()
{
    QFETCH(int, frameType);
    QFETCH(QString, picture);

    // The frame type is written into the source so that it is already set while the control is
    // being created, which is when the picture is chosen.
    auto display = _create(QByteArray("import QtQuick\nimport Aerivon.Controls\nAPMSubMotorDisplay { width: 200; height: 200; frameType: ")
                           + QByteArray::number(frameType) + " }");
    QVERIFY2(display, qPrintable(_error));
    auto *image = display->findChild<QObject *>(QStringLiteral("apmSubMotorDisplay_image"));
    QVERIFY(image);
    QCOMPARE(image->property("source").toUrl(), QUrl(picture));
    if (!picture.isEmpty()) {
        // The picture exists and loads.
        QTRY_COMPARE(image->property("status").toInt(), 1);
    }
    // Chosen once: a later frame type does not change it.
    display->setProperty("frameType", frameType == 1 ? 2 : 1);
    // The new type always differs from the row's: 1 becomes 2 and everything else becomes 1. An
    // unchanged source is therefore no coincidence.
    QCOMPARE(image->property("source").toUrl(), QUrl(picture));
}

void tst_SetupControls::servoMonitorLeavesOutUnused()
{
    auto monitor = _create("import QtQuick\nimport Aerivon.Controls\nServoOutputMonitor { }");
    QVERIFY2(monitor, qPrintable(_error));
    auto *item = qobject_cast<QQuickItem *>(monitor.get());
    // No vehicle is connected, so the offline editing vehicle supplies the outputs.
    Vehicle *vehicle = MultiVehicleManager::instance()->offlineEditingVehicle();
    // Sixteen outputs, of which only the first and third carry a pulse width; both 0 and -1 count
    // as unused.
    QList<int> outputs(16, 0);
    outputs[0] = 1100;
    outputs[2] = 1900;
    outputs[3] = -1;
    emit vehicle->servoOutputsChanged(outputs);
    QList<int> shown;
    // Walks the item tree from parent to child and keeps the visible items that have the monitor's
    // name prefix and a pwmValue. It is a std::function because the lambda has to call itself.
    std::function<void(QQuickItem *)> collect = [&](QQuickItem *parent) {
        for (QQuickItem *child : parent->childItems()) {
            if (child->objectName().startsWith(QLatin1String("servoOutputMonitor_")) && child->property("pwmValue").isValid()
                && child->isVisible()) {
                shown.append(child->property("pwmValue").toInt());
            }
            collect(child);
        }
    };
    // The condition is evaluated again and again until something shows up, so the list is emptied
    // each time; otherwise values would pile up.
    QTRY_VERIFY(([&]() { shown.clear(); collect(item); return !shown.isEmpty(); })());
    // The order counts as well: the children are visited in sequence, so output 1 comes before
    // output 3.
    QCOMPARE(shown, (QList<int>{1100, 1900}));
}

// A hand-written main instead of QTEST_MAIN, because the platform has to be chosen before the
// application object is constructed.
int main(int argc, char **argv)
{
    // The tuning chart is a Qt Charts view, which needs the widgets application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Created after the application and so destroyed before it, along with the QML engine it
    // holds.
    tst_SetupControls test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SetupControls.moc"
