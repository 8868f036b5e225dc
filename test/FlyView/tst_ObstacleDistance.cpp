// The obstacle picture from OBSTACLE_DISTANCE and what the obstacle-distance overlays draw of it:
// increments (integer and float), the angle offset, the frame, unknown and obstacle-free sectors,
// messages that cannot be drawn, and the message arriving from a scripted vehicle.
#include "../Vehicle/VehicleTestSupport.h"
#include "ObstacleDistanceOverlayModel.h"
#include "VehicleObjectAvoidance.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <cmath>

namespace ObstacleDistanceTest {

// Feeds hand-built OBSTACLE_DISTANCE messages to VehicleObjectAvoidance and checks what it keeps,
// and what ObstacleDistanceOverlayModel makes of it for the map and the video. Except in the last
// case, there is no vehicle: a message goes straight into handleObstacleDistance(), which returns
// whether it was taken, and the model attached with setObjectAvoidance() is read back. Raw
// distances are centimetres, the model's ranges metres. Each case builds its own pair of objects,
// so no picture carries over. The last case sends the message over a link to check the whole path.
constexpr uint16_t kUnknown = UINT16_MAX;

// Gives all 72 sectors the same raw distance, so a test only writes the sectors it cares about.
// With maxDistance 1000, a fill of 1001 means free everywhere, 500 an obstacle in every sector.
mavlink_obstacle_distance_t obstacles(uint8_t increment, float incrementF, float angleOffset, uint8_t frame, uint16_t maxDistance,
                                      uint16_t fill)
{
    mavlink_obstacle_distance_t message{};
    message.sensor_type = MAV_DISTANCE_SENSOR_LASER;
    message.increment = increment;
    message.increment_f = incrementF;
    message.angle_offset = angleOffset;
    message.frame = frame;
    message.min_distance = 20;
    message.max_distance = maxDistance;
    for (uint16_t &distance : message.distances) {
        distance = fill;
    }
    return message;
}

} // namespace ObstacleDistanceTest

using ObstacleDistanceTest::kUnknown;
using ObstacleDistanceTest::obstacles;

// QtTest runs the slots in the order declared here. A slot ending in _data fills the table for the
// slot of the same name, which then runs once per row.
class tst_ObstacleDistance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void messagesToPicture_data();
    void messagesToPicture();
    void undrawableMessageKeepsTheLastPicture_data();
    void undrawableMessageKeepsTheLastPicture();
    void directionsFollowOffsetFrameAndHeading_data();
    void directionsFollowOffsetFrameAndHeading();
    void mapBandAndLabels();
    void videoSectorsTakeTheNearestRange();
    void arrivesFromTheVehicle();
};

void tst_ObstacleDistance::initTestCase()
{
    VehicleTestSupport::initApplication("tst_ObstacleDistance");
}

