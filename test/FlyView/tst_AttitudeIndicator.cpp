// The attitude ring's arc indicator of the fly view's compass: which part of the value is
// drawn, where the arcs and the zero tick land on the window (the pitch arc's zero at the right), and
// that a change is drawn in one frame while a change that leaves the arc as it is draws none, that a
// change repaints only the arc's part between the old and the new value yet leaves the picture as a
// whole repaint would, that a change moving the arc's end by less than half a pixel is held until
// the value has moved farther or stays, and is then drawn as a whole repaint would; the compass's disc inside the ring; an arc that follows a vehicle's fact
// (its reading, the value from it, the tick greyed while it is unknown).

#include "DisplayUpdates.h"
#include "Fact.h"
#include "IntegratedAttitudeIndicator.h"
#include "PaintedItemRepaint.h"
#include "SettingsTestHelpers.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickPaintedItem>
#include <QtQuick/QQuickView>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

const char *const kIndicatorScene = R"(
import QtQuick
import MOX

Rectangle {
    width: 200; height: 200
    color: "white"
    IntegratedAttitudeIndicator {
        objectName: "roll"
        anchors.fill: parent
        span: 30; ringRadius: 80; ringThickness: 12
        backgroundColor: "blue"; valueColor: "red"; tickColor: "lime"
    }
    IntegratedAttitudeIndicator {
        objectName: "pitch"
        anchors.fill: parent
        arcDirection: 90
        span: 30; ringRadius: 80; ringThickness: 12
        backgroundColor: "blue"; valueColor: "red"; tickColor: "lime"
    }
}
)";

// The fly view's instrument on a backdrop of its own colour.
const char *const kInstrumentScene = R"(
import QtQuick

Rectangle {
    width: 300; height: 300
    color: "magenta"
    Loader {
        objectName: "instrument"
        anchors.centerIn: parent
        source: "qrc:/qml/Aerivon/FlightMap/Widgets/IntegratedCompassAttitude.qml"
    }
}
)";

constexpr double kUnknownDegrees = std::numeric_limits<double>::quiet_NaN();

} // namespace

class tst_AttitudeIndicator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sweepOfAValue_data();
    void sweepOfAValue();
    void followsItsFact_data();
    void followsItsFact();
    void followsOnlyTheFactItHolds();
    void arcsAndTicksOnTheWindow();
    void oneFramePerDrawnChange();
    void aChangeRepaintsTheArcBetween_data();
    void aChangeRepaintsTheArcBetween();
    void aChangeWithinHalfAPixelIsHeld_data();
    void aChangeWithinHalfAPixelIsHeld();
    void heldWhileASlowStreamSways_data();
    void heldWhileASlowStreamSways();
    void compassDiscUnderTheRing();

private:
    /// The window's pixel at `degrees` clockwise from the top of the ring (from the right for the
    /// pitch arc), on the middle of the ring.
    QColor _ringPixel(const QImage &image, double degrees, bool turned) const;
    /// Writes `scene` to a file named `name` and shows it in `view`.
    bool _show(QQuickView &view, const char *name, const char *scene) const;
    /// Waits until the window has drawn no frame for a while; returns the frames drawn meanwhile.
    int _settle(QSignalSpy &frames) const;

    std::unique_ptr<QQuickView> _view;
    IntegratedAttitudeIndicator *_roll = nullptr;
    IntegratedAttitudeIndicator *_pitch = nullptr;
    QTemporaryDir _dir;
};

void tst_AttitudeIndicator::initTestCase()
{
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_AttitudeIndicator"));
    QVERIFY(_dir.isValid());
    _view = std::make_unique<QQuickView>();
    QVERIFY(_show(*_view, "AttitudeIndicatorScene.qml", kIndicatorScene));
    _roll = _view->rootObject()->findChild<IntegratedAttitudeIndicator *>(QStringLiteral("roll"));
    _pitch = _view->rootObject()->findChild<IntegratedAttitudeIndicator *>(QStringLiteral("pitch"));
    QVERIFY(_roll && _pitch);
}

