// The geometry of the map items: marker grouping, the spacing of numbered markers, mission line
// paths, the scale bar, the region that fits a set of coordinates and the part of a map its
// widgets leave visible.

#include "MapItemGeometry.h"
#include "MapMarkerGrouping.h"
#include "MapMarkerSpacing.h"

#include <QtTest/QtTest>

// Qt Test runs each private slot as a test, in declaration order, and feeds a slot the rows of the
// slot with the same name plus _data. A plain helper added under private slots would therefore run
// as a test too. The tables hold hand-computed results; the two CoverNothing tests check rules
// over generated layouts instead, where no exact result is written down.
class tst_MapItemGeometry : public QObject
{
    Q_OBJECT

private slots:
    void representatives_data();
    void representatives();
    void representativesFromQml();
    void placeLabels_data();
    void placeLabels();
    void placedLabelsCoverNothing();
    void fixedLabelsLeaveOutWhatWouldCover();
    void segmentPath_data();
    void segmentPath();
    void scaleBar_data();
    void scaleBar();
    void region_data();
    void region();
    void markerSpacing_data();
    void markerSpacing();
    void spacedMarkersCoverNothing();
    void uncoveredArea_data();
    void uncoveredArea();
};

using PointList = QList<QPointF>;
using IndexList = QList<int>;

// Each expected list has one entry per point: the index of the point that stands for it. A point
// whose entry is its own index represents itself.
void tst_MapItemGeometry::representatives_data()
{
    QTest::addColumn<PointList>("points");
    QTest::addColumn<double>("distance");
    QTest::addColumn<IndexList>("expected");

    QTest::newRow("empty") << PointList{} << 10.0 << IndexList{};
    QTest::newRow("apart") << PointList{{0, 0}, {20, 0}} << 10.0 << IndexList{0, 1};
    // The offset (6, 8) is exactly 10 long, so the limit is inclusive.
    QTest::newRow("at the distance joins") << PointList{{0, 0}, {6, 8}} << 10.0 << IndexList{0, 0};
    // Greedy: the third point is near the second but the second already joined the first, and
    // the third is too far from the first, so it represents itself.
    QTest::newRow("greedy chain") << PointList{{0, 0}, {8, 0}, {16, 0}} << 10.0 << IndexList{0, 0, 2};
    // A point near two representatives joins the earlier one.
    QTest::newRow("first representative wins") << PointList{{0, 0}, {18, 0}, {9, 0}} << 10.0 << IndexList{0, 1, 0};
    // The earlier representative wins also when a nearer, later one lies elsewhere.
    QTest::newRow("earliest representative, nearer later one") << PointList{{9.5, 0}, {25, 0}, {19.5, 0}} << 10.0 << IndexList{0, 1, 0};
    // The NaN point keeps its own index and does not disturb its neighbours: (1, 1) still joins
    // (0, 0) across it.
    QTest::newRow("not finite stands alone") << PointList{{0, 0}, {qQNaN(), 0}, {1, 1}} << 10.0 << IndexList{0, 1, 0};
    // Even two equal points are 0 apart, which is more than -1, so a negative distance switches
    // grouping off.
    QTest::newRow("negative distance groups nothing") << PointList{{0, 0}, {0, 0}} << -1.0 << IndexList{0, 1};
    QTest::newRow("zero distance groups equal points") << PointList{{3, 3}, {3, 3}, {3, 4}} << 0.0 << IndexList{0, 0, 2};
}

void tst_MapItemGeometry::representatives()
{
    QFETCH(PointList, points);
    QFETCH(double, distance);
    QFETCH(IndexList, expected);
    QCOMPARE(MapMarkerGrouping::representatives(points, distance), expected);
}

// The variant overload must take points both as QPointF and as objects with x and y. (3, 4) is
// exactly 5 from the origin and joins it. The string is no point, yet it keeps its slot and
// represents itself, so the result stays index for index in step with the input.
void tst_MapItemGeometry::representativesFromQml()
{
    MapMarkerGrouping grouping;
    const QVariantList points{QPointF(0, 0), QVariantMap{{"x", 3}, {"y", 4}}, QStringLiteral("nonsense"), QPointF(50, 50)};
    QCOMPARE(grouping.representatives(points, 5.0), (QVariantList{0, 0, 2, 3}));
}

