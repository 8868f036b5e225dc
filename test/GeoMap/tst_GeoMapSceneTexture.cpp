// The 3D view's texture given the window's pixel order, under a real X server (Xvfb, Mesa,
// OpenGL): the picture keeps its colours in the view's first frame, when the texture is given its
// new storage after the scene was drawn, in the scenes drawn into it later, and after a resize,
// which has the view make its texture again.

#include "MoxTestPaths.h"
#include "ScreenshotTestSupport.h"

#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <cstdlib>

class tst_GeoMapSceneTexture : public QObject
{
    Q_OBJECT

private slots:
    void pictureKept_data();
    void pictureKept();

private:
    static bool near(QRgb pixel, const QColor &expected);
    /// The plane's colour over the view's top half, the clear colour below: at a quarter and three
    /// quarters of its height, on a column near either edge.
    static bool showsScene(const QImage &image, const QColor &plane, const QColor &clear);
    static int sceneRenders(QObject *trace);
};

bool tst_GeoMapSceneTexture::near(QRgb pixel, const QColor &expected)
{
    return std::abs(qRed(pixel) - expected.red()) <= 3 && std::abs(qGreen(pixel) - expected.green()) <= 3
           && std::abs(qBlue(pixel) - expected.blue()) <= 3;
}

bool tst_GeoMapSceneTexture::showsScene(const QImage &image, const QColor &plane, const QColor &clear)
{
    if (image.isNull()) {
        return false;
    }
    const QImage picture = image.convertToFormat(QImage::Format_RGB32);
    for (const int x : {4, picture.width() / 2, picture.width() - 5}) {
        if (!near(picture.pixel(x, picture.height() / 4), plane) || !near(picture.pixel(x, picture.height() * 3 / 4), clear)) {
            return false;
        }
    }
    return true;
}

int tst_GeoMapSceneTexture::sceneRenders(QObject *trace)
{
    int count = 0;
    QMetaObject::invokeMethod(trace, "sceneRenders", Q_RETURN_ARG(int, count));
    return count;
}

void tst_GeoMapSceneTexture::pictureKept_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("first frame") << QString();
    QTest::newRow("scene drawn again") << QStringLiteral("colour");
    QTest::newRow("view resized") << QStringLiteral("size");
}

void tst_GeoMapSceneTexture::pictureKept()
{
    QFETCH(QString, change);
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.engine()->addImportPath(QStringLiteral("qrc:/qml"));
    view.setSource(QUrl::fromLocalFile(QStringLiteral(QT_TESTCASE_SOURCEDIR "/GeoMap/data/SceneTextureView.qml")));
    QCOMPARE(view.status(), QQuickView::Ready);
    QObject *root = view.rootObject();
    QObject *order = root->property("order").value<QObject *>();
    QObject *trace = root->property("trace").value<QObject *>();
    QVERIFY(order && trace);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY_WITH_TIMEOUT(order->property("active").toBool(), 10000);

    QColor plane = root->property("planeColor").value<QColor>();
    QColor clear = root->property("clearColor").value<QColor>();
    if (change.isEmpty()) {
        // Nothing in the scene changes: what the window shows is the view's one drawing, which
        // went into the texture before its storage was changed.
        QVERIFY(showsScene(view.grabWindow(), plane, clear));
        QCOMPARE(sceneRenders(trace), 1);
        return;
    }
    if (change == QLatin1String("colour")) {
        clear = QColor(30, 200, 90);
        root->setProperty("clearColor", clear);
    } else {
        view.resize(260, 190);
    }
    const int rendersBefore = sceneRenders(trace);
    QTRY_VERIFY_WITH_TIMEOUT(sceneRenders(trace) > rendersBefore, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(showsScene(view.grabWindow(), plane, clear), 10000);
    QVERIFY(order->property("active").toBool());
    QCOMPARE(view.grabWindow().size(), view.size() * view.devicePixelRatio());
}

// The test runs itself again under xvfb-run, so it always has an X server of its own.
int main(int argc, char **argv)
{
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    qputenv("QSG_RHI_BACKEND", "opengl");
    QGuiApplication app(argc, argv);
    tst_GeoMapSceneTexture test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_GeoMapSceneTexture.moc"