bool tst_AttitudeIndicator::_show(QQuickView &view, const char *name, const char *scene) const
{
    QFile file(_dir.filePath(QLatin1String(name)));
    if (!file.open(QIODevice::WriteOnly) || (file.write(scene) < 0)) {
        return false;
    }
    file.close();
    view.engine()->addImportPath(QStringLiteral("qrc:/qml"));
    view.setSource(QUrl::fromLocalFile(file.fileName()));
    if (view.status() != QQuickView::Ready) {
        qWarning() << view.errors();
        return false;
    }
    view.show();
    return QTest::qWaitForWindowExposed(&view);
}

void tst_AttitudeIndicator::sweepOfAValue_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("span");
    QTest::addColumn<double>("sweep");
    QTest::newRow("unknown") << kUnknownDegrees << 30.0 << 0.0;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 30.0 << 0.0;
    QTest::newRow("level") << 0.0 << 30.0 << 0.0;
    QTest::newRow("within a degree") << -1.0 << 30.0 << 0.0;
    QTest::newRow("just past a degree") << 1.5 << 30.0 << 1.5;
    QTest::newRow("inside the span") << -12.5 << 30.0 << -12.5;
    QTest::newRow("past the span") << 75.0 << 30.0 << 30.0;
    QTest::newRow("past the span, negative") << -75.0 << 30.0 << -30.0;
    QTest::newRow("no span") << 10.0 << 0.0 << 0.0;
}

void tst_AttitudeIndicator::sweepOfAValue()
{
    QFETCH(double, value);
    QFETCH(double, span);
    QFETCH(double, sweep);
    QCOMPARE(IntegratedAttitudeIndicator::sweepFor(value, span), sweep);

    IntegratedAttitudeIndicator indicator;
    indicator.setSpan(span);
    indicator.setValue(value);
    QCOMPARE(indicator.sweep(), sweep);
}

void tst_AttitudeIndicator::followsItsFact_data()
{
    QTest::addColumn<QVariant>("raw");
    QTest::addColumn<double>("limit");
    QTest::addColumn<bool>("negated");
    QTest::addColumn<double>("reading");
    QTest::addColumn<double>("sweep");
    QTest::newRow("roll") << QVariant(12.5) << 180.0 << false << 12.5 << 12.5;
    QTest::newRow("roll past the span") << QVariant(-170.0) << 180.0 << false << -170.0 << -30.0;
    QTest::newRow("roll past what a vehicle reports") << QVariant(1e9) << 180.0 << false << kUnknownDegrees << 0.0;
    QTest::newRow("pitch, nose up draws the other way") << QVariant(10.0) << 90.0 << true << 10.0 << -10.0;
    QTest::newRow("pitch past 90") << QVariant(-91.0) << 90.0 << true << kUnknownDegrees << 0.0;
    QTest::newRow("not a number") << QVariant(kUnknownDegrees) << 180.0 << false << kUnknownDegrees << 0.0;
    QTest::newRow("infinite") << QVariant(-std::numeric_limits<double>::infinity()) << 90.0 << true << kUnknownDegrees << 0.0;
}

void tst_AttitudeIndicator::followsItsFact()
{
    QFETCH(QVariant, raw);
    QFETCH(double, limit);
    QFETCH(bool, negated);
    QFETCH(double, reading);
    QFETCH(double, sweep);
    const auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || (a == b); };

    Fact fact(0, QStringLiteral("attitude"), FactMetaData::valueTypeDouble);
    IntegratedAttitudeIndicator indicator;
    indicator.setSpan(30.0);
    indicator.setValueLimit(limit);
    indicator.setNegated(negated);
    indicator.setTickColor(QColor(Qt::black));
    indicator.setUnknownTickColor(QColor(Qt::gray));
    fact.setRawValue(3.0);
    indicator.setFact(&fact);
    // Taken at once from the fact it is given.
    QCOMPARE(indicator.reading(), 3.0);
    QCOMPARE(indicator.value(), negated ? -3.0 : 3.0);
    QCOMPARE(indicator.shownTickColor(), QColor(Qt::black));

    fact.setRawValue(raw);
    DisplayUpdates::instance()->announceNow();
    QVERIFY2(same(indicator.reading(), reading), qPrintable(QString::number(indicator.reading())));
    QVERIFY(same(indicator.value(), negated ? -reading : reading));
    QCOMPARE(indicator.sweep(), sweep);
    QCOMPARE(indicator.shownTickColor(), std::isnan(reading) ? QColor(Qt::gray) : QColor(Qt::black));

    // A sound reading afterwards is shown again.
    fact.setRawValue(-4.0);
    DisplayUpdates::instance()->announceNow();
    QCOMPARE(indicator.reading(), -4.0);
    QCOMPARE(indicator.sweep(), negated ? 4.0 : -4.0);
    QCOMPARE(indicator.shownTickColor(), QColor(Qt::black));
}