// Labels are 40 by 10 and the gap is 16, both set in placeLabels(). Centred above a point the
// corner is (-20, -26): half the width to the left, gap plus height up. Centred below it is (-20,
// 16).
void tst_MapItemGeometry::placeLabels_data()
{
    QTest::addColumn<QList<QRectF>>("markers");
    QTest::addColumn<QList<QPointF>>("points");
    /// Per label: its top-left corner from its point, or none when it is not shown; and its count.
    QTest::addColumn<QList<QPointF>>("offsets");
    // A shown label counts itself plus the hidden labels it speaks for; a hidden one counts 0.
    QTest::addColumn<QList<int>>("counts");

    // A label above (100, 100) spans y 74 to 84 and ends one pixel short of this badge's top edge
    // at 85.
    const QRectF badge(85, 85, 30, 30); // centred on (100, 100)
    // NaN marks a label that is expected to be hidden.
    const QPointF none(qQNaN(), qQNaN());
    // Gap 16 around the point: above clears a badge on the point.
    QTest::newRow("above its own badge") << QList<QRectF>{badge} << QList<QPointF>{{100, 100}} << QList<QPointF>{{-20, -26}}
                                         << QList<int>{1};
    // The second badge spans y 60 to 80 and overlaps the place above (y 74 to 84). The place below
    // starts at 116, just clear of the first badge, which ends at 115.
    QTest::newRow("below where another badge is above")
        << QList<QRectF>{badge, QRectF(80, 60, 40, 20)} << QList<QPointF>{{100, 100}} << QList<QPointF>{{-20, 16}} << QList<int>{1};
    // The first label in the list gets the place above; it then blocks that place for the second,
    // which moves below.
    QTest::newRow("two labels on one point") << QList<QRectF>{} << QList<QPointF>{{100, 100}, {100, 100}}
                                             << QList<QPointF>{{-20, -26}, {-20, 16}} << QList<int>{1, 1};
    // Walled in by badges on every side: told of by the nearest shown label.
    QTest::newRow("no room: counted by the nearest")
        << QList<QRectF>{QRectF(0, 0, 200, 95), QRectF(0, 105, 200, 95), QRectF(0, 0, 95, 200), QRectF(105, 0, 95, 200)}
        << QList<QPointF>{{400, 100}, {100, 100}, {900, 100}} << QList<QPointF>{{-20, -26}, none, {-20, -26}} << QList<int>{2, 0, 1};
    // A label without a position is neither shown nor counted by another, so the visible one stays
    // at 1.
    QTest::newRow("point unknown") << QList<QRectF>{} << QList<QPointF>{none, {100, 100}} << QList<QPointF>{none, {-20, -26}}
                                   << QList<int>{0, 1};
}