// Each value streamed into a row must have exactly its column's type, hence int(kUnknown) and
// float(qQNaN()).
void tst_ObstacleDistance::messagesToPicture_data()
{
    QTest::addColumn<int>("increment");
    QTest::addColumn<float>("incrementF");
    QTest::addColumn<int>("sector5");          // raw distance in sector 5 (all others: no obstacle)
    QTest::addColumn<double>("usedIncrement");
    QTest::addColumn<int>("usable");
    // Sectors that hold an obstacle nearer than the maximum. Only sector 5 can be one here, so
    // this is 0 or 1.
    QTest::addColumn<int>("gridPoints");
    QTest::addColumn<double>("range5");         // metres, NaN for unknown

    // max_distance 1000 cm; "no obstacle" is max_distance + 1.
    QTest::newRow("integer increment") << 5 << 0.0f << 250 << 5.0 << 72 << 1 << 2.5;
    // 360 / 2.5 would be 144 sectors, but the message carries 72 distances, so 72 are used and
    // they span 180 degrees.
    QTest::newRow("float increment wins") << 5 << 2.5f << 250 << 2.5 << 72 << 1 << 2.5;
    QTest::newRow("NaN float uses integer") << 10 << float(qQNaN()) << 250 << 10.0 << 36 << 1 << 2.5;
    QTest::newRow("negative float uses integer") << 10 << -1.0f << 250 << 10.0 << 36 << 1 << 2.5;
    QTest::newRow("unknown sector") << 5 << 0.0f << int(kUnknown) << 5.0 << 72 << 0 << qQNaN();
    // A raw value equal to max_distance already counts as free: the range reads 10 m but no grid
    // point is made.
    QTest::newRow("at the maximum: no point") << 5 << 0.0f << 1000 << 5.0 << 72 << 0 << 10.0;
    QTest::newRow("beyond the maximum reads as the maximum") << 5 << 0.0f << 1001 << 5.0 << 72 << 0 << 10.0;
    // 0 lies under the min_distance of 20 that obstacles() sets, and still gives a point at 0 m.
    QTest::newRow("zero is touching") << 5 << 0.0f << 0 << 5.0 << 72 << 1 << 0.0;
    // 360 / 45 = 8, so only the first 8 of the 72 distances count. Sector 5 is among them.
    QTest::newRow("45 degree sectors use 8 ranges") << 45 << 0.0f << 250 << 45.0 << 8 << 1 << 2.5;
    // 360 / 200 is 1.8, cut down to one range. Sector 5 is then out of use: its 250 cm makes no
    // grid point, and the NaN in the last column is not compared.
    QTest::newRow("increment above 360 keeps one range") << 200 << 0.0f << 250 << 200.0 << 1 << 0 << qQNaN();
}

void tst_ObstacleDistance::messagesToPicture()
{
    QFETCH(int, increment);
    QFETCH(float, incrementF);
    QFETCH(int, sector5);
    QFETCH(double, usedIncrement);
    QFETCH(int, usable);
    QFETCH(int, gridPoints);
    QFETCH(double, range5);

    VehicleObjectAvoidance avoidance(nullptr);
    ObstacleDistanceOverlayModel model;
    model.setObjectAvoidance(&avoidance);
    QVERIFY(!avoidance.available());
    QVERIFY(!model.valid());

    // 1001 is one above the maximum of 1000, so all sectors start free and any grid point can only
    // come from sector 5.
    mavlink_obstacle_distance_t message = obstacles(uint8_t(increment), incrementF, 0.0f, MAV_FRAME_BODY_FRD, 1000, 1001);
    message.distances[5] = uint16_t(sector5);
    QSignalSpy changed(&avoidance, &VehicleObjectAvoidance::objectAvoidanceChanged);
    QVERIFY(avoidance.handleObstacleDistance(message, 0.0));
    // One accepted message gives exactly one change signal.
    QCOMPARE(changed.count(), 1);
    QVERIFY(avoidance.available());
    QCOMPARE(avoidance.increment(), usedIncrement);
    // The raw array keeps its 72 entries whatever the increment; the model's count() tells how
    // many of them are in use.
    QCOMPARE(avoidance.distances().size(), 72);
    QCOMPARE(avoidance.maxDistance(), 1000);
    QCOMPARE(model.count(), usable);
    QCOMPARE(model.maxDistance(), 10.0);
    // Index 5 must be in use before it is read: range() wraps round, so with a single range it
    // would answer for sector 0 instead.
    if (usable > 5) {
        QCOMPARE(avoidance.gridSize(), gridPoints);
        if (std::isnan(range5)) {
            QVERIFY(std::isnan(model.range(5)));
            QCOMPARE(model.bandRange(5), 10.0); // drawn at the limit, never as an obstacle
        } else {
            QCOMPARE(model.range(5), range5);
        }
        // The neighbours are free: drawn at the maximum.
        QCOMPARE(model.range(6), 10.0);
    } else {
        QCOMPARE(avoidance.gridSize(), gridPoints);
    }
}

