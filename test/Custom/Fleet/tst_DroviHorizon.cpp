// The attitude card's artificial horizon on the window: where sky, ground and the horizon line
// fall for a roll and a pitch (a positive roll raises the right side of the horizon, a positive
// pitch lowers it, clamped at the dial's edge), that a value that is not a number draws the level
// horizon, that the dial covers its square whole and tells the window so, and that a change of
// attitude repaints only a part of the dial yet leaves it as a whole repaint would, that a change
// moving the horizon line by less than half a pixel is held until the attitude has moved farther
// or stays, and is then drawn as a whole repaint would; roll and pitch that follow a vehicle's
// facts.

#include "DisplayUpdates.h"
#include "Fact.h"
#include "Fleet/DroviHorizon.h"
#include "PaintedItemRepaint.h"
#include "SettingsTestHelpers.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// The card's indicator, 100 pixels square, on a backdrop of a colour it never draws.
const char *const kScene = R"(
import QtQuick

Rectangle {
    width: 140; height: 140
    color: "magenta"
    Loader {
        objectName: "indicator"
        x: 20; y: 20
        source: "qrc:/Custom/qml/Aerivon/Fleet/DroviAttitudeIndicator.qml"
        onLoaded: item.size = 100
    }
}
)";

constexpr int kDialX = 20;
constexpr int kDialY = 20;
const QColor kSky(0x3b, 0x7b, 0xbf);
const QColor kGround(0x7a, 0x5a, 0x34);

} // namespace

class tst_DroviHorizon : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void skyAndGroundOnTheWindow_data();
    void skyAndGroundOnTheWindow();
    void dialCoversItsSquare();
    void aChangeRepaintsWhatItMoves_data();
    void aChangeRepaintsWhatItMoves();
    void aChangeWithinHalfAPixelIsHeld_data();
    void aChangeWithinHalfAPixelIsHeld();
    void followsTheAttitudeFacts();

private:
    QColor _pixel(int x, int y) const { return _view->grabWindow().pixelColor(kDialX + x, kDialY + y); }

    QTemporaryDir _dir;
    std::unique_ptr<QQuickView> _view;
    QQuickItem *_indicator = nullptr;
};

