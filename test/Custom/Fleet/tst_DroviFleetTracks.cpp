// The fleet map's flown tracks model: a track in pieces of a bounded length that follow on from
// each other, the whole flight kept in a bounded number of points, and the points handed to the
// map at each tick bounded whatever the flight's length (a map that took in each moving
// aircraft's whole track every second had become slower by the hour).

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include "Fleet/DroviFleetTracksModel.h"
#include "TrajectoryPoints.h"

#include <memory>
#include <vector>

namespace {

constexpr int kPieceLength = DroviFleetTracksModel::kDefaultPieceLength;
constexpr int kMaxPieces = DroviFleetTracksModel::kDefaultMaxPieces;

/// The i-th position of a zigzag northwards (steps of about 13 m turning 90 degrees, for each of
/// which the track adds a point), every fifth step going on as the one before (which moves the
/// track's last point instead).
QGeoCoordinate zigzag(int i)
{
    static std::vector<double> east{0.0};
    static std::vector<int> direction{1};
    while (int(east.size()) <= i) {
        const int step = int(east.size());
        direction.push_back((step % 5 == 0) ? direction.back() : -direction.back());
        east.push_back(east.back() + direction.back() * 1e-4);
    }
    return QGeoCoordinate(47.0 + i * 1e-4, 8.0 + east.at(size_t(i)), 500.0);
}

void fly(TrajectoryPoints &trajectory, int from, int to)
{
    for (int i = from; i < to; ++i) {
        trajectory._vehicleCoordinateChanged(zigzag(i));
    }
}

QList<QGeoCoordinate> listOf(const TrajectoryPoints &trajectory)
{
    QList<QGeoCoordinate> points;
    for (const QVariant &point : trajectory.list()) {
        points.append(point.value<QGeoCoordinate>());
    }
    return points;
}

/// Empty when `pieces` are a sound drawing of `track`: each at most a piece long and beginning
/// where the one before ends, at most kMaxPieces of them, from the track's first point to its
/// last, and, while no piece had to be thinned, the track itself point for point.
QString soundDrawing(const QList<QList<QGeoCoordinate>> &pieces, const QList<QGeoCoordinate> &track)
{
    if (track.isEmpty()) {
        return pieces.isEmpty() ? QString() : QStringLiteral("pieces of an empty track");
    }
    if (pieces.isEmpty() || pieces.size() > kMaxPieces) {
        return QStringLiteral("%1 pieces").arg(pieces.size());
    }
    QList<QGeoCoordinate> joined;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QList<QGeoCoordinate> &piece = pieces.at(i);
        if (piece.isEmpty() || piece.size() > kPieceLength) {
            return QStringLiteral("piece %1 holds %2 points").arg(i).arg(piece.size());
        }
        if (i > 0 && piece.first() != joined.last()) {
            return QStringLiteral("piece %1 does not begin where the one before ends").arg(i);
        }
        joined += (i == 0) ? piece : piece.mid(1);
    }
    if (joined.first() != track.first() || joined.last() != track.last()) {
        return QStringLiteral("the pieces do not run from the track's first point to its last");
    }
    if (track.size() <= qsizetype(kPieceLength - 1) * kMaxPieces + 1 && joined != track) {
        return QStringLiteral("the pieces are not the track (%1 points of %2)").arg(joined.size()).arg(track.size());
    }
    return QString();
}

} // namespace

class tst_DroviFleetTracks : public QObject
{
    Q_OBJECT

private slots:
    void piecesDrawTheWholeTrack_data();
    void piecesDrawTheWholeTrack();
    void workPerTickDoesNotGrowWithTheFlight_data();
    void workPerTickDoesNotGrowWithTheFlight();
    void clearedTrackStartsAgain();
};

void tst_DroviFleetTracks::piecesDrawTheWholeTrack_data()
{
    QTest::addColumn<int>("positions");
    QTest::newRow("one") << 1;
    QTest::newRow("one piece") << kPieceLength - 1;
    QTest::newRow("just over one piece") << kPieceLength + 3;
    QTest::newRow("all pieces unthinned") << kPieceLength * kMaxPieces;
    QTest::newRow("thinned") << kPieceLength * kMaxPieces * 3;
    QTest::newRow("hours") << 60000;
}