void tst_AttitudeIndicator::followsOnlyTheFactItHolds()
{
    Fact first(0, QStringLiteral("first"), FactMetaData::valueTypeDouble);
    Fact second(0, QStringLiteral("second"), FactMetaData::valueTypeDouble);
    first.setRawValue(5.0);
    second.setRawValue(7.0);
    IntegratedAttitudeIndicator indicator;
    QSignalSpy factChanged(&indicator, &IntegratedAttitudeIndicator::factChanged);
    indicator.setFact(&first);
    indicator.setFact(&second);
    QCOMPARE(factChanged.count(), 2);
    QCOMPARE(indicator.value(), 7.0);
    // The replaced fact no longer moves the arc.
    first.setRawValue(9.0);
    DisplayUpdates::instance()->announceNow();
    QCOMPARE(indicator.value(), 7.0);

    // A cleared fact leaves the value unknown; a destroyed one likewise.
    indicator.setFact(nullptr);
    QVERIFY(std::isnan(indicator.value()));
    QVERIFY(std::isnan(indicator.reading()));
    auto gone = std::make_unique<Fact>(0, QStringLiteral("gone"), FactMetaData::valueTypeDouble);
    gone->setRawValue(11.0);
    indicator.setFact(gone.get());
    QCOMPARE(indicator.value(), 11.0);
    gone.reset();
    QCOMPARE(indicator.fact(), nullptr);
    QVERIFY(std::isnan(indicator.value()));

    // Without a fact the value is set by itself.
    indicator.setValue(12.0);
    QCOMPARE(indicator.value(), 12.0);
    QCOMPARE(indicator.sweep(), 12.0);
}

QColor tst_AttitudeIndicator::_ringPixel(const QImage &image, double degrees, bool turned) const
{
    const double radians = degrees * M_PI / 180.0;
    const double ratio = image.width() / 200.0;
    const QPointF point = turned ? QPointF(100.0 + 80.0 * std::cos(radians), 100.0 + 80.0 * std::sin(radians))
                                 : QPointF(100.0 + 80.0 * std::sin(radians), 100.0 - 80.0 * std::cos(radians));
    return image.pixelColor((point * ratio).toPoint());
}