void tst_DroviHorizon::initTestCase()
{
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_DroviHorizon"));
    QVERIFY(_dir.isValid());
    QFile file(_dir.filePath(QStringLiteral("HorizonScene.qml")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(kScene) > 0);
    file.close();
    _view = std::make_unique<QQuickView>();
    _view->setSource(QUrl::fromLocalFile(file.fileName()));
    QCOMPARE(_view->status(), QQuickView::Ready);
    _view->show();
    QVERIFY(QTest::qWaitForWindowExposed(_view.get()));
    auto *loader = _view->rootObject()->findChild<QQuickItem *>(QStringLiteral("indicator"));
    QVERIFY(loader);
    QTRY_VERIFY(loader->property("item").value<QQuickItem *>());
    _indicator = loader->property("item").value<QQuickItem *>();
    QTRY_COMPARE(_indicator->width(), 100.0);
}

void tst_DroviHorizon::skyAndGroundOnTheWindow_data()
{
    QTest::addColumn<double>("roll");
    QTest::addColumn<double>("pitch");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QColor>("expected");

    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // Level: sky above the middle, ground below, the line across the middle (left of the
    // aircraft mark).
    QTest::newRow("level sky") << 0.0 << 0.0 << QPoint(50, 10) << kSky;
    QTest::newRow("level ground") << 0.0 << 0.0 << QPoint(50, 90) << kGround;
    QTest::newRow("level line") << 0.0 << 0.0 << QPoint(8, 50) << QColor(Qt::white);
    // Right wing down 30°: the horizon's right side rises (about 25 pixels 44 to the right of the
    // centre), so a point just above the middle on the right is ground, on the left sky.
    QTest::newRow("roll right side") << 30.0 << 0.0 << QPoint(94, 40) << kGround;
    QTest::newRow("roll left side") << 30.0 << 0.0 << QPoint(6, 60) << kSky;
    QTest::newRow("roll left") << -30.0 << 0.0 << QPoint(94, 60) << kSky;
    // Right wing down 90°: sky on the left half, ground on the right.
    QTest::newRow("on its side sky") << 90.0 << 0.0 << QPoint(20, 80) << kSky;
    QTest::newRow("on its side ground") << 90.0 << 0.0 << QPoint(80, 20) << kGround;
    // Nose up 20°: the line 22 pixels lower.
    QTest::newRow("nose up") << 0.0 << 20.0 << QPoint(10, 65) << kSky;
    QTest::newRow("nose down") << 0.0 << -20.0 << QPoint(10, 35) << kGround;
    // Beyond 45° the line stays at the dial's edge.
    QTest::newRow("steep climb") << 0.0 << 80.0 << QPoint(10, 96) << kSky;
    QTest::newRow("steep dive") << 0.0 << -80.0 << QPoint(10, 4) << kGround;
    // Not a number: level.
    QTest::newRow("unknown roll") << nan << 0.0 << QPoint(94, 40) << kSky;
    QTest::newRow("unknown pitch") << 0.0 << nan << QPoint(10, 65) << kGround;
}

void tst_DroviHorizon::skyAndGroundOnTheWindow()
{
    QFETCH(double, roll);
    QFETCH(double, pitch);
    QFETCH(QPoint, at);
    QFETCH(QColor, expected);
    QVERIFY(_indicator->setProperty("roll", roll));
    QVERIFY(_indicator->setProperty("pitch", pitch));
    QTRY_COMPARE(_pixel(at.x(), at.y()), expected);
}

void tst_DroviHorizon::dialCoversItsSquare()
{
    auto *horizon = _indicator->findChild<DroviHorizon *>();
    QVERIFY(horizon);
    // Every pixel painted: the window leaves out what lies under the dial.
    QVERIFY(horizon->opaquePainting());
    QCOMPARE(horizon->size(), QSizeF(100, 100));
    for (const double roll : {0.0, 45.0, -135.0}) {
        QVERIFY(_indicator->setProperty("roll", roll));
        QVERIFY(_indicator->setProperty("pitch", 30.0));
        QTest::qWait(50);
        const QImage image = _view->grabWindow();
        // Within the border's rounded corners too, nothing of the backdrop shows.
        for (const QPoint corner : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 99), QPoint(99, 99), QPoint(50, 0), QPoint(0, 50)}) {
            QVERIFY2(image.pixelColor(kDialX + corner.x(), kDialY + corner.y()) != QColor(Qt::magenta),
                     qPrintable(QStringLiteral("roll %1 at %2,%3").arg(roll).arg(corner.x()).arg(corner.y())));
        }
        // And the backdrop just outside it is not painted over.
        QCOMPARE(image.pixelColor(kDialX - 1, kDialY + 50), QColor(Qt::magenta));
        QCOMPARE(image.pixelColor(kDialX + 100, kDialY + 50), QColor(Qt::magenta));
    }
}

