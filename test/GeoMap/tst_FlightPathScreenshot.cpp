// The flight path's material under a real X server (Xvfb, Mesa, OpenGL): a ribbon 3 pixels wide
// at two camera distances, that is a width constant in screen pixels, not in metres.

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
    void threePixelsAtTwoDistances_data();
    void threePixelsAtTwoDistances();

private:
    static int litRowsInColumn(const QImage &image, int column);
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
    QTest::newRow("1500") << 1500.0;
    QTest::newRow("12000") << 12000.0;
}

void tst_FlightPathScreenshot::threePixelsAtTwoDistances()
{
    QFETCH(double, distance);
    QObject *root = _view.rootObject();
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
    image.save(QDir::temp().filePath(QStringLiteral("geomap-flightpath-%1.png").arg(int(distance))));
    for (int column : {40, 200, 360}) {
        QCOMPARE(litRowsInColumn(image, column), 3);
    }
    QVERIFY(qGray(image.pixel(200, 150)) > 200);
    QVERIFY(qGray(image.pixel(200, 100)) < 20);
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