// Runs each row through the typed function and then through the QML wrapper, and requires the same
// placements from both.
void tst_MapItemGeometry::placeLabels()
{
    QFETCH(QList<QRectF>, markers);
    QFETCH(QList<QPointF>, points);
    QFETCH(QList<QPointF>, offsets);
    QFETCH(QList<int>, counts);

    const QList<QSizeF> sizes(points.size(), QSizeF(40, 10));
    const QList<MapMarkerGrouping::LabelPlacement> placed = MapMarkerGrouping::placeLabels(markers, points, sizes, 16);
    QCOMPARE(placed.size(), points.size());
    for (qsizetype i = 0; i < placed.size(); ++i) {
        // NaN never compares equal to itself, so the marker for a hidden label has to be tested
        // with qIsNaN.
        const bool shown = !qIsNaN(offsets.at(i).x());
        QCOMPARE(placed.at(i).shown, shown);
        if (shown) {
            QCOMPARE(placed.at(i).offset, offsets.at(i));
        }
        // Checked for hidden labels as well: their count must be 0, or the same label would be
        // told of twice.
        QCOMPARE(placed.at(i).count, counts.at(i));
    }

    // The same through QML's form.
    MapMarkerGrouping grouping;
    QVariantList rectangles;
    for (const QRectF &marker : std::as_const(markers)) {
        rectangles.append(marker);
    }
    QVariantList labels;
    for (const QPointF &point : std::as_const(points)) {
        // In this form position and size travel in one object per label, where the typed function
        // takes two parallel lists.
        labels.append(QVariantMap{{"x", point.x()}, {"y", point.y()}, {"width", 40}, {"height", 10}});
    }
    const QVariantList fromQml = grouping.placeLabels(rectangles, labels, 16);
    QCOMPARE(fromQml.size(), points.size());
    for (qsizetype i = 0; i < fromQml.size(); ++i) {
        const QVariantMap entry = fromQml.at(i).toMap();
        QCOMPARE(entry.value("shown").toBool(), placed.at(i).shown);
        QCOMPARE(entry.value("count").toInt(), placed.at(i).count);
        // The offset is compared for hidden labels too, so both forms must report the same value
        // there.
        QCOMPARE(QPointF(entry.value("x").toDouble(), entry.value("y").toDouble()), placed.at(i).offset);
    }
}

void tst_MapItemGeometry::placedLabelsCoverNothing()
{
    // Fifty aircraft spread over a 1000 by 600 pixel map, a badge on each and a start label at
    // each, with landing labels beside: no shown label covers a badge or another shown label,
    // and every label is shown or counted by one that is.
    QList<QRectF> badges;
    QList<QPointF> points;
    QList<QSizeF> sizes;
    // A fixed seed repeats the same number sequence on every run, so a failure can be reproduced.
    quint32 seed = 7;
    // A linear congruential generator that relies on quint32 wrapping around. The shift drops the
    // lowest 8 bits, which repeat with very short periods in such a generator; the result lies in
    // 0 to range - 1.
    const auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % quint32(range));
    };
    for (int aircraft = 0; aircraft < 50; ++aircraft) {
        const QPointF start(next(1000), next(600));
        // The badge is 28 pixels square and centred on the start point.
        badges.append(QRectF(start - QPointF(14, 14), QSizeF(28, 28)));
        points.append(start);
        // The landing point lies -100 to 99 pixels from the start on each axis, so some landing
        // labels compete with their own start label.
        points.append(start + QPointF(next(200) - 100, next(200) - 100));
    }
    for (qsizetype i = 0; i < points.size(); ++i) {
        // Widths cycle through 60, 70 and 80. The sizes are matched to the points by index, so
        // there must be one for each point.
        sizes.append(QSizeF(60 + (i % 3) * 10, 16));
    }
    const QList<MapMarkerGrouping::LabelPlacement> placed = MapMarkerGrouping::placeLabels(badges, points, sizes, 16);
    QList<QRectF> shown;
    int counted = 0;
    for (qsizetype i = 0; i < placed.size(); ++i) {
        counted += placed.at(i).count;
        if (!placed.at(i).shown) {
            continue;
        }
        // The offset is relative to the label's point, so adding the two gives the label's corner
        // on the map.
        const QRectF area(points.at(i) + placed.at(i).offset, sizes.at(i));
        // All badges are checked, not just the label's own. QRectF::intersects is false for
        // rectangles that merely share an edge, so touching is allowed.
        for (const QRectF &badge : std::as_const(badges)) {
            QVERIFY2(!area.intersects(badge), qPrintable(QString::number(i)));
        }
        // Comparing with the labels shown so far is enough: each pair is met once, when its later
        // member is reached.
        for (const QRectF &other : std::as_const(shown)) {
            QVERIFY2(!area.intersects(other), qPrintable(QString::number(i)));
        }
        shown.append(area);
    }
    // The counts must add up to the 100 labels. A hidden label that no shown label counts, or one
    // counted twice, would change the sum.
    QCOMPARE(counted, int(points.size()));
    // Without this floor, hiding nearly all labels and counting them on a few would pass the
    // checks above.
    QVERIFY(shown.size() > points.size() / 2);
}