void tst_DroviHorizon::aChangeRepaintsWhatItMoves_data()
{
    QTest::addColumn<double>("fromRoll");
    QTest::addColumn<double>("fromPitch");
    QTest::addColumn<double>("toRoll");
    QTest::addColumn<double>("toPitch");
    // The most of the dial the change may repaint.
    QTest::addColumn<double>("mostShare");

    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // A vehicle's attitude from one update to the next: a strip of the dial.
    QTest::newRow("sway") << 6.9 << -2.3 << 7.4 << -2.1 << 0.25;
    QTest::newRow("sway back") << 7.4 << -2.1 << 5.2 << -2.6 << 0.25;
    QTest::newRow("nose up a little") << 0.0 << 0.0 << 0.0 << 3.0 << 0.12;
    QTest::newRow("bank through level") << -4.0 << 1.0 << 4.0 << 1.0 << 0.25;
    QTest::newRow("unknown to banked") << nan << 0.0 << 3.0 << 0.0 << 0.2;
    // Large moves repaint as much as they move.
    QTest::newRow("roll over") << 30.0 << 10.0 << 150.0 << -10.0 << 1.0;
    QTest::newRow("dive to climb") << 5.0 << -40.0 << -5.0 << 40.0 << 1.0;
    // Past the dial's edge nothing drawn moves.
    QTest::newRow("beyond the edge") << 0.0 << 50.0 << 0.0 << 70.0 << 0.0;
}

void tst_DroviHorizon::aChangeRepaintsWhatItMoves()
{
    QFETCH(double, fromRoll);
    QFETCH(double, fromPitch);
    QFETCH(double, toRoll);
    QFETCH(double, toPitch);
    QFETCH(double, mostShare);
    auto *horizon = _indicator->findChild<DroviHorizon *>();
    QVERIFY(horizon);
    // A window drawn by the processor: the picture is repainted in part.
    QVERIFY(PaintedItemRepaint::keepsPicture(horizon));

    const QRect area = DroviHorizon::changedArea(horizon->size(), fromRoll, fromPitch, toRoll, toPitch);
    QVERIFY(QRect(QPoint(0, 0), horizon->size().toSize()).contains(area) || area.isEmpty());
    const double share = double(area.width()) * area.height() / (horizon->width() * horizon->height());
    QVERIFY2(share <= mostShare, qPrintable(QStringLiteral("%1 of the dial repainted").arg(share)));

    const auto dial = [this](const QImage &window) {
        const double ratio = window.width() / double(_view->width());
        return window.copy(QRectF(kDialX * ratio, kDialY * ratio, 100 * ratio, 100 * ratio).toRect());
    };
    QVERIFY(_indicator->setProperty("roll", fromRoll));
    QVERIFY(_indicator->setProperty("pitch", fromPitch));
    const QImage before = dial(_view->grabWindow());
    QVERIFY(_indicator->setProperty("roll", toRoll));
    QVERIFY(_indicator->setProperty("pitch", toPitch));
    const QImage changed = dial(_view->grabWindow());
    // The same attitude painted whole.
    horizon->update();
    const QImage whole = dial(_view->grabWindow());
    QVERIFY(changed == whole);
    QCOMPARE(changed == before, mostShare == 0.0);
}

void tst_DroviHorizon::aChangeWithinHalfAPixelIsHeld_data()
{
    QTest::addColumn<double>("fromRoll");
    QTest::addColumn<double>("fromPitch");
    QTest::addColumn<double>("toRoll");
    QTest::addColumn<double>("toPitch");
    QTest::addColumn<bool>("held");

    // The dial of 100 pixels: its corner about 71 pixels from the line's centre, so a tenth of a
    // degree of roll moves the line by an eighth of a pixel there, and a degree of pitch the
    // line by 1.1 pixels.
    QTest::newRow("roll by a tenth") << 5.0 << 1.0 << 5.1 << 1.0 << true;
    QTest::newRow("pitch by a fifth") << 5.0 << 1.0 << 5.0 << 1.2 << true;
    QTest::newRow("both a little") << -3.0 << 2.0 << -3.15 << 1.8 << true;
    QTest::newRow("roll by half a degree") << 5.0 << 1.0 << 5.5 << 1.0 << false;
    QTest::newRow("pitch by a degree") << 5.0 << 1.0 << 5.0 << 2.0 << false;
    QTest::newRow("a quarter of a degree of both") << 5.0 << 1.0 << 5.25 << 1.25 << false;
    // Past the dial's edge the line does not move.
    QTest::newRow("beyond the edge") << 0.0 << 50.0 << 0.0 << 70.0 << true;
}