void tst_AttitudeIndicator::arcsAndTicksOnTheWindow()
{
    // Banked right by 20°, nose up by 20° (the pitch arc shows the value negated: upward).
    _roll->setValue(20.0);
    _pitch->setValue(-20.0);
    QTRY_COMPARE(_ringPixel(_view->grabWindow(), 10.0, false), QColor(Qt::red));

    const QImage image = _view->grabWindow();
    struct Expected
    {
        double degrees;
        bool turned;
        QColor colour;
    };
    const QList<Expected> expected = {
        {10.0, false, Qt::red},    // the bank, clockwise from the top
        {25.0, false, Qt::blue},   // past the value, inside the span
        {-15.0, false, Qt::blue},  // the other side of zero
        {40.0, false, Qt::white},  // outside the span
        {-10.0, true, Qt::red},    // nose up draws upward from the right
        {10.0, true, Qt::blue},
        {-40.0, true, Qt::white},
    };
    for (const Expected &point : expected) {
        QCOMPARE(_ringPixel(image, point.degrees, point.turned), point.colour);
    }
    // The zero ticks: at the top and at the right, across the ring.
    const double ratio = image.width() / 200.0;
    QCOMPARE(image.pixelColor(QPointF(100.0 * ratio, 20.0 * ratio).toPoint()), QColor(Qt::green));
    QCOMPARE(image.pixelColor(QPointF(180.0 * ratio, 100.0 * ratio).toPoint()), QColor(Qt::green));

    // The picture covers the arc's box only: a changed value repaints that much of the window.
    const QRectF picture = _roll->pictureRect();
    const double outer = 86.0;
    const double inner = 74.0;
    QVERIFY2(picture.width() <= 2.0 * outer * 0.5 + 4.0 && picture.height() <= outer - inner * std::cos(M_PI / 6.0) + 4.0,
             qPrintable(QStringLiteral("%1 x %2").arg(picture.width()).arg(picture.height())));
    QVERIFY(picture.contains(QPointF(100.0 - outer * 0.5, 100.0 - inner * std::cos(M_PI / 6.0))));
    // The pitch arc's picture is the roll arc's turned a quarter: painted turned, not drawn turned.
    const QRectF turned = _pitch->pictureRect();
    QCOMPARE(turned.size(), picture.size().transposed());
    QVERIFY(turned.contains(QPointF(100.0 + inner * std::cos(M_PI / 6.0), 100.0 + outer * 0.5)));
    QCOMPARE(IntegratedAttitudeIndicator::arcBox(30.0, 80.0, 12.0, 90.0).left(), -IntegratedAttitudeIndicator::arcBox(30.0, 80.0, 12.0).bottom());
    // A span past the sides reaches the ring's full width.
    QCOMPARE(IntegratedAttitudeIndicator::arcBox(120.0, 80.0, 12.0).width(), 2.0 * outer + 2.0);

    // Unknown: no value arc, the background stays.
    _roll->setValue(kUnknownDegrees);
    QTRY_COMPARE(_ringPixel(_view->grabWindow(), 10.0, false), QColor(Qt::blue));
}

int tst_AttitudeIndicator::_settle(QSignalSpy &frames) const
{
    int before = -1;
    while (before != frames.count()) {
        before = int(frames.count());
        QTest::qWait(250);
    }
    return int(frames.count());
}

void tst_AttitudeIndicator::oneFramePerDrawnChange()
{
    QSignalSpy frames(_view.get(), &QQuickWindow::afterRendering);
    _roll->setValue(0.0);
    _settle(frames);

    struct Step
    {
        double value;
        int frames;
    };
    // A change of the drawn arc is one frame; a value that draws the same arc is none.
    const QList<Step> steps = {{22.0, 1}, {50.0, 1}, {60.0, 0}, {0.5, 1}, {-0.7, 0}, {kUnknownDegrees, 0}, {-3.0, 1}};
    for (const Step &step : steps) {
        const int before = int(frames.count());
        _roll->setValue(step.value);
        if (step.frames > 0) {
            // However late a busy machine draws it.
            QTRY_VERIFY_WITH_TIMEOUT(frames.count() > before, 5000);
        }
        QCOMPARE(_settle(frames) - before, step.frames);
    }
}

void tst_AttitudeIndicator::aChangeRepaintsTheArcBetween_data()
{
    QTest::addColumn<bool>("turned");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    // The most of the arc's picture the change may repaint.
    QTest::addColumn<double>("mostShare");

    // A vehicle's roll or pitch from one update to the next.
    QTest::newRow("roll sways") << false << 6.9 << 7.4 << 0.3;
    QTest::newRow("roll sways back") << false << 7.4 << 5.2 << 0.3;
    QTest::newRow("roll through level") << false << 3.0 << -2.5 << 0.4;
    QTest::newRow("pitch sways") << true << -2.3 << -3.1 << 0.3;
    QTest::newRow("pitch from level") << true << 0.5 << 4.0 << 0.3;
    // Large changes repaint as much as they change.
    QTest::newRow("roll across the span") << false << -25.0 << 40.0 << 1.0;
    QTest::newRow("pitch to unknown") << true << 20.0 << kUnknownDegrees << 1.0;
}

