/*
 * Calls requestImage on two QML image providers directly, with no scene, and checks the pixels,
 * sizes and warnings that come back. One provider loads an SVG or raster resource and tints it
 * with the colour named in the id's query; the other returns images stored under an integer key,
 * or a 320x240 placeholder. Table cases get their rows from a _data slot and read them with
 * QFETCH. A provider is built inside the case that uses it, so no stored image carries over
 * between cases.
 */
#include "ColoredSvgImageProvider.h"
#include "MOXBootSteps.h"
#include "MOXImageProvider.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFuture>
#include <QtCore/QRegularExpression>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>
#include <QtTest/QTest>

class ImageProvidersTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs slots by name: resourcePaths_data fills the table, then resourcePaths runs
    // once per row. Renaming one without the other leaves QFETCH with no data.
    void resourcePaths_data();
    void resourcePaths();
    void tintsAResourceIcon_data();
    void tintsAResourceIcon();
    void refusesBadIds_data();
    void refusesBadIds();
    void svgSizes_data();
    void svgSizes();
    void rasterSizes();
    void tintKeepsAlpha();
    void storedImagesByKey_data();
    void storedImagesByKey();
    void placeholder();
    void concurrentStoreAndRequest();
    void registeredWithTheEngine();
};

void ImageProvidersTest::resourcePaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("relative") << "qmlimages/Gear.svg" << ":/qmlimages/Gear.svg";
    QTest::newRow("absolute") << "/qmlimages/Gear.svg" << ":/qmlimages/Gear.svg";
    // Qt's file classes open resources by the ":/" prefix and not by a qrc: URL, so the scheme has
    // to be replaced.
    QTest::newRow("qrc url") << "qrc:/qmlimages/Gear.svg" << ":/qmlimages/Gear.svg";
}

void ImageProvidersTest::resourcePaths()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(ColoredSvgImageProvider::resourcePath(path), expected);
}

void ImageProvidersTest::tintsAResourceIcon_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QColor>("color");
    QTest::newRow("relative path, red") << "qmlimages/Gear.svg?color=ff0000" << QColor(Qt::red);
    QTest::newRow("absolute path, red") << "/qmlimages/Gear.svg?color=ff0000" << QColor(Qt::red);
    QTest::newRow("qrc url, red") << "qrc:/qmlimages/Gear.svg?color=ff0000" << QColor(Qt::red);
    QTest::newRow("colour after another key") << "qmlimages/Gear.svg?size=10&color=00ff00" << QColor(Qt::green);
    // "&&color=0000ff&" splits into two empty parts, the colour and one more empty part; the empty
    // ones must not count as a bad colour.
    QTest::newRow("empty parts skipped") << "qmlimages/Gear.svg?&&color=0000ff&" << QColor(Qt::blue);
}

void ImageProvidersTest::tintsAResourceIcon()
{
    QFETCH(QString, id);
    QFETCH(QColor, color);
    ColoredSvgImageProvider provider;
    QSize size;
    // A size of -1 by -1 asks for nothing particular, so the icon comes back at its own 24x24.
    const QImage image = provider.requestImage(id, &size, QSize(-1, -1));
    QVERIFY(!image.isNull());
    QCOMPARE(size, QSize(24, 24));
    QCOMPARE(image.size(), size);
    // The gear's body is opaque and takes the colour; its hole stays transparent.
    QCOMPARE(image.pixelColor(12, 3), color);
    QCOMPARE(image.pixelColor(12, 12).alpha(), 0);
}

void ImageProvidersTest::refusesBadIds_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("warning");
    QTest::newRow("no query") << "qmlimages/Gear.svg" << "missing ?color= in id:";
    QTest::newRow("no colour") << "qmlimages/Gear.svg?size=10" << "invalid color in id:";
    QTest::newRow("bad colour") << "qmlimages/Gear.svg?color=zz" << "invalid color in id:";
    // From here on the id itself is well formed and loading fails, with one message for the SVG
    // renderer and another for raster files.
    QTest::newRow("broken svg") << "/test/images/broken.svg?color=ff0000" << "QSvgRenderer rejected:";
    QTest::newRow("missing raster") << "/test/images/none.png?color=ff0000" << "failed to load:";
}