void tst_MapItemGeometry::fixedLabelsLeaveOutWhatWouldCover()
{
    // Names below 30-pixel markers: a third vehicle on the first one's spot, and the second,
    // whose name would cover the fourth's marker below it, are told of by the nearest shown name;
    // a vehicle without a position has no name.
    const QList<QPointF> points{{100, 100}, {200, 100}, {100, 100}, {200, 140}, {qQNaN(), qQNaN()}};
    QList<QRectF> markers;
    for (const QPointF &point : points) {
        // The unknown position gets no marker, so there are four markers for five points; markers
        // are not matched to points by index.
        if (!qIsNaN(point.x())) {
            markers.append(QRectF(point - QPointF(15, 15), QSizeF(30, 30)));
        }
    }
    const QList<QSizeF> sizes(points.size(), QSizeF(60, 12));
    // Centres the 60 pixel name under its point and puts its top on the marker's lower edge, 15
    // below the centre. The name touches its own marker there, which must not count as covering
    // it.
    const QList<QPointF> offsets(points.size(), QPointF(-30, 15));
    // Unlike placeLabels(), this takes a fixed offset per label and tries no other place: a name
    // that does not fit there is left out.
    const QList<MapMarkerGrouping::LabelPlacement> placed = MapMarkerGrouping::placeFixedLabels(markers, points, sizes, offsets);
    QList<bool> shown;
    QList<int> counts;
    for (const MapMarkerGrouping::LabelPlacement &placement : placed) {
        shown.append(placement.shown);
        counts.append(placement.count);
    }
    // The second name gives way to the marker of a vehicle further down the list, so markers weigh
    // against names regardless of order. Between the two equal names of the first and third, the
    // earlier is shown.
    QCOMPARE(shown, (QList<bool>{true, false, false, true, false}));
    // The second's name (y 115 to 127) covers the fourth's marker (y 125 to 155); the fourth's
    // name is the nearest to it.
    QCOMPARE(counts, (QList<int>{2, 0, 0, 2, 0}));
    QCOMPARE(placed.first().offset, QPointF(-30, 15));

    // Apart, every name shows where it stands.
    const QList<QPointF> apart{{100, 100}, {300, 100}};
    const QList<QRectF> apartMarkers{QRectF(85, 85, 30, 30), QRectF(285, 85, 30, 30)};
    const QList<MapMarkerGrouping::LabelPlacement> both =
        MapMarkerGrouping::placeFixedLabels(apartMarkers, apart, QList<QSizeF>(2, QSizeF(60, 12)), QList<QPointF>(2, QPointF(-30, 15)));
    QVERIFY(both.at(0).shown && both.at(1).shown);
    QCOMPARE(both.at(1).count, 1);
}

// A stretch up to 50 km stays one straight line; a longer one is split into the fewest equal parts
// of at most 50 km. 120 km needs three parts of 40 km, and three parts have four points.
void tst_MapItemGeometry::segmentPath_data()
{
    QTest::addColumn<double>("lengthMeters");
    QTest::addColumn<int>("expectedPoints");

    QTest::newRow("short") << 1000.0 << 2;
    QTest::newRow("exactly the straight limit") << 50000.0 << 2;
    QTest::newRow("just above the limit") << 50001.0 << 3;
    QTest::newRow("120 km in three parts") << 120000.0 << 4;
    QTest::newRow("1000 km in twenty parts") << 1000000.0 << 21;
}

