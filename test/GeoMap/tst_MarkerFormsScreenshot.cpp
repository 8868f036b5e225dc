// A mission marker's 3D forms under a real X server (Xvfb, Mesa, OpenGL): the ball drawn round,
// in its colour, lit from the sun's side, at the size on screen the marker asks for; its ground
// shadow beneath it darker than the ground, round as well; the drop line between them as wide as
// asked; and nothing drawn for a removed marker.

#include "MoxTestPaths.h"
#include "GeoMapCamera.h"

#include "ScreenshotTestSupport.h"

#include <QtGui/QColor>
#include <QtGui/QVector3D>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <QtCore/QScopeGuard>

class tst_MarkerFormsScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void ballAndShadow_data();
    void ballAndShadow();
    void dropLineFromBallToShadow();
    void removedMarkerDrawsNothing();

private:
    /// The bounding box of the pixels that differ from the background by more than `threshold`
    /// in the given rows.
    static QRect differingPixels(const QImage &image, QRgb background, int threshold, int top, int bottom);
    bool place(const QVector3D &position, double sizePixels, const QColor &color, double dropLength);
    QQuickView _view;
    QColor _opaqueMiddle;
};

void tst_MarkerFormsScreenshot::initTestCase()
{
    _view.engine()->addImportPath(QStringLiteral("qrc:/qml"));
    _view.setSource(QUrl::fromLocalFile(QStringLiteral(QT_TESTCASE_SOURCEDIR "/GeoMap/data/MarkerFormsView.qml")));
    QCOMPARE(_view.status(), QQuickView::Ready);
    _view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&_view));
}