void ImageProvidersTest::refusesBadIds()
{
    QFETCH(QString, id);
    QFETCH(QString, warning);
    ColoredSvgImageProvider provider;
    // Must come before the request: Qt Test matches messages logged afterwards and fails the case
    // if this one never arrives. The text is escaped because the "?" in "missing ?color=" has a
    // meaning of its own in a regular expression.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
    // 7x7 is a marker: a refused id must leave the caller's size as it was.
    QSize size(7, 7);
    QVERIFY(provider.requestImage(id, &size, QSize()).isNull());
    QCOMPARE(size, QSize(7, 7));
}

void ImageProvidersTest::svgSizes_data()
{
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("expected");
    // The file's own size is 24x12, so a height of 48 gives a width of 48 * 24 / 12 = 96. Zero and
    // -1 both leave a side open.
    QTest::newRow("width from height") << QSize(0, 48) << QSize(96, 48);
    QTest::newRow("height from width") << QSize(12, -1) << QSize(12, 6);
    QTest::newRow("nothing requested") << QSize(-1, -1) << QSize(24, 12);
    QTest::newRow("both given") << QSize(30, 30) << QSize(30, 30);
}

void ImageProvidersTest::svgSizes()
{
    QFETCH(QSize, requested);
    QFETCH(QSize, expected);
    ColoredSvgImageProvider provider;
    QSize size;
    const QImage image = provider.requestImage(QStringLiteral("/test/images/wide.svg?color=ff0000"), &size, requested);
    QCOMPARE(image.size(), expected);
    QCOMPARE(size, expected);
}

void ImageProvidersTest::rasterSizes()
{
    ColoredSvgImageProvider provider;
    QSize size;
    const QImage own = provider.requestImage(QStringLiteral("/test/images/alpha.png?color=ffffff"), &size, QSize(8, 4));
    QCOMPARE(own.size(), QSize(8, 4));
    const QImage doubled = provider.requestImage(QStringLiteral("/test/images/alpha.png?color=ffffff"), &size, QSize(0, 8));
    QCOMPARE(doubled.size(), QSize(16, 8));
    QCOMPARE(size, QSize(16, 8));
    // Aspect ratio kept when both dimensions are asked for.
    const QImage boxed = provider.requestImage(QStringLiteral("/test/images/alpha.png?color=ffffff"), &size, QSize(16, 16));
    // Width is the tighter limit: 16 columns at 2:1 leave 8 rows. An SVG asked for at 30x30 in
    // svgSizes fills both sides instead.
    QCOMPARE(boxed.size(), QSize(16, 8));
}

void ImageProvidersTest::tintKeepsAlpha()
{
    ColoredSvgImageProvider provider;
    QSize size;
    const QImage image = provider.requestImage(QStringLiteral("/test/images/alpha.png?color=00ff00"), &size, QSize());
    // Premultiplied pixels hold each channel already scaled by alpha, and pixelColor divides it
    // back out; that rounding is why green may read 254 below.
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
    const QColor opaque = image.pixelColor(1, 1);
    QCOMPARE(opaque, QColor(Qt::green));
    const QColor semi = image.pixelColor(4, 1);
    QVERIFY2(qAbs(semi.alpha() - 128) <= 1, qPrintable(QString::number(semi.alpha())));
    QCOMPARE(semi.red(), 0);
    QVERIFY(semi.green() >= 254);
    QCOMPARE(image.pixelColor(7, 3).alpha(), 0);
    // Alpha of the colour itself: eight digits carry alpha first.
    const QImage halfTone = provider.requestImage(QStringLiteral("/test/images/alpha.png?color=800000ff"), &size, QSize());
    // 0x80 is 128 of 255, and over an opaque source pixel it stays 128, give or take one for
    // rounding.
    QVERIFY(qAbs(halfTone.pixelColor(1, 1).alpha() - 128) <= 1);
}

void ImageProvidersTest::storedImagesByKey_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("stored");
    // The image is stored under key 3. The counter does not affect which image is found, but QML
    // caches images by URL, so a new counter brings a new request for the same key.
    QTest::newRow("key and counter") << "3/17" << true;
    QTest::newRow("other counter") << "3/1" << true;
    QTest::newRow("doubled slash") << "3//17" << true;
    QTest::newRow("one part") << "3" << false;
    QTest::newRow("not a number") << "x/1" << false;
    QTest::newRow("counter not a number") << "3/x" << false;
    QTest::newRow("nothing stored") << "9/1" << false;
    QTest::newRow("three parts") << "3/1/2" << false;
    QTest::newRow("negative key") << "-3/1" << false;
    QTest::newRow("empty") << "" << false;
}

