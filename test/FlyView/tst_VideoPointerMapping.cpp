// Pointer positions on the video turned into gimbal points and camera tracking points and
// rectangles: the centre, the edges, letterbox margins, thin drags, and a video without size.
#include "VideoPointerMapping.h"

#include <QtTest/QtTest>

class tst_VideoPointerMapping : public QObject
{
    Q_OBJECT

private slots:
    void gimbalPoint_data();
    void gimbalPoint();
    void trackingPoint_data();
    void trackingPoint();
    void trackingRect_data();
    void trackingRect();
    void trackingImageBackToTheView();
};

void tst_VideoPointerMapping::gimbalPoint_data()
{
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<QSizeF>("view");
    QTest::addColumn<QPointF>("expected");
    QTest::newRow("centre") << QPointF(500, 300) << QSizeF(1000, 600) << QPointF(0, 0);
    QTest::newRow("top left") << QPointF(0, 0) << QSizeF(1000, 600) << QPointF(-1, 1);
    QTest::newRow("bottom right") << QPointF(1000, 600) << QSizeF(1000, 600) << QPointF(1, -1);
    QTest::newRow("right and up") << QPointF(750, 150) << QSizeF(1000, 600) << QPointF(0.5, 0.5);
    QTest::newRow("dragged beyond the view is clamped") << QPointF(1500, -300) << QSizeF(1000, 600) << QPointF(1, 1);
    QTest::newRow("empty view") << QPointF(10, 10) << QSizeF(0, 600) << QPointF(0, 0);
}

void tst_VideoPointerMapping::gimbalPoint()
{
    QFETCH(QPointF, pointer);
    QFETCH(QSizeF, view);
    QFETCH(QPointF, expected);
    QCOMPARE(VideoPointerMapping::gimbalPoint(pointer.x(), pointer.y(), view.width(), view.height()), expected);
}

void tst_VideoPointerMapping::trackingPoint_data()
{
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<QRectF>("video");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QPointF>("expected");
    QTest::addColumn<double>("radius");
    // A 4:3 video letterboxed in a 1000 x 600 view: 800 x 600 with 100-pixel bars left and right.
    const QRectF letterboxed(100, 0, 800, 600);
    QTest::newRow("centre") << QPointF(500, 300) << letterboxed << true << QPointF(0.5, 0.5) << 20.0 / 800.0;
    QTest::newRow("in the left bar: clamped to the edge") << QPointF(40, 300) << letterboxed << true << QPointF(0.0, 0.5) << 20.0 / 800.0;
    QTest::newRow("in the right bar") << QPointF(990, 600) << letterboxed << true << QPointF(1.0, 1.0) << 20.0 / 800.0;
    QTest::newRow("tiny video: radius capped at 1") << QPointF(5, 5) << QRectF(0, 0, 10, 10) << true << QPointF(0.5, 0.5) << 1.0;
    QTest::newRow("video without size") << QPointF(5, 5) << QRectF(0, 0, 0, 0) << false << QPointF() << 0.0;
}

void tst_VideoPointerMapping::trackingPoint()
{
    QFETCH(QPointF, pointer);
    QFETCH(QRectF, video);
    QFETCH(bool, valid);
    QFETCH(QPointF, expected);
    QFETCH(double, radius);
    const QVariantMap point = VideoPointerMapping::trackingPoint(pointer.x(), pointer.y(), video);
    QCOMPARE(point.value(QStringLiteral("valid")).toBool(), valid);
    if (valid) {
        QCOMPARE(QPointF(point.value(QStringLiteral("x")).toDouble(), point.value(QStringLiteral("y")).toDouble()), expected);
        QCOMPARE(point.value(QStringLiteral("radius")).toDouble(), radius);
    }
}

void tst_VideoPointerMapping::trackingRect_data()
{
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QRectF>("video");
    QTest::addColumn<QRectF>("expected"); // null: ignored
    const QRectF full(0, 0, 1000, 500);
    QTest::newRow("drag down right") << QPointF(100, 100) << QPointF(300, 200) << full << QRectF(0.1, 0.2, 0.2, 0.2);
    QTest::newRow("drag up left: corners ordered") << QPointF(300, 200) << QPointF(100, 100) << full << QRectF(0.1, 0.2, 0.2, 0.2);
    QTest::newRow("300 by 2 pixels: ignored") << QPointF(100, 100) << QPointF(400, 102) << full << QRectF();
    QTest::newRow("vertical stroke: ignored") << QPointF(100, 100) << QPointF(105, 400) << full << QRectF();
    QTest::newRow("beyond the picture: clamped") << QPointF(-50, -50) << QPointF(1200, 250) << full << QRectF(0, 0, 1, 0.5);
    QTest::newRow("letterbox margins removed") << QPointF(150, 100) << QPointF(550, 400) << QRectF(100, 100, 800, 400)
                                               << QRectF(0.0625, 0.0, 0.5, 0.75);
    QTest::newRow("video without size") << QPointF(0, 0) << QPointF(100, 100) << QRectF() << QRectF();
}

void tst_VideoPointerMapping::trackingRect()
{
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(QRectF, video);
    QFETCH(QRectF, expected);
    const QRectF rect = VideoPointerMapping::trackingRect(from, to, video);
    if (expected.isNull()) {
        QVERIFY2(rect.isEmpty(), qPrintable(QStringLiteral("%1 %2 %3 %4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())));
    } else {
        QCOMPARE(rect, expected);
    }
}

void tst_VideoPointerMapping::trackingImageBackToTheView()
{
    const QRectF video(100, 0, 800, 600);
    QCOMPARE(VideoPointerMapping::viewRectForTrackingRect(QRectF(0.25, 0.5, 0.5, 0.25), video), QRectF(300, 300, 400, 150));
    QCOMPARE(VideoPointerMapping::viewPointForTrackingPoint(QPointF(0.5, 0.5), video), QPointF(500, 300));
}

QTEST_GUILESS_MAIN(tst_VideoPointerMapping)
#include "tst_VideoPointerMapping.moc"