void tst_MapItemGeometry::segmentPath()
{
    QFETCH(double, lengthMeters);
    QFETCH(int, expectedPoints);

    // The end is built from a start, a distance and a direction, so the true length is known
    // without measuring it.
    const QGeoCoordinate from(47.0, 8.0);
    const QGeoCoordinate to = from.atDistanceAndAzimuth(lengthMeters, 60.0);
    const QList<QGeoCoordinate> path = MapItemGeometry::segmentPath(from, to);
    QCOMPARE(path.size(), expectedPoints);
    // The ends must be the given coordinates themselves, so that neighbouring lines of a mission
    // meet without a gap.
    QCOMPARE(path.first(), from);
    QCOMPARE(path.last(), to);
    // Equal parts along the great circle: every step is the same length and the parts add up.
    const double part = lengthMeters / (expectedPoints - 1);
    double total = 0;
    for (int i = 1; i < path.size(); ++i) {
        const double step = path.at(i - 1).distanceTo(path.at(i));
        // One metre of slack absorbs the rounding of the spherical formulas.
        QVERIFY2(qAbs(step - part) < 1.0, qPrintable(QStringLiteral("part %1 is %2 m").arg(i).arg(step)));
        total += step;
    }
    QVERIFY(qAbs(total - lengthMeters) < 2.0);

    // An invalid end, whether default constructed or with a NaN latitude, gives an empty path
    // rather than a line to nowhere.
    QVERIFY(MapItemGeometry::segmentPath(QGeoCoordinate(), to).isEmpty());
    QVERIFY(MapItemGeometry::segmentPath(from, QGeoCoordinate(qQNaN(), 8.0)).isEmpty());
}

// The measured length is always in metres, while the expected length is in the unit shown: metres,
// or feet when imperial is set.
void tst_MapItemGeometry::scaleBar_data()
{
    QTest::addColumn<double>("measuredMeters");
    QTest::addColumn<bool>("imperial");
    QTest::addColumn<double>("expectedLength");
    QTest::addColumn<QString>("expectedLabel");

    // Between the steps 100 and 150 the midpoint is 125. 120 lies below it and rounds down; the
    // next row sits exactly on it and rounds up.
    QTest::newRow("metres below the midpoint") << 120.0 << false << 100.0 << "100 m";
    QTest::newRow("metres at the midpoint take the next") << 125.0 << false << 150.0 << "150 m";
    // Nothing is shorter than the 5 m step, so a measured 1 m gives a bar five times as long as
    // the measured stretch.
    QTest::newRow("smallest") << 1.0 << false << 5.0 << "5 m";
    QTest::newRow("1000 m stays in metres") << 1100.0 << false << 1000.0 << "1000 m";
    QTest::newRow("kilometres with a decimal") << 2500.0 << false << 2000.0 << "2.0 km";
    QTest::newRow("100 km keeps the decimal") << 110000.0 << false << 100000.0 << "100.0 km";
    QTest::newRow("whole kilometres above 100 km") << 220000.0 << false << 200000.0 << "200 km";
    // 2000 km is the last metric step, so a longer measure keeps it and the bar just gets shorter.
    QTest::newRow("above every midpoint") << 9000000.0 << false << 2000000.0 << "2000 km";
    // 30 m is about 98.4 ft, which goes to the 100 ft step.
    QTest::newRow("feet") << 30.0 << true << 100.0 << "100 ft";
    // Dividing by the feet per metre turns a length in feet into the metres the function takes.
    // Miles are checked as feet: 5280 for one, 10560 for two.
    QTest::newRow("about 6000 ft is one mile") << 6000.0 / 3.2808399 << true << 5280.0 << "1 mile";
    QTest::newRow("miles") << 12000.0 / 3.2808399 << true << 10560.0 << "2 miles";
    QTest::newRow("largest imperial") << 1.0e9 << true << 5280000.0 << "1000 miles";
}