void tst_AttitudeIndicator::aChangeRepaintsTheArcBetween()
{
    QFETCH(bool, turned);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, mostShare);
    IntegratedAttitudeIndicator *indicator = turned ? _pitch : _roll;
    auto *picture = indicator->findChild<QQuickPaintedItem *>();
    QVERIFY(picture);
    // A window drawn by the processor: the picture is repainted in part.
    QVERIFY(PaintedItemRepaint::keepsPicture(picture));
    const QSizeF pictureSize = indicator->pictureRect().size();

    const double span = indicator->span();
    const QRect area = indicator->changedArea(IntegratedAttitudeIndicator::sweepFor(from, span), IntegratedAttitudeIndicator::sweepFor(to, span));
    QVERIFY(!area.isEmpty());
    QVERIFY(QRect(QPoint(0, 0), pictureSize.toSize()).contains(area));
    const double share = double(area.width()) * area.height() / (pictureSize.width() * pictureSize.height());
    QVERIFY2(share <= mostShare, qPrintable(QStringLiteral("%1 of the picture repainted").arg(share)));

    const auto arc = [this, indicator](const QImage &window) {
        const double ratio = window.width() / double(_view->width());
        const QRectF box = indicator->pictureRect();
        return window.copy(QRectF(box.topLeft() * ratio, box.size() * ratio).toRect());
    };
    indicator->setValue(from);
    const QImage before = arc(_view->grabWindow());
    indicator->setValue(to);
    const QImage changed = arc(_view->grabWindow());
    // The same value painted whole.
    picture->update();
    const QImage whole = arc(_view->grabWindow());
    QVERIFY(changed == whole);
    QVERIFY(changed != before);
    indicator->setValue(kUnknownDegrees);
}

void tst_AttitudeIndicator::aChangeWithinHalfAPixelIsHeld_data()
{
    QTest::addColumn<bool>("turned");
    QTest::addColumn<QList<double>>("values");
    // The sweep drawn after each value (the scene's ring: 86 pixels to its outer edge, so half a
    // pixel there is a third of a degree).
    QTest::addColumn<QList<double>>("drawn");

    QTest::newRow("a tenth of a degree") << false << QList<double>{10.0, 10.1} << QList<double>{10.0, 10.0};
    QTest::newRow("a quarter of a degree, pitch") << true << QList<double>{-6.0, -6.25} << QList<double>{-6.0, -6.0};
    QTest::newRow("half a degree") << false << QList<double>{10.0, 10.5} << QList<double>{10.0, 10.5};
    // Small steps are drawn once they add up to half a pixel from the drawn arc.
    QTest::newRow("steps that add up") << false << QList<double>{10.0, 10.2, 10.4, 10.6} << QList<double>{10.0, 10.0, 10.4, 10.4};
    QTest::newRow("back and forth") << true << QList<double>{4.0, 4.2, 3.9, 4.1} << QList<double>{4.0, 4.0, 4.0, 4.0};
    // The arc appearing, going or passing zero is drawn, however small the change.
    QTest::newRow("gone at level") << false << QList<double>{1.1, 0.9} << QList<double>{1.1, 0.0};
    QTest::newRow("appears") << true << QList<double>{0.95, 1.05} << QList<double>{0.0, 1.05};
    QTest::newRow("unknown") << false << QList<double>{2.0, kUnknownDegrees} << QList<double>{2.0, 0.0};
    // Clamped at the span's end the arc does not move.
    QTest::newRow("past the span") << false << QList<double>{29.9, 45.0} << QList<double>{29.9, 29.9};
}

void tst_AttitudeIndicator::aChangeWithinHalfAPixelIsHeld()
{
    QFETCH(bool, turned);
    QFETCH(QList<double>, values);
    QFETCH(QList<double>, drawn);
    QCOMPARE(values.size(), drawn.size());
    IntegratedAttitudeIndicator *indicator = turned ? _pitch : _roll;
    auto *picture = indicator->findChild<QQuickPaintedItem *>();
    QVERIFY(picture);
    const auto arc = [this, indicator](const QImage &window) {
        const double ratio = window.width() / double(_view->width());
        const QRectF box = indicator->pictureRect();
        return window.copy(QRectF(box.topLeft() * ratio, box.size() * ratio).toRect());
    };

    indicator->setValue(kUnknownDegrees);
    for (qsizetype i = 0; i < values.size(); ++i) {
        indicator->setValue(values.at(i));
        QCOMPARE(indicator->sweep(), drawn.at(i));
    }
    // The value stays: what was held is drawn, as a whole repaint draws it.
    const double last = IntegratedAttitudeIndicator::sweepFor(values.last(), indicator->span());
    QTRY_COMPARE(indicator->sweep(), last);
    const QImage shown = arc(_view->grabWindow());
    picture->update();
    QVERIFY(shown == arc(_view->grabWindow()));
    indicator->setValue(kUnknownDegrees);
}

