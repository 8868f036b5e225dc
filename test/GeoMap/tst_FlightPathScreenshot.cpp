// The flight path's material under a real X server (Xvfb, Mesa, OpenGL): a ribbon 3 pixels wide
// at two camera distances, that is a width constant in screen pixels, not in metres, and the same
// of the flat 2D view's line through the ribbon's points, on the row the camera projects them to;
// and a point added to the path, or its last point moved, drawn in one render of the scene.

#include "MoxTestPaths.h"
#include "GeoMapCamera.h"
#include "TileMath.h"

#include "ScreenshotTestSupport.h"

#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <cmath>

class tst_FlightPathScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void threePixelsAtTwoDistances_data();
    void threePixelsAtTwoDistances();
    void pointDrawnInOneSceneRender_data();
    void pointDrawnInOneSceneRender();

private:
    static int litRowsInColumn(const QImage &image, int column);
    /// Has the window draw `frames` frames that change nothing in the 3D view.
    bool drawWindowFrames(int frames);
    QQuickView _view;
};

void tst_FlightPathScreenshot::initTestCase()
{
    _view.engine()->addImportPath(QStringLiteral("qrc:/qml"));
    _view.setSource(QUrl::fromLocalFile(QStringLiteral(QT_TESTCASE_SOURCEDIR "/GeoMap/data/FlightPathView.qml")));
    QCOMPARE(_view.status(), QQuickView::Ready);
    _view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&_view));
}

// The 3D view's ribbon unless a row asks for the flat line.
void tst_FlightPathScreenshot::init()
{
    _view.rootObject()->setProperty("flat", false);
}

int tst_FlightPathScreenshot::litRowsInColumn(const QImage &image, int column)
{
    int lit = 0;
    for (int y = 0; y < image.height(); ++y) {
        if (qGray(image.pixel(column, y)) > 128) {
            ++lit;
        }
    }
    return lit;
}

void tst_FlightPathScreenshot::threePixelsAtTwoDistances_data()
{
    QTest::addColumn<double>("distance");
    QTest::addColumn<bool>("flat");
    QTest::newRow("1500") << 1500.0 << false;
    QTest::newRow("12000") << 12000.0 << false;
    QTest::newRow("flat 1500") << 1500.0 << true;
    QTest::newRow("flat 12000") << 12000.0 << true;
}

void tst_FlightPathScreenshot::threePixelsAtTwoDistances()
{
    QFETCH(double, distance);
    QFETCH(bool, flat);
    QObject *root = _view.rootObject();
    root->setProperty("flat", flat);
    auto *camera = root->property("camera").value<GeoMapCamera *>();
    QObject *path = root->property("path").value<QObject *>();
    QVERIFY(camera && path);

    const QGeoCoordinate center(47.0, 8.0);
    camera->lookAt(center, 0.0, 0.0, distance);
    // An east-west line half a pixel south of the viewport's middle row boundary, so that the
    // ribbon's 3 pixels are whole rows; long enough to cross the whole view.
    const double perPixel = 2.0 * std::tan(camera->verticalFieldOfView() * M_PI / 360.0) * distance / 300.0;
    const QPointF middle = TileMath::coordinateToMercator(center) + QPointF(0.0, -0.5 * perPixel);
    QVariantList line;
    for (int i = -2; i <= 2; ++i) {
        line << QVariant::fromValue(TileMath::mercatorToCoordinate(middle + QPointF(i * 300.0 * perPixel, 0.0)));
    }
    QVERIFY(QMetaObject::invokeMethod(path, "setPath", Q_ARG(QVariantList, line), Q_ARG(QVariantList, QVariantList())));

    QImage image;
    QTRY_VERIFY_WITH_TIMEOUT((image = _view.grabWindow(), litRowsInColumn(image, 200) > 0), 10000);
    image.save(QDir::temp().filePath(QStringLiteral("geomap-flightpath-%1.png").arg(QString::number(int(distance)) + (flat ? QStringLiteral("-flat") : QString()))));
    for (int column : {40, 200, 360}) {
        QCOMPARE(litRowsInColumn(image, column), 3);
    }
    QVERIFY(qGray(image.pixel(200, 150)) > 200);
    QVERIFY(qGray(image.pixel(200, 100)) < 20);
}