void tst_ObstacleDistance::undrawableMessageKeepsTheLastPicture_data()
{
    QTest::addColumn<int>("increment");
    QTest::addColumn<float>("incrementF");
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("maxDistance");

    QTest::newRow("no increment") << 0 << 0.0f << int(MAV_FRAME_BODY_FRD) << 1000;
    QTest::newRow("NaN float and no integer") << 0 << float(qQNaN()) << int(MAV_FRAME_BODY_FRD) << 1000;
    // An infinite increment_f is passed over like NaN, and the integer it falls back to is 0,
    // which leaves no sector width.
    QTest::newRow("infinite float and no integer") << 0 << float(qInf()) << int(MAV_FRAME_BODY_FRD) << 1000;
    QTest::newRow("zero maximum distance") << 5 << 0.0f << int(MAV_FRAME_BODY_FRD) << 0;
    QTest::newRow("unsupported frame") << 5 << 0.0f << int(MAV_FRAME_GLOBAL_RELATIVE_ALT) << 1000;
}

// Sends the bad message twice: first with nothing stored, where the picture must stay unavailable,
// then after a good one, which must survive untouched.
void tst_ObstacleDistance::undrawableMessageKeepsTheLastPicture()
{
    QFETCH(int, increment);
    QFETCH(float, incrementF);
    QFETCH(int, frame);
    QFETCH(int, maxDistance);

    VehicleObjectAvoidance avoidance(nullptr);
    ObstacleDistanceOverlayModel model;
    model.setObjectAvoidance(&avoidance);
    QVERIFY(!avoidance.handleObstacleDistance(obstacles(uint8_t(increment), incrementF, 0.0f, uint8_t(frame), uint16_t(maxDistance), 300), 0.0));
    QVERIFY(!avoidance.available());
    QVERIFY(!model.valid());

    QVERIFY(avoidance.handleObstacleDistance(obstacles(10, 0.0f, 0.0f, MAV_FRAME_BODY_FRD, 2000, 300), 0.0));
    // Created after the good message, so that it counts only signals caused by the rejected one.
    QSignalSpy changed(&avoidance, &VehicleObjectAvoidance::objectAvoidanceChanged);
    QVERIFY(!avoidance.handleObstacleDistance(obstacles(uint8_t(increment), incrementF, 0.0f, uint8_t(frame), uint16_t(maxDistance), 700), 0.0));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(model.count(), 36);
    // The good message was filled with 300 cm and the bad one with 700, so 3.0 shows that the old
    // picture is still there; 7.0 would mean it was overwritten.
    QCOMPARE(model.range(0), 3.0);
    QCOMPARE(avoidance.gridSize(), 36);
}

// Index 2 lies 20 degrees past the angle offset. Body frames add the heading for the map: 20 + 90
// = 110. North-aligned frames subtract it for the video: 20 - 90 = -70, given as 290. Directions
// are expected within 0 to 360.
void tst_ObstacleDistance::directionsFollowOffsetFrameAndHeading_data()
{
    QTest::addColumn<int>("frame");
    QTest::addColumn<float>("angleOffset");
    QTest::addColumn<double>("heading");
    QTest::addColumn<double>("mapDirection");   // of range index 2 (10 degree sectors)
    QTest::addColumn<double>("videoDirection");

    QTest::newRow("body, no offset, heading north") << int(MAV_FRAME_BODY_FRD) << 0.0f << 0.0 << 20.0 << 20.0;
    QTest::newRow("body, heading east turns the map") << int(MAV_FRAME_BODY_FRD) << 0.0f << 90.0 << 110.0 << 20.0;
    QTest::newRow("body, offset -90 (sector 0 on the left)") << int(MAV_FRAME_BODY_FRD) << -90.0f << 0.0 << 290.0 << 290.0;
    QTest::newRow("north-aligned, heading east turns the video") << int(MAV_FRAME_GLOBAL) << 0.0f << 90.0 << 20.0 << 290.0;
    QTest::newRow("local NED is north-aligned") << int(MAV_FRAME_LOCAL_NED) << 30.0f << 45.0 << 50.0 << 5.0;
}