void tst_MapItemGeometry::scaleBar()
{
    QFETCH(double, measuredMeters);
    QFETCH(bool, imperial);
    QFETCH(double, expectedLength);
    QFETCH(QString, expectedLabel);

    const MapItemGeometry::ScaleBar bar = MapItemGeometry::scaleBar(measuredMeters, imperial);
    // The factor scales the measured stretch to the round length, so both must be in the same
    // unit. For 120 m and a 100 m bar it is 100 / 120, about 0.833; at 125 m it is 150 / 125 =
    // 1.2, so it can exceed 1.
    const double measured = imperial ? measuredMeters * 3.2808399 : measuredMeters;
    QVERIFY(qAbs(bar.lengthFactor - expectedLength / measured) < 1e-9);
    QCOMPARE(bar.label, expectedLabel);

    // With nothing measured there is no scale to show: zero gives an empty label and NaN a factor
    // of 0, not a division by zero or a NaN.
    QVERIFY(MapItemGeometry::scaleBar(0, imperial).label.isEmpty());
    QCOMPARE(MapItemGeometry::scaleBar(qQNaN(), imperial).lengthFactor, 0.0);
}

using CoordinateList = QList<QGeoCoordinate>;

// Each side gets a margin of 15 % of the span, with a minimum of 0.0007 degrees, and the result is
// cut to the limits of the world.
void tst_MapItemGeometry::region_data()
{
    QTest::addColumn<CoordinateList>("coordinates");
    QTest::addColumn<bool>("shortestSpan");
    QTest::addColumn<double>("north");
    QTest::addColumn<double>("west");
    QTest::addColumn<double>("south");
    QTest::addColumn<double>("east");

    // The last two entries are invalid and must be skipped. The rest spans 10 degrees of latitude
    // and 20 of longitude, so the margins are 1.5 and 3: north 21.5, south 8.5, west 17, east 43.
    const CoordinateList square{{10, 20}, {20, 40}, {QGeoCoordinate()}, {qQNaN(), 0}};
    QTest::newRow("margins of 15 %") << square << true << 21.5 << 17.0 << 8.5 << 43.0;
    // A single point has no span, and 15 % of nothing would give an empty region; the minimum
    // margin keeps it open.
    QTest::newRow("single point gets the minimum margin") << CoordinateList{{1, 2}} << true << 1.0007 << 1.9993 << 0.9993 << 2.0007;
    // Across the antimeridian: 170 E and 170 W are 20 degrees apart over the date line.
    const CoordinateList dateLine{{0, 170}, {10, -170}};
    // The 20 degree span gets 3 degrees on each side. West (167) is then greater than east (-167),
    // which is how a region across the date line looks.
    QTest::newRow("antimeridian on the tile map is narrow") << dateLine << true << 11.5 << 167.0 << -1.5 << -167.0;
    // Without the shortest span the longitudes run from -170 to 170, the long way round. That is
    // 340 degrees, and two margins of 51 take it past 360, so it becomes the full width.
    QTest::newRow("antimeridian elsewhere is full width") << dateLine << false << 11.5 << -180.0 << -1.5 << 180.0;
    // 15 % of 179.8 degrees is nearly 27, which would reach past both poles, so the latitudes stop
    // at 90 and -90.
    QTest::newRow("latitudes clamped") << CoordinateList{{89.9, 0}, {-89.9, 1}} << true << 90.0 << -0.15 << -90.0 << 1.15;
    QTest::newRow("span near the world is the world") << CoordinateList{{0, -179}, {0, 0}, {0, 179}} << false << 0.0007 << -180.0 << -0.0007 << 180.0;
}

void tst_MapItemGeometry::region()
{
    QFETCH(CoordinateList, coordinates);
    QFETCH(bool, shortestSpan);
    QFETCH(double, north);
    QFETCH(double, west);
    QFETCH(double, south);
    QFETCH(double, east);

    const QGeoRectangle region = MapItemGeometry::regionForCoordinates(coordinates, shortestSpan);
    QVERIFY(region.isValid());
    // The margins are computed in floating point, so an exact comparison could fail on the last
    // digits.
    const auto near = [](double a, double b) { return qAbs(a - b) < 1e-9; };
    QVERIFY2(near(region.topLeft().latitude(), north) && near(region.topLeft().longitude(), west)
                 && near(region.bottomRight().latitude(), south) && near(region.bottomRight().longitude(), east),
             qPrintable(QStringLiteral("got %1 %2 %3 %4").arg(region.topLeft().latitude()).arg(region.topLeft().longitude())
                            .arg(region.bottomRight().latitude()).arg(region.bottomRight().longitude())));

    // With no valid coordinate at all the region is invalid, which a caller can tell apart from a
    // real one.
    QVERIFY(!MapItemGeometry::regionForCoordinates({QGeoCoordinate()}, shortestSpan).isValid());
}