bool tst_FlightPathScreenshot::drawWindowFrames(int frames)
{
    QObject *root = _view.rootObject();
    QObject *trace = root->property("trace").value<QObject *>();
    QObject *ticker = root->property("ticker").value<QObject *>();
    const auto windowFrames = [trace] {
        int count = 0;
        QMetaObject::invokeMethod(trace, "windowFrames", Q_RETURN_ARG(int, count));
        return count;
    };
    for (int i = 0; i < frames; ++i) {
        const int before = windowFrames();
        ticker->setProperty("color", QColor((i % 2) ? Qt::blue : Qt::green));
        if (!QTest::qWaitFor([&] { return windowFrames() > before; }, 10000)) {
            return false;
        }
    }
    return true;
}

void tst_FlightPathScreenshot::pointDrawnInOneSceneRender_data()
{
    QTest::addColumn<bool>("append");
    QTest::newRow("point added") << true;
    QTest::newRow("last point moved") << false;
}

void tst_FlightPathScreenshot::pointDrawnInOneSceneRender()
{
    QFETCH(bool, append);
    QObject *root = _view.rootObject();
    auto *camera = root->property("camera").value<GeoMapCamera *>();
    QObject *path = root->property("path").value<QObject *>();
    QObject *trace = root->property("trace").value<QObject *>();
    QVERIFY(camera && path && trace);
    const auto sceneRenders = [trace] {
        int count = 0;
        QMetaObject::invokeMethod(trace, "sceneRenders", Q_RETURN_ARG(int, count));
        return count;
    };

    // An east-west line over the west half of the view, ending in its middle.
    const QGeoCoordinate center(47.0, 8.0);
    const double distance = 1500.0;
    camera->lookAt(center, 0.0, 0.0, distance);
    const double perPixel = 2.0 * std::tan(camera->verticalFieldOfView() * M_PI / 360.0) * distance / 300.0;
    const QPointF middle = TileMath::coordinateToMercator(center) + QPointF(0.0, -0.5 * perPixel);
    const auto at = [&](double pixels) { return TileMath::mercatorToCoordinate(middle + QPointF(pixels * perPixel, 0.0)); };
    QVariantList line;
    for (const double x : {-300.0, -150.0, 0.0}) {
        line << QVariant::fromValue(at(x));
    }
    QVERIFY(QMetaObject::invokeMethod(path, "setPath", Q_ARG(QVariantList, line), Q_ARG(QVariantList, QVariantList())));
    QTRY_VERIFY_WITH_TIMEOUT(litRowsInColumn(_view.grabWindow(), 100) == 3, 10000);
    QVERIFY(drawWindowFrames(3));
    QCOMPARE(litRowsInColumn(_view.grabWindow(), 300), 0);

    // 150 pixels east of the middle: a new point, or the last one moved there.
    const int rendersBefore = sceneRenders();
    if (append) {
        QVERIFY(QMetaObject::invokeMethod(path, "appendPoint", Q_ARG(QGeoCoordinate, at(150.0))));
    } else {
        QVERIFY(QMetaObject::invokeMethod(path, "updateLastPoint", Q_ARG(QGeoCoordinate, at(150.0))));
    }
    QVERIFY(drawWindowFrames(4));
    QCOMPARE(sceneRenders() - rendersBefore, 1);
    const QImage image = _view.grabWindow();
    QCOMPARE(litRowsInColumn(image, 300), 3);
    QCOMPARE(litRowsInColumn(image, 100), 3);
}

// The test runs itself again under xvfb-run, so it always has an X server of its own.
int main(int argc, char **argv)
{
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    qputenv("QSG_RHI_BACKEND", "opengl");
    QGuiApplication app(argc, argv);
    tst_FlightPathScreenshot test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_FlightPathScreenshot.moc"