void tst_ObstacleDistance::directionsFollowOffsetFrameAndHeading()
{
    QFETCH(int, frame);
    QFETCH(float, angleOffset);
    QFETCH(double, heading);
    QFETCH(double, mapDirection);
    QFETCH(double, videoDirection);

    VehicleObjectAvoidance avoidance(nullptr);
    ObstacleDistanceOverlayModel model;
    model.setObjectAvoidance(&avoidance);
    model.setHeading(heading);
    // The heading goes in twice: the model uses its own to turn directions, while the grid is laid
    // out with the one passed here. Both must be equal for the bearing check below to hold. At 500
    // of 1000 every sector has a point, so grid index 2 is also range index 2.
    QVERIFY(avoidance.handleObstacleDistance(obstacles(10, 0.0f, angleOffset, uint8_t(frame), 1000, 500), heading));
    QCOMPARE(model.directionOfIndex(2, true), mapDirection);
    QCOMPARE(model.directionOfIndex(2, false), videoDirection);
    // The way back: each direction finds its own index, and a direction half a sector off
    // still finds the nearest one.
    QCOMPARE(model.rangeIndexForDirection(mapDirection, true), 2);
    QCOMPARE(model.rangeIndexForDirection(videoDirection, false), 2);
    QCOMPARE(model.rangeIndexForDirection(videoDirection + 4.0, false), 2);
    // Directions outside 0 to 360 are wrapped first: for 290 this asks for 646, which is 286, and
    // the nearest sector centre is still 290.
    QCOMPARE(model.rangeIndexForDirection(videoDirection - 4.0 + 360.0, false), 2);
    QCOMPARE(model.rangeIndexForDirection(qQNaN(), false), -1);

    // The grid is north-up: the obstacle of index 2 lies on the map direction.
    const int point = 2;
    const QPointF grid = avoidance.grid(point);
    // x points east and y north, so atan2 takes x first to give a compass bearing. For 290 degrees
    // it yields -70; adding 360 and taking the remainder brings that back to 290.
    const double bearing = std::fmod(qRadiansToDegrees(std::atan2(grid.x(), grid.y())) + 360.0, 360.0);
    QVERIFY2(std::fabs(bearing - mapDirection) < 1e-6, qPrintable(QString::number(bearing)));
    // A fraction of the maximum, not metres: 500 cm of 1000 cm.
    QCOMPARE(avoidance.distance(point), 0.5);
    // An index outside the grid gives an empty point or 0 instead of failing.
    QCOMPARE(avoidance.grid(500), QPointF());
    QCOMPARE(avoidance.distance(-1), 0.0);
}

// A band step spans three ranges, and its label takes the nearer of the first two. The label
// carries the index of the step's first range, even when the second was nearer: step 3 is written
// at index 9 although the 25 m belong to range 10.
void tst_ObstacleDistance::mapBandAndLabels()
{
    VehicleObjectAvoidance avoidance(nullptr);
    ObstacleDistanceOverlayModel model;
    model.setObjectAvoidance(&avoidance);

    // 72 ranges at 5 degrees: 24 band steps.
    mavlink_obstacle_distance_t message = obstacles(5, 0.0f, 0.0f, MAV_FRAME_BODY_FRD, 3000, 3001);
    message.distances[0] = 1000;  // step 0: 10 m
    message.distances[1] = 900;   //          smaller of the first two: 9 m
    message.distances[3] = 1000;  // step 1: 10 m, within 2 m of 9: not written again
    message.distances[4] = 1000;
    message.distances[6] = 400;   // step 2: 4 m
    message.distances[7] = kUnknown; // the known one of the pair counts
    message.distances[10] = 2500; // step 3: only the second point: 25 m
    message.distances[12] = kUnknown;
    message.distances[13] = kUnknown; // step 4: nothing known, nothing written
    QVERIFY(avoidance.handleObstacleDistance(message, 0.0));
    QCOMPARE(model.count(), 72);
    QCOMPARE(model.bandStepCount(), 24);

    const QVariantList labels = model.mapLabels();
    // Reduced to index and range pairs, so one comparison checks values, order and that nothing
    // else is written. The free steps from 5 on must not appear.
    QList<QPair<int, double>> written;
    for (const QVariant &label : labels) {
        const QVariantMap entry = label.toMap();
        written.append({entry.value(QStringLiteral("index")).toInt(), entry.value(QStringLiteral("range")).toDouble()});
    }
    const QList<QPair<int, double>> expected{{0, 9.0}, {6, 4.0}, {9, 25.0}};
    QCOMPARE(written, expected);

    // Ten ranges of 36 degrees: four steps, the last wraps round to the first range.
    QVERIFY(avoidance.handleObstacleDistance(obstacles(36, 0.0f, 0.0f, MAV_FRAME_BODY_FRD, 3000, 3001), 0.0));
    QCOMPARE(model.count(), 10);
    // 10 ranges in steps of three need a fourth, partly filled step that starts at range 9.
    QCOMPARE(model.bandStepCount(), 4);
    QCOMPARE(model.range(10), model.range(0));
    QCOMPARE(model.range(-1), model.range(9));
}

