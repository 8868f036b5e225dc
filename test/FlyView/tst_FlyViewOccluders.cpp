// The rectangles of the fly view's widgets that cover the map: how each is measured, where a
// hidden one collapses to, and which of them `all` lists in which order.

#include "FlyViewOccluders.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <limits>

using Measured = FlyViewOccluders::Measured;
using Rects = FlyViewOccluders::Rects;
using RectList = QList<QRectF>;
Q_DECLARE_METATYPE(Measured)

class tst_FlyViewOccluders : public QObject
{
    Q_OBJECT

private slots:
    void resolve_data();
    void resolve();
    void qmlObject();
};

namespace {

// A 1000 x 600 layer with every widget shown.
Measured everythingShown()
{
    Measured m;
    m.layer = QSizeF(1000, 600);
    m.pipView = QRectF(0, 420, 320, 180);
    m.pipViewShown = true;
    m.toolStrip = QRectF(0, 0, 60, 200);
    m.toolStripShown = true;
    m.mapTools = QRectF(0, 210, 60, 120);
    m.mapToolsShown = true;
    m.topRight = QRectF(800, 0, 200, 150);
    m.topRightShown = true;
    m.bottomRight = QRectF(500, 450, 500, 150);
    m.bottomRightShown = true;
    m.mapScaleRow = QRectF(70, 0, 240, 40);
    m.measurementPanel = QRectF(70, 44, 300, 60);
    m.measurementPanelShown = false;
    m.virtualJoystick = QRectF(100, 440, 700, 120);
    m.virtualJoystickShown = true;
    return m;
}

} // namespace

void tst_FlyViewOccluders::resolve_data()
{
    QTest::addColumn<Measured>("measured");
    QTest::addColumn<RectList>("expected");  // in type order
    QTest::addColumn<int>("allCount");

    const QRectF pip(0, 420, 320, 180);
    const QRectF topRight(800, 0, 200, 150);
    const QRectF bottomRight(500, 450, 500, 150);
    const QRectF scaleRow(70, 0, 240, 40);
    // The strip and the map tools below it as one block; the joystick as its two square pads.
    const QRectF strip(0, 0, 60, 330);
    const QRectF padLeft(100, 440, 120, 120);
    const QRectF padRight(680, 440, 120, 120);

    Measured m = everythingShown();
    QTest::newRow("everything shown") << m << RectList{pip, strip, topRight, bottomRight, scaleRow, padLeft, padRight} << 7;

    m = everythingShown();
    m.mapToolsShown = false;
    QTest::newRow("map tools hidden: the strip alone")
        << m << RectList{pip, QRectF(0, 0, 60, 200), topRight, bottomRight, scaleRow, padLeft, padRight} << 7;

    m = everythingShown();
    m.mapTools = QRectF(0, 210, 90, 120);
    QTest::newRow("wider map tools widen the block")
        << m << RectList{pip, QRectF(0, 0, 90, 330), topRight, bottomRight, scaleRow, padLeft, padRight} << 7;

    m = everythingShown();
    m.measurementPanelShown = true;
    QTest::newRow("measurement panel lengthens and widens the scale")
        << m << RectList{pip, strip, topRight, bottomRight, QRectF(70, 0, 300, 104), padLeft, padRight} << 7;

    m = everythingShown();
    m.measurementPanelShown = true;
    m.measurementPanel = QRectF(70, 44, 100, 60);
    QTest::newRow("narrow measurement panel keeps the row's width")
        << m << RectList{pip, strip, topRight, bottomRight, QRectF(70, 0, 240, 104), padLeft, padRight} << 7;

    // Hidden widgets collapse to their anchor corner and drop out of `all`; the others keep order.
    m = everythingShown();
    m.pipViewShown = false;
    m.toolStripShown = false;
    m.mapToolsShown = false;
    m.topRightShown = false;
    m.bottomRightShown = false;
    m.virtualJoystickShown = false;
    QTest::newRow("hidden collapse to their corners")
        << m
        << RectList{QRectF(0, 600, 0, 0), QRectF(0, 0, 0, 0), QRectF(1000, 0, 0, 0), QRectF(1000, 600, 0, 0), scaleRow,
                    QRectF(0, 600, 0, 0), QRectF(1000, 600, 0, 0)}
        << 1;

    m = everythingShown();
    m.toolStripShown = false;
    QTest::newRow("map tools without the strip") << m << RectList{pip, QRectF(0, 210, 60, 120), topRight, bottomRight, scaleRow, padLeft, padRight} << 7;

    // A shown widget that has no size yet does not cover anything.
    m = everythingShown();
    m.topRight = QRectF(1000, 0, 0, 150);
    m.mapScaleRow = QRectF(70, 0, 0, 40);
    QTest::newRow("zero width shown") << m << RectList{pip, strip, QRectF(1000, 0, 0, 150), bottomRight, QRectF(70, 0, 0, 40), padLeft, padRight} << 5;

    // Unusable measures (a layout not settled yet) never give NaN rectangles.
    m = everythingShown();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    m.bottomRight = QRectF(nan, 450, nan, -20);
    m.virtualJoystick = QRectF(100, 440, 700, nan);
    QTest::newRow("not finite")
        << m << RectList{pip, strip, topRight, QRectF(0, 450, 0, 0), scaleRow, QRectF(0, 600, 0, 0), QRectF(1000, 600, 0, 0)} << 4;

    // A strip narrower than it is high: each pad is as wide as the strip.
    m = everythingShown();
    m.virtualJoystick = QRectF(100, 440, 80, 120);
    QTest::newRow("narrow joystick") << m << RectList{pip, strip, topRight, bottomRight, scaleRow, QRectF(100, 440, 80, 80), QRectF(100, 440, 80, 80)} << 7;
}