// Followed from the first point, and taken in whole by a model opened later: the same pieces,
// a sound drawing of the track.
void tst_DroviFleetTracks::piecesDrawTheWholeTrack()
{
    QFETCH(int, positions);
    TrajectoryPoints trajectory(nullptr);
    DroviFleetTracksModel followed;
    followed.addTrack(7, &trajectory);
    fly(trajectory, 0, positions);
    const QList<QGeoCoordinate> track = listOf(trajectory);
    QCOMPARE(soundDrawing(followed.pieces(7), track), QString());
    QCOMPARE(followed.rowCount(), int(followed.pieces(7).size()));

    DroviFleetTracksModel opened;
    opened.addTrack(7, &trajectory);
    QCOMPARE(opened.pieces(7), followed.pieces(7));
    // The rows' paths are the pieces.
    const QList<QList<QGeoCoordinate>> pieces = followed.pieces(7);
    for (int row = 0; row < followed.rowCount(); ++row) {
        const QVariantList path = followed.data(followed.index(row), DroviFleetTracksModel::PathRole).toList();
        QCOMPARE(path.size(), pieces.at(row).size());
        QCOMPARE(path.last().value<QGeoCoordinate>(), pieces.at(row).last());
        QCOMPARE(followed.data(followed.index(row), DroviFleetTracksModel::VehicleIdRole).toInt(), 7);
    }
}

void tst_DroviFleetTracks::workPerTickDoesNotGrowWithTheFlight_data()
{
    QTest::addColumn<int>("flown");
    QTest::newRow("minutes") << 100;
    QTest::newRow("an hour") << 5000;
    QTest::newRow("a day") << 100000;
}

// Three aircraft after a flight of `flown` positions, then ten ticks of a second with a few
// positions each: every tick hands the map at most two pieces and a new one per aircraft, and
// every changed piece is told of once, at the tick.
void tst_DroviFleetTracks::workPerTickDoesNotGrowWithTheFlight()
{
    QFETCH(int, flown);
    DroviFleetTracksModel model;
    model.setLive(false);
    std::vector<std::unique_ptr<TrajectoryPoints>> trajectories;
    for (int id = 1; id <= 3; ++id) {
        trajectories.push_back(std::make_unique<TrajectoryPoints>(nullptr));
        model.addTrack(id, trajectories.back().get());
        fly(*trajectories.back(), 0, flown);
    }
    model.flush();
    QVERIFY(model.rowCount() <= 3 * kMaxPieces);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    for (int tick = 0; tick < 10; ++tick) {
        const qint64 before = model.pointsHanded();
        changes.clear();
        for (auto &trajectory : trajectories) {
            fly(*trajectory, flown + tick * 4, flown + tick * 4 + 4);
        }
        QCOMPARE(changes.size(), 0);
        model.flush();
        QVERIFY(changes.size() <= 3 * 2);
        const qint64 handed = model.pointsHanded() - before;
        QVERIFY2(handed <= 3 * (2 * kPieceLength + 2), qPrintable(QStringLiteral("%1 points at tick %2").arg(handed).arg(tick)));
    }
    for (int id = 1; id <= 3; ++id) {
        QCOMPARE(soundDrawing(model.pieces(id), listOf(*trajectories.at(size_t(id - 1)))), QString());
    }
}

void tst_DroviFleetTracks::clearedTrackStartsAgain()
{
    TrajectoryPoints trajectory(nullptr);
    DroviFleetTracksModel model;
    model.addTrack(3, &trajectory);
    fly(trajectory, 0, kPieceLength * 3);
    QVERIFY(model.rowCount() > 1);
    trajectory.clear();
    QCOMPARE(model.rowCount(), 0);
    fly(trajectory, 1000, 1010);
    QCOMPARE(soundDrawing(model.pieces(3), listOf(trajectory)), QString());
    model.removeTrack(3);
    QCOMPARE(model.rowCount(), 0);
    fly(trajectory, 1010, 1020);
    QCOMPARE(model.rowCount(), 0);
}

QTEST_GUILESS_MAIN(tst_DroviFleetTracks)
#include "tst_DroviFleetTracks.moc"