// The 16 sectors are 22.5 degrees wide and centred on their direction, so sector 0 reaches to both
// sides of straight ahead and takes in ranges 71, 0, 1 and 2. Its result is the smallest of 8, 20,
// 6 and 20 m.
void tst_ObstacleDistance::videoSectorsTakeTheNearestRange()
{
    VehicleObjectAvoidance avoidance(nullptr);
    ObstacleDistanceOverlayModel model;
    model.setObjectAvoidance(&avoidance);
    model.setHeading(123.0); // the video looks forward: the heading does not matter for body data
    mavlink_obstacle_distance_t message = obstacles(5, 0.0f, 0.0f, MAV_FRAME_BODY_FRD, 2000, 2001);
    message.distances[71] = 800;   // 355 degrees: straight ahead (sector 0)
    message.distances[1] = 600;    // 5 degrees: sector 0 as well, nearer
    message.distances[18] = 300;   // 90 degrees: sector 4 (right)
    // All five ranges of the sector have to be unknown for it to read NaN; one known range would
    // give it a value.
    for (int i = 34; i <= 38; ++i) {
        message.distances[i] = kUnknown; // 170..190 degrees: sector 8 (behind) knows nothing
    }
    QVERIFY(avoidance.handleObstacleDistance(message, 123.0));
    const QList<double> sectors = model.videoSectorRanges();
    QCOMPARE(sectors.size(), 16);
    QCOMPARE(sectors.at(0), 6.0);
    QCOMPARE(sectors.at(4), 3.0);
    QVERIFY(std::isnan(sectors.at(8)));
    QCOMPARE(sectors.at(12), 20.0); // free
}

// The width is sent only in increment_f, with the integer at 0, so an increment of 5.0 at the end
// shows that the float field made it through encoding, link and decoding.
void tst_ObstacleDistance::arrivesFromTheVehicle()
{
    ScriptedVehicle::Options options;
    options.systemId = 57;
    VehicleTestSupport::LinkedVehicle linked;
    QVERIFY(linked.start(options));
    VehicleObjectAvoidance *avoidance = linked.vehicle->objectAvoidance();
    QVERIFY(avoidance);
    QVERIFY(!avoidance->available());
    QVERIFY(!avoidance->enabled()); // no "CP_DIST" on this vehicle

    const mavlink_obstacle_distance_t message = obstacles(0, 5.0f, 0.0f, MAV_FRAME_BODY_FRD, 1500, 700);
    linked.scripted->send([&message](uint32_t systemId, uint8_t componentId, uint8_t channel, mavlink_message_t *out) {
        mavlink_msg_obstacle_distance_encode_chan(systemId, componentId, channel, out, &message);
    });
    // The message arrives through the event loop, so the test polls instead of checking right
    // after send().
    QTRY_VERIFY_WITH_TIMEOUT(avoidance->available(), 10000);
    QCOMPARE(avoidance->increment(), 5.0);
    QCOMPARE(avoidance->gridSize(), 72);
    avoidance->stop(); // without the parameter: nothing happens
    QVERIFY(!avoidance->enabled());

    // Lets go of the vehicle and its link before the station is reset. The avoidance pointer came
    // from that vehicle and is not used after this.
    linked = VehicleTestSupport::LinkedVehicle();
    QVERIFY(VehicleTestSupport::resetStation());
}

// Runs the tests with a QCoreApplication and no window system. The include after it brings in the
// moc output, needed because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(tst_ObstacleDistance)
#include "tst_ObstacleDistance.moc"