using RectList = QList<QRectF>;
using FlagList = QList<bool>;

// One flag per marker, in the order they are offered: true when the marker was given its place.
void tst_MapItemGeometry::markerSpacing_data()
{
    QTest::addColumn<QSizeF>("largest");
    QTest::addColumn<RectList>("markers");
    QTest::addColumn<FlagList>("taken");

    const QSizeF pill(40, 20);
    QTest::newRow("apart") << pill << RectList{{0, 0, 40, 20}, {100, 0, 40, 20}} << FlagList{true, true};
    // The two share a single pixel square at the corner, which is enough to refuse the second.
    QTest::newRow("overlapping") << pill << RectList{{0, 0, 40, 20}, {39, 19, 40, 20}} << FlagList{true, false};
    // Shared edges are not an overlap, so markers may stand side by side.
    QTest::newRow("touching edges") << pill << RectList{{0, 0, 40, 20}, {40, 0, 40, 20}, {0, 20, 40, 20}} << FlagList{true, true, true};
    // The first spans x 50 to 90. The second (20 to 60) and the third (80 to 120) each cut into it
    // and are refused; the small one at 0 to 10 is clear.
    QTest::newRow("first taken wins") << pill << RectList{{50, 0, 40, 20}, {20, 0, 40, 20}, {80, 0, 40, 20}, {0, 0, 10, 10}}
                                      << FlagList{true, false, false, true};
    // The smaller markers overlap the first by 2 pixels on its right side and by 1 at its top left
    // corner, where the other marker starts at negative coordinates.
    QTest::newRow("narrow beside wide, across cells") << pill << RectList{{0, 0, 40, 20}, {38, 5, 10, 10}, {-9, -9, 10, 10}}
                                                      << FlagList{true, false, false};
    QTest::newRow("negative places") << pill << RectList{{-1000, -500, 40, 20}, {-990, -495, 40, 20}} << FlagList{true, false};
    // A default QSizeF is invalid. Spacing is then off, and even two equal markers are both taken.
    QTest::newRow("no size: all taken") << QSizeF() << RectList{{0, 0, 40, 20}, {0, 0, 40, 20}} << FlagList{true, true};
    // At such a place a marker is accepted but does not block a later one, even an identical one.
    QTest::newRow("too far out to keep: taken") << pill << RectList{{1e300, 0, 40, 20}, {1e300, 0, 40, 20}} << FlagList{true, true};
}

void tst_MapItemGeometry::markerSpacing()
{
    QFETCH(QSizeF, largest);
    QFETCH(RectList, markers);
    QFETCH(FlagList, taken);

    // The object remembers what it has taken, so each row needs a new one, and the order of the
    // calls decides who wins.
    MapMarkerSpacing spacing(largest);
    FlagList result;
    for (const QRectF &marker : std::as_const(markers)) {
        result.append(spacing.take(marker));
    }
    QCOMPARE(result, taken);
}