void tst_AttitudeIndicator::heldWhileASlowStreamSways_data()
{
    QTest::addColumn<int>("intervalMs");
    // A telemetry link's attitude at a few messages a second, each within half a pixel of the arc.
    QTest::newRow("4 Hz") << 250;
    QTest::newRow("2.5 Hz") << 400;
    QTest::newRow("1.5 Hz") << 700;
}

void tst_AttitudeIndicator::heldWhileASlowStreamSways()
{
    QFETCH(int, intervalMs);
    QSignalSpy frames(_view.get(), &QQuickWindow::afterRendering);
    _roll->setValue(10.0);
    QCOMPARE(_roll->sweep(), 10.0);
    _settle(frames);

    // While the values keep coming none of them is drawn on its own, in a frame between two
    // messages: the arc stays where it was drawn.
    const QList<double> sway = {10.1, 10.05, 10.15, 10.1};
    QElapsedTimer sinceLast;
    for (const double value : sway) {
        _roll->setValue(value);
        sinceLast.start();
        QTest::qWait(intervalMs);
        // (A test process starved well past the message's time proves nothing either way.)
        if (sinceLast.elapsed() < intervalMs + 500) {
            QCOMPARE(_roll->sweep(), 10.0);
        }
    }
    // Once the stream stays, the last value is drawn.
    QTRY_COMPARE_WITH_TIMEOUT(_roll->sweep(), 10.1, 4 * IntegratedAttitudeIndicator::kHeldChangeMs);
    _roll->setValue(kUnknownDegrees);
}

void tst_AttitudeIndicator::compassDiscUnderTheRing()
{
    QQuickView view;
    QVERIFY(_show(view, "InstrumentScene.qml", kInstrumentScene));
    auto *loader = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("instrument"));
    QVERIFY(loader);
    QTRY_VERIFY(loader->property("item").value<QQuickItem *>() != nullptr);
    auto *instrument = loader->property("item").value<QQuickItem *>();
    const double compassRadius = instrument->property("compassRadius").toDouble();
    QVERIFY(compassRadius > 10.0);
    QTest::qWait(300);
    const QImage image = view.grabWindow();
    const double ratio = image.width() / double(view.width());
    const QPointF centre(150.0, 150.0);
    const auto pixelAt = [&](double degrees, double radius) {
        const double radians = qDegreesToRadians(degrees);
        return image.pixelColor(((centre + QPointF(radius * std::sin(radians), -radius * std::cos(radians))) * ratio).toPoint());
    };
    // The disc fills the compass between the dial's letters; the gap between it and the ring
    // shows what lies under the instrument.
    QVERIFY2(pixelAt(45.0, 0.75 * compassRadius) != QColor(Qt::magenta), qPrintable(pixelAt(45.0, 0.75 * compassRadius).name()));
    QCOMPARE(pixelAt(45.0, 0.75 * compassRadius), pixelAt(-135.0, 0.75 * compassRadius));
    QCOMPARE(pixelAt(45.0, compassRadius + 1.5), QColor(Qt::magenta));
    // Whole from top to bottom (it is drawn in bands): nothing under it shows through.
    for (double y = -0.9 * compassRadius; y <= 0.9 * compassRadius; y += 0.25) {
        for (const double x : {-0.4 * compassRadius, 0.4 * compassRadius}) {
            const QColor pixel = image.pixelColor(((centre + QPointF(x, y)) * ratio).toPoint());
            QVERIFY2(pixel != QColor(Qt::magenta), qPrintable(QStringLiteral("at %1, %2").arg(x).arg(y)));
        }
    }
}

QTEST_MAIN(tst_AttitudeIndicator)
#include "tst_AttitudeIndicator.moc"