QRect tst_MarkerFormsScreenshot::differingPixels(const QImage &image, QRgb background, int threshold, int top, int bottom)
{
    QRect box;
    for (int y = std::max(0, top); y <= std::min(image.height() - 1, bottom); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const int difference = std::abs(qRed(pixel) - qRed(background)) + std::abs(qGreen(pixel) - qGreen(background))
                                   + std::abs(qBlue(pixel) - qBlue(background));
            if (difference > threshold) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

bool tst_MarkerFormsScreenshot::place(const QVector3D &position, double sizePixels, const QColor &color, double dropLength)
{
    QObject *root = _view.rootObject();
    QObject *parts = root->property("parts").value<QObject *>();
    QObject *marker = root->property("marker").value<QObject *>();
    return QMetaObject::invokeMethod(parts, "place", Q_ARG(QVariant, QVariant::fromValue(marker)), Q_ARG(QVariant, QVariant::fromValue(position)),
                                     Q_ARG(QVariant, sizePixels), Q_ARG(QVariant, QVariant::fromValue(color)), Q_ARG(QVariant, dropLength));
}

void tst_MarkerFormsScreenshot::ballAndShadow_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<double>("sizePixels");
    QTest::addColumn<double>("opacity");
    QTest::newRow("orange, 24 px") << QColor(255, 140, 0) << 24.0 << 1.0;
    QTest::newRow("cyan, 40 px") << QColor(0, 200, 255) << 40.0 << 1.0;
    // Another vehicle's mission: blended over the ground, the view staying opaque (drawn into a
    // texture, a view whose alpha fell let the window's white show through).
    QTest::newRow("cyan, 40 px, half transparent") << QColor(0, 200, 255) << 40.0 << 0.5;
}

void tst_MarkerFormsScreenshot::ballAndShadow()
{
    QFETCH(QColor, color);
    QFETCH(double, sizePixels);
    QFETCH(double, opacity);
    QObject *root = _view.rootObject();
    root->property("parts").value<QObject *>()->setProperty("markerOpacity", opacity);
    auto *camera = root->property("camera").value<GeoMapCamera *>();
    QObject *scene = root->property("geoScene").value<QObject *>();
    QVERIFY(camera && scene);
    // Seen from the south, tilted 50 degrees: the ball in the middle (at the camera's orbit
    // distance, where it is as wide as asked), its shadow below it.
    const QGeoCoordinate centre(47.0, 8.0);
    camera->lookAt(centre, 0.0, 50.0, 1000.0);
    QVector3D ground;
    QVERIFY(QMetaObject::invokeMethod(scene, "scenePositionFor", Q_RETURN_ARG(QVector3D, ground), Q_ARG(QGeoCoordinate, centre)));
    const double unitsPerPixel = camera->distance() * camera->unitsPerPixelAtUnitDistance();
    const double drop = 60.0 * unitsPerPixel;
    QVERIFY(place(ground, sizePixels, color, drop));

    const QRgb background = qRgb(128, 128, 128);
    const int ballThreshold = opacity < 1.0 ? 30 : 60;
    QImage image;
    QRect ball;
    QTRY_VERIFY_WITH_TIMEOUT((image = _view.grabWindow(), ball = differingPixels(image, background, ballThreshold, 0, image.height() / 2 + int(sizePixels / 2) + 1),
                              ball.width() >= sizePixels - 3),
                             10000);
    image.save(QDir::temp().filePath(QStringLiteral("geomap-marker-%1-%2.png").arg(int(sizePixels)).arg(int(opacity * 100))));

    // As wide as asked, round: the corners of its box are background, its middle the colour.
    QVERIFY2(std::abs(ball.width() - sizePixels) <= 3, qPrintable(QStringLiteral("ball %1 px wide").arg(ball.width())));
    QVERIFY(std::abs(ball.height() - ball.width()) <= 3);
    const int inset = int(sizePixels * 0.1);
    for (const QPoint corner : {ball.topLeft() + QPoint(inset, inset), ball.topRight() + QPoint(-inset, inset),
                                ball.bottomLeft() + QPoint(inset, -inset), ball.bottomRight() + QPoint(-inset, -inset)}) {
        QCOMPARE(image.pixel(corner), background);
    }
    const QColor middle = image.pixelColor(ball.center());
    QVERIFY2(std::abs(middle.hsvHue() - color.hsvHue()) <= 12,
             qPrintable(QStringLiteral("middle %1 for %2").arg(middle.name(), color.name())));
    if (opacity < 1.0) {
        // Half the ball's opaque colour (the row before) and half the ground.
        QVERIFY2(std::abs(middle.red() - (_opaqueMiddle.red() + qRed(background)) / 2) <= 12
                     && std::abs(middle.blue() - (_opaqueMiddle.blue() + qBlue(background)) / 2) <= 12,
                 qPrintable(QStringLiteral("middle %1, opaque %2").arg(middle.name(), _opaqueMiddle.name())));
    }
    _opaqueMiddle = middle;
    // The sun is in the north, above the horizon: the ball's far (upper) side is the lit one.
    const int quarter = ball.height() / 4;
    const QColor upper = image.pixelColor(ball.center() - QPoint(0, quarter));
    const QColor lower = image.pixelColor(ball.center() + QPoint(0, quarter));
    QVERIFY2(upper.value() > lower.value() + 20 * opacity, qPrintable(QStringLiteral("upper %1, lower %2").arg(upper.name(), lower.name())));

    // The shadow: darker than the ground below the ball, about as wide, round.
    const QRect shadow = differingPixels(image, background, int(60 * opacity), ball.bottom() + 4, image.height() - 1);
    QVERIFY2(shadow.isValid(), "no shadow");
    QVERIFY(std::abs(shadow.center().x() - ball.center().x()) <= 2);
    QVERIFY(qGray(image.pixel(shadow.center())) < qGray(background) - 30 * opacity);
    QVERIFY(shadow.width() >= sizePixels * 0.7 && shadow.width() <= sizePixels * 1.3);
    QCOMPARE(image.pixel(shadow.topLeft() + QPoint(1, 1)), background);
}

void tst_MarkerFormsScreenshot::dropLineFromBallToShadow()
{
    QObject *root = _view.rootObject();
    auto *camera = root->property("camera").value<GeoMapCamera *>();
    QObject *scene = root->property("geoScene").value<QObject *>();
    QObject *lines = root->property("parts").value<QObject *>()->property("dropLineInstances").value<QObject *>();
    QVERIFY(camera && scene && lines);
    root->property("parts").value<QObject *>()->setProperty("markerOpacity", 1.0);
    const QGeoCoordinate centre(47.0, 8.0);
    camera->lookAt(centre, 0.0, 50.0, 1000.0);
    QVector3D ground;
    QVERIFY(QMetaObject::invokeMethod(scene, "scenePositionFor", Q_RETURN_ARG(QVector3D, ground), Q_ARG(QGeoCoordinate, centre)));
    const double drop = 60.0 * camera->distance() * camera->unitsPerPixelAtUnitDistance();
    const QColor color(255, 140, 0);
    QVERIFY(place(ground, 24.0, color, drop));
    lines->setProperty("lineWidthPixels", 4.0);
    const auto restore = qScopeGuard([lines] { lines->setProperty("lineWidthPixels", 0.0); });

    // Between the ball's bottom (12 px under the middle) and the shadow (about 46 px under it
    // at this tilt), a row crosses the line alone.
    const QRgb background = qRgb(128, 128, 128);
    const int row = _view.height() / 2 + 28;
    QImage image;
    QRect line;
    QTRY_VERIFY_WITH_TIMEOUT((image = _view.grabWindow(), line = differingPixels(image, background, 60, row, row), line.isValid()), 10000);
    QVERIFY2(std::abs(line.width() - 4) <= 1, qPrintable(QStringLiteral("line %1 px wide").arg(line.width())));
    QVERIFY(std::abs(line.center().x() - _view.width() / 2) <= 2);
    QVERIFY(std::abs(image.pixelColor(line.center()).hsvHue() - color.hsvHue()) <= 12);
}

void tst_MarkerFormsScreenshot::removedMarkerDrawsNothing()
{
    QObject *root = _view.rootObject();
    QObject *parts = root->property("parts").value<QObject *>();
    QObject *marker = root->property("marker").value<QObject *>();
    QVERIFY(QMetaObject::invokeMethod(parts, "remove", Q_ARG(QVariant, QVariant::fromValue(marker))));
    const QRgb background = qRgb(128, 128, 128);
    QImage image;
    QTRY_VERIFY_WITH_TIMEOUT((image = _view.grabWindow(), !differingPixels(image, background, 60, 0, image.height() - 1).isValid()), 10000);
}

// The test runs itself again under xvfb-run, so it always has an X server of its own.
int main(int argc, char **argv)
{
    return ScreenshotTestSupport::runQuick3DTest<tst_MarkerFormsScreenshot>(argc, argv);
}

#include "tst_MarkerFormsScreenshot.moc"