void tst_FlyViewOccluders::resolve()
{
    QFETCH(Measured, measured);
    QFETCH(RectList, expected);
    QFETCH(int, allCount);

    const Rects rects = FlyViewOccluders::resolve(measured);
    QCOMPARE(int(rects.size()), int(expected.size()));
    for (int i = 0; i < expected.size(); ++i) {
        QVERIFY2(rects[i] == expected[i], qPrintable(QStringLiteral("%1: got %2,%3 %4x%5")
                                                         .arg(FlyViewOccluders::typeNames().at(i))
                                                         .arg(rects[i].x()).arg(rects[i].y()).arg(rects[i].width()).arg(rects[i].height())));
    }
    const RectList covering = FlyViewOccluders::covering(rects);
    QCOMPARE(covering.size(), allCount);
    // `all` keeps the fixed type order.
    int from = 0;
    for (const QRectF &rect : covering) {
        const auto found = std::find(rects.begin() + from, rects.end(), rect);
        QVERIFY(found != rects.end());
        from = int(found - rects.begin()) + 1;
    }
}

// The object the widget layer binds: changes of its inputs update `all`, translation to map
// coordinates joins the custom layer's rectangles.
void tst_FlyViewOccluders::qmlObject()
{
    FlyViewOccluders occluders;
    QCOMPARE(occluders.types(), (QStringList{"pipView", "toolStrip", "topRight", "bottomRight", "mapScale", "virtualJoystickLeft",
                                             "virtualJoystickRight"}));
    QSignalSpy changed(&occluders, &FlyViewOccluders::occludersChanged);
    occluders.setLayerSize(QSizeF(800, 500));
    QCOMPARE(occluders.topRight(), QRectF(800, 0, 0, 0));
    QVERIFY(occluders.all().isEmpty());
    occluders.setToolStripArea(QRectF(5, 5, 50, 100));
    occluders.setToolStripShown(true);
    QCOMPARE(occluders.all(), (QVariantList{QRectF(5, 5, 50, 100)}));
    const int signals_ = changed.count();
    occluders.setToolStripShown(true);  // no change, no signal
    QCOMPARE(changed.count(), signals_);

    QVariantMap custom{{"x", 300}, {"y", 10}, {"width", 40}, {"height", 30}};
    const QVariantList inMap = occluders.translated(QPointF(10, 60), {QVariant(custom), QRectF(0, 0, 0, 10)});
    QCOMPARE(inMap, (QVariantList{QRectF(15, 65, 50, 100), QRectF(310, 70, 40, 30)}));
}

QTEST_GUILESS_MAIN(tst_FlyViewOccluders)
#include "tst_FlyViewOccluders.moc"