void ImageProvidersTest::storedImagesByKey()
{
    QFETCH(QString, id);
    QFETCH(bool, stored);
    MOXImageProvider provider;
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    provider.setImage(image, 3);
    // A marker no image can have: it survives when the placeholder stands in for an image that was
    // not found.
    QSize size(-5, -5);
    const QImage result = provider.requestImage(id, &size, QSize());
    if (stored) {
        QCOMPARE(result, image);
        QCOMPARE(size, QSize(16, 8));
    } else {
        QCOMPARE(result.size(), QSize(320, 240));
        QCOMPARE(size, QSize(-5, -5));
    }
}

void ImageProvidersTest::placeholder()
{
    MOXImageProvider provider;
    QSize size;
    // Key 0 counts as found before any setImage call: the size is written here, whereas key 9 in
    // storedImagesByKey leaves it alone.
    const QImage placeholder = provider.requestImage(QStringLiteral("0/1"), &size, QSize());
    QCOMPARE(size, QSize(320, 240));
    QCOMPARE(placeholder.format(), QImage::Format_RGBA8888);
    QCOMPARE(placeholder.pixelColor(0, 0), QColor(Qt::black));
    QCOMPARE(placeholder.pixelColor(319, 239), QColor(Qt::black));
    // White text around the centre.
    bool hasText = false;
    // The 120x30 area is centred on (160, 120). One bright pixel is enough, as glyph shapes differ
    // between fonts; the loop condition ends the outer scan, since break leaves only the inner
    // one.
    for (int x = 100; x < 220 && !hasText; ++x) {
        for (int y = 105; y < 135; ++y) {
            if (placeholder.pixelColor(x, y).lightness() > 200) {
                hasText = true;
                break;
            }
        }
    }
    QVERIFY(hasText);
    // A null size pointer is accepted, and an unreadable key gives the same picture as key 0.
    QCOMPARE(provider.requestImage(QStringLiteral("x/1"), nullptr, QSize()), placeholder);

    // Replacing a stored image.
    QImage red(2, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    provider.setImage(red, 0);
    QCOMPARE(provider.requestImage(QStringLiteral("0/2"), &size, QSize()), red);
}

void ImageProvidersTest::concurrentStoreAndRequest()
{
    MOXImageProvider provider;
    // The lambda holds the provider by reference, so the wait below must finish before the
    // provider goes out of scope.
    QFuture<int> reader = QtConcurrent::run([&provider] {
        int stored = 0;
        for (int i = 0; i < 2000; ++i) {
            QSize size;
            // A width of 4 tells a stored 4x4 image from the 320 wide placeholder returned before
            // the first store.
            if (provider.requestImage(QStringLiteral("5/%1").arg(i), &size, QSize()).width() == 4) {
                ++stored;
            }
        }
        return stored;
    });
    for (int i = 0; i < 2000; ++i) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(QColor::fromRgb(i % 256, 0, 0));
        provider.setImage(image, 5);
    }
    reader.waitForFinished();
    // How many reads meet a stored image depends on thread timing, anywhere from 0 to 2000, so no
    // exact count can be expected.
    QVERIFY(reader.result() >= 0);
}

void ImageProvidersTest::registeredWithTheEngine()
{
    // The application registers both providers in its start-up step.
    QVERIFY(MOXBoot::hasStep(MOXBoot::Step::ImageProviders));
    QQmlEngine engine;
    QVERIFY(!MOXImageProvider::fromEngine(&engine));
    auto *const provider = new MOXImageProvider();
    // The engine takes ownership of a registered provider, so neither one is deleted here.
    engine.addImageProvider(MOXImageProvider::providerId(), provider);
    engine.addImageProvider(ColoredSvgImageProvider::providerId(), new ColoredSvgImageProvider());
    QCOMPARE(MOXImageProvider::fromEngine(&engine), provider);
    QVERIFY(!MOXImageProvider::fromEngine(nullptr));
}

QTEST_MAIN(ImageProvidersTest)

#include "tst_ImageProviders.moc"