void tst_MapItemGeometry::spacedMarkersCoverNothing()
{
    // Ten thousand numbered markers (one to five digits wide) over a 1000 by 600 pixel map, as a
    // large plan at its fitted zoom: none taken covers another, and each left out covers one
    // taken (no more are left out than must be).
    quint32 seed = 11;
    const auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % quint32(range));
    };
    // The size given here must cover the largest marker offered below: the widths run from 24 to
    // 24 + 5.5 * 4 = 46, and the height is 24.
    MapMarkerSpacing spacing(QSizeF(46, 24));
    QList<QRectF> taken;
    QList<QRectF> leftOut;
    for (int i = 0; i < 10000; ++i) {
        const double width = 24 + 5.5 * (i % 5);
        const QRectF marker(QPointF(next(1000), next(600)) - QPointF(width / 2, 12), QSizeF(width, 24));
        (spacing.take(marker) ? taken : leftOut).append(marker);
    }
    // Compares all pairs directly, without any of the lookup under test.
    for (qsizetype i = 0; i < taken.size(); ++i) {
        for (qsizetype j = i + 1; j < taken.size(); ++j) {
            QVERIFY2(!taken.at(i).intersects(taken.at(j)), qPrintable(QStringLiteral("%1 and %2").arg(i).arg(j)));
        }
    }
    // A marker refused without a real overlap would fail here, so this catches a check that is too
    // strict, as the loop above catches one that is too loose.
    for (const QRectF &marker : std::as_const(leftOut)) {
        QVERIFY(std::any_of(taken.cbegin(), taken.cend(), [&marker](const QRectF &other) { return other.intersects(marker); }));
    }
    QVERIFY(taken.size() > 200);
}

// Each cover takes a strip off one side of the map, and the side chosen is the one that loses the
// least area.
void tst_MapItemGeometry::uncoveredArea_data()
{
    QTest::addColumn<RectList>("covers");
    QTest::addColumn<QRectF>("expected");

    // A map of 1000 by 600 below an 80 pixel toolbar.
    QTest::newRow("nothing over it") << RectList{} << QRectF(0, 80, 1000, 600);
    QTest::newRow("outside it") << RectList{{0, 0, 1000, 80}} << QRectF(0, 80, 1000, 600);
    // Cutting the left at x 50 loses 50 by 600; cutting the top down to the strip's end at y 385
    // would lose 305 by 1000.
    QTest::newRow("a strip along the left") << RectList{{5, 85, 45, 300}} << QRectF(50, 80, 950, 600);
    QTest::newRow("a panel at the top right") << RectList{{800, 85, 195, 320}} << QRectF(0, 80, 800, 600);
    // Here the top is cheaper: 65 by 1000 is lost, against 360 by 600 from the left.
    QTest::newRow("a wide row at the top") << RectList{{60, 85, 300, 60}} << QRectF(0, 145, 1000, 535);
    // Cutting the bottom loses 180 by 1000 = 180000, the left 400 by 600 = 240000. In the next row
    // the left costs just 250 by 600 = 150000, so the choice flips.
    QTest::newRow("a wide picture at the bottom left") << RectList{{0, 500, 400, 180}} << QRectF(0, 80, 1000, 420);
    QTest::newRow("a narrow picture at the bottom left") << RectList{{0, 500, 250, 180}} << QRectF(250, 80, 750, 600);
    // The four cuts add up: left 50, top 145, right 800 and bottom 600 leave 750 by 455.
    QTest::newRow("the fly view's widgets")
        << RectList{{5, 85, 45, 300}, {55, 85, 300, 60}, {800, 85, 195, 320}, {600, 600, 400, 80}} << QRectF(50, 145, 750, 455);
    QTest::newRow("covered all over: the whole area") << RectList{{0, 80, 1000, 600}} << QRectF(0, 80, 1000, 600);
    // What is left is 100 by 600, a tenth of the map and below the 0.25 passed in, so the covers
    // are ignored.
    QTest::newRow("too little left: the whole area") << RectList{{0, 80, 900, 600}} << QRectF(0, 80, 1000, 600);
}

void tst_MapItemGeometry::uncoveredArea()
{
    QFETCH(RectList, covers);
    QFETCH(QRectF, expected);

    const QRectF area(0, 80, 1000, 600);
    QCOMPARE(MapItemGeometry::uncoveredArea(area, covers, 0.25), expected);
    QVariantList fromQml;
    for (const QRectF &cover : std::as_const(covers)) {
        fromQml.append(cover);
    }
    // The wrapper for QML takes the covers as variants and must give the same rectangle.
    QCOMPARE(MapItemGeometry().uncoveredMapArea(area, fromQml, 0.25), expected);
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_MapItemGeometry)
#include "tst_MapItemGeometry.moc"