void tst_DroviHorizon::aChangeWithinHalfAPixelIsHeld()
{
    QFETCH(double, fromRoll);
    QFETCH(double, fromPitch);
    QFETCH(double, toRoll);
    QFETCH(double, toPitch);
    QFETCH(bool, held);
    auto *horizon = _indicator->findChild<DroviHorizon *>();
    QVERIFY(horizon);
    const auto dial = [this](const QImage &window) {
        const double ratio = window.width() / double(_view->width());
        return window.copy(QRectF(kDialX * ratio, kDialY * ratio, 100 * ratio, 100 * ratio).toRect());
    };

    // From a level dial, the first attitude is drawn at once.
    horizon->setRoll(0.0);
    horizon->setPitch(0.0);
    QTRY_VERIFY(horizon->drawnRoll() == 0.0 && horizon->drawnPitch() == 0.0);
    horizon->setRoll(fromRoll);
    horizon->setPitch(fromPitch);
    QCOMPARE(horizon->drawnRoll(), fromRoll);
    QCOMPARE(horizon->drawnPitch(), fromPitch);
    const QImage before = dial(_view->grabWindow());

    horizon->setRoll(toRoll);
    horizon->setPitch(toPitch);
    QCOMPARE(horizon->roll(), toRoll);
    QCOMPARE(horizon->pitch(), toPitch);
    QCOMPARE(horizon->drawnRoll() == fromRoll && horizon->drawnPitch() == fromPitch, held);
    if (held) {
        QVERIFY(dial(_view->grabWindow()) == before);
    }
    // The attitude stays: what was held is drawn, as a whole repaint draws it.
    QTRY_VERIFY(horizon->drawnRoll() == toRoll && horizon->drawnPitch() == toPitch);
    const QImage shown = dial(_view->grabWindow());
    horizon->update();
    QVERIFY(shown == dial(_view->grabWindow()));
}

void tst_DroviHorizon::followsTheAttitudeFacts()
{
    Fact roll(0, QStringLiteral("roll"), FactMetaData::valueTypeDouble);
    Fact pitch(0, QStringLiteral("pitch"), FactMetaData::valueTypeDouble);
    roll.setRawValue(10.0);
    pitch.setRawValue(-5.0);
    DroviHorizon horizon;
    horizon.setRollFact(&roll);
    horizon.setPitchFact(&pitch);
    // Taken at once, then at each announced change.
    QCOMPARE(horizon.roll(), 10.0);
    QCOMPARE(horizon.pitch(), -5.0);
    roll.setRawValue(12.5);
    pitch.setRawValue(std::numeric_limits<double>::quiet_NaN());
    DisplayUpdates::instance()->announceNow();
    QCOMPARE(horizon.roll(), 12.5);
    QCOMPARE(horizon.pitch(), 0.0);

    // Both angles on one fact, then the pitch let go: the roll still follows it.
    horizon.setPitchFact(&roll);
    QCOMPARE(horizon.pitch(), 12.5);
    horizon.setPitchFact(nullptr);
    roll.setRawValue(20.0);
    DisplayUpdates::instance()->announceNow();
    QCOMPARE(horizon.roll(), 20.0);
    QCOMPARE(horizon.pitch(), 12.5);
    // A replaced fact moves the horizon no longer; set angles stay as set.
    Fact other(0, QStringLiteral("other"), FactMetaData::valueTypeDouble);
    other.setRawValue(1.0);
    horizon.setRollFact(&other);
    QCOMPARE(horizon.roll(), 1.0);
    roll.setRawValue(30.0);
    DisplayUpdates::instance()->announceNow();
    QCOMPARE(horizon.roll(), 1.0);
    horizon.setPitch(7.0);
    QCOMPARE(horizon.pitch(), 7.0);
}

QTEST_MAIN(tst_DroviHorizon)
#include "tst_DroviHorizon.moc"
