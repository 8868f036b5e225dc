// The binary terrain tile (decoding and lookups) and the conversion of the elevation service's
// carpet reply into it: good tiles, every kind of bad byte, rounding and size caps.

#include "HttpTestServer.h"
#include "TerrainTestSupport.h"
#include "TerrainTile.h"
#include "TerrainTileCopernicus.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QtEndian>
#include <QtTest/QTest>

namespace TerrainTilesTest {

// Builds small binary tiles and JSON replies in memory, damages them at chosen places and checks
// what the decoder and the converter make of them. The tile helpers share the bounds set here,
// 0.01 degree from 47.0, 8.0, and differ in their grid. withInt16() and withDouble() overwrite
// single header fields, while carpetData() and envelope() build the reply from the inside out. No
// network or cache takes part, and the tests keep no state between them, so they can run in any
// order.
TileInfo_t tileInfo(int rows, int columns)
{
    TileInfo_t info;
    info.southWestLat = 47.0;
    info.southWestLon = 8.0;
    info.northEastLat = 47.01;
    info.northEastLon = 8.01;
    info.heightMin = 0;
    info.heightMax = 1000;
    info.heightAvg = 500.0;
    info.gridSizeLat = static_cast<int16_t>(rows);
    info.gridSizeLon = static_cast<int16_t>(columns);
    return info;
}

/// A tile whose sample (r, c) is 100 * r + c.
QByteArray tileBytes(int rows, int columns)
{
    // Row by row, starting at the south edge, with the columns running from west to east. A wrong
    // cell is easy to spot: 307 is row 3, column 7, as long as there are no more than 100 columns.
    QVector<int16_t> grid;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            grid.append(static_cast<int16_t>((100 * row) + column));
        }
    }
    return TerrainTile::serialize(tileInfo(rows, columns), grid);
}

// Takes the array by value, so the caller's good tile stays intact. Used with offset 48 for the
// number of rows and 50 for the number of columns.
QByteArray withInt16(QByteArray bytes, int offset, int16_t value)
{
    // The tile format is little-endian, so the value is converted and not simply copied; the test
    // then works on any host.
    qToLittleEndian<qint16>(value, bytes.data() + offset);
    return bytes;
}

// The same for the corner coordinates: offset 0 is the south latitude, 16 the north latitude and
// 24 the east longitude.
QByteArray withDouble(QByteArray bytes, int offset, double value)
{
    quint64 bits = 0;
    // Copies the bit pattern, which also carries NaN and infinity through unchanged.
    std::memcpy(&bits, &value, sizeof(bits));
    qToLittleEndian<quint64>(bits, bytes.data() + offset);
    return bytes;
}

QByteArray envelope(const QJsonObject &data, const QString &status = QStringLiteral("success"))
{
    return QJsonDocument(QJsonObject{{QStringLiteral("status"), status}, {QStringLiteral("data"), data}}).toJson(QJsonDocument::Compact);
}

// The statistics are JSON values and not doubles, so that a test can pass text where a number
// belongs. Corners are written latitude first.
QJsonObject carpetData(const QJsonArray &carpet, const QJsonValue &minHeight = 10.0, const QJsonValue &maxHeight = 20.0)
{
    return QJsonObject{
        {QStringLiteral("bounds"), QJsonObject{{QStringLiteral("sw"), QJsonArray{47.0, 8.0}}, {QStringLiteral("ne"), QJsonArray{47.01, 8.01}}}},
        {QStringLiteral("stats"), QJsonObject{{QStringLiteral("min"), minHeight}, {QStringLiteral("max"), maxHeight}, {QStringLiteral("avg"), 15.0}}},
        {QStringLiteral("carpet"), carpet},
    };
}

} // namespace TerrainTilesTest

using namespace TerrainTilesTest;

class tst_TerrainTiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void decodesAndLooksUpCells();
    void badTileBytesAreRefused_data();
    void badTileBytesAreRefused();
    void coordinatesOutsideTheTileGiveNaN_data();
    void coordinatesOutsideTheTileGiveNaN();
    void carpetReplyConverts();
    void compressedRepliesConvert();
    void badRepliesConvertToNothing_data();
    void badRepliesConvertToNothing();
};

void tst_TerrainTiles::initTestCase()
{
    // Refused input is logged as a warning; those lines are expected here.
    QLoggingCategory::setFilterRules(QStringLiteral("Terrain.*.warning=false"));
}

void tst_TerrainTiles::decodesAndLooksUpCells()
{
    // 1 x 1 needs exactly 58 bytes; trailing bytes after the grid are ignored.
    QVERIFY(TerrainTile(tileBytes(1, 1)).isValid());
    // A header of 56 bytes plus 2 for the single sample.
    QCOMPARE(tileBytes(1, 1).size(), 58);
    QVERIFY(TerrainTile(tileBytes(2, 3) + QByteArray(7, 'x')).isValid());

    // Different numbers of rows and columns, so that mixing up the two axes gives a wrong height.
    const TerrainTile tile(tileBytes(10, 20));
    QVERIFY(tile.isValid());
    const double cellLat = 0.01 / 10;
    const double cellLon = 0.01 / 20;
    struct Case { double lat; double lon; double height; };
    // Positions are rounded down to a cell: 3.5 cells north and 7.2 east give row 3, column 7. The
    // north-east edge would come out as row 10, column 20, one past the grid, and has to be taken
    // as the last cell.
    const Case cases[] = {
        {47.0, 8.0, 0},                                              // south-west corner: row 0, column 0
        {47.0 + (3.5 * cellLat), 8.0 + (7.2 * cellLon), 307},        // row 3, column 7
        {47.0 + (9.99 * cellLat), 8.0 + (19.99 * cellLon), 919},     // last cell
        {47.01, 8.01, 919},                                          // the north-east edge itself
    };
    for (const Case &c : cases) {
        QCOMPARE(tile.elevation(QGeoCoordinate(c.lat, c.lon)), c.height);
    }
}

void tst_TerrainTiles::badTileBytesAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");

    // 56 bytes of header and 16 samples of 2 bytes, 88 bytes in all. Each row below spoils one
    // property of it.
    const QByteArray good = tileBytes(4, 4);
    QTest::newRow("empty") << QByteArray() << "too small for TileInfo_t header";
    QTest::newRow("55 bytes") << good.left(55) << "too small for TileInfo_t header";
    // The header is complete and still promises 4 x 4 samples, but none follow.
    QTest::newRow("header only") << good.left(56) << "too small for tile data";
    QTest::newRow("one sample short") << good.left(good.size() - 2) << "too small for tile data";
    QTest::newRow("zero rows") << withInt16(good, 48, 0) << "Invalid grid dimensions";
    QTest::newRow("negative columns") << withInt16(good, 50, -4) << "Invalid grid dimensions";
    // The bytes are too few for such a grid as well. The expected message names the limit, so the
    // limit has to be checked before the size.
    QTest::newRow("rows above the cap") << withInt16(good, 48, TerrainTile::kMaxGridSize + 1) << "exceed safety limits";
    // Taken at its word, this header would call for 200 million bytes of samples.
    QTest::newRow("claims 10000 x 10000") << withInt16(withInt16(good, 48, 10000), 50, 10000) << "exceed safety limits";
    QTest::newRow("north below south") << withDouble(good, 16, 46.9) << "infeasible";
    QTest::newRow("zero width") << withDouble(good, 24, 8.0) << "infeasible";
    // Comparisons with NaN are false, so a mere test for north not above south would let it pass.
    QTest::newRow("NaN corner") << withDouble(good, 0, qQNaN()) << "infeasible";
    QTest::newRow("infinite corner") << withDouble(good, 24, qInf()) << "infeasible";
    QTest::newRow("latitude beyond the pole") << withDouble(good, 16, 91.0) << "infeasible";
}

void tst_TerrainTiles::badTileBytesAreRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const TerrainTile tile(bytes);
    QVERIFY(!tile.isValid());
    QVERIFY2(tile.errorString().contains(error), qPrintable(tile.errorString()));
    // The middle of the bounds used for the good tile. A refused tile has to give NaN here and not
    // a leftover height.
    QVERIFY(std::isnan(tile.elevation(QGeoCoordinate(47.005, 8.005))));
}

void tst_TerrainTiles::coordinatesOutsideTheTileGiveNaN_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    // One cell of the 8 x 8 tile that the test builds; the two have to be changed together. The
    // near rows miss the grid by a whole cell, so rounding cannot bring them back in.
    const double cell = 0.01 / 8;
    QTest::newRow("one cell south") << 47.0 - cell << 8.005;
    QTest::newRow("one cell west") << 47.005 << 8.0 - cell;
    QTest::newRow("one cell north") << 47.01 + cell << 8.005;
    // Far away: an index that would wrap around in 16 bits must not land inside the grid.
    QTest::newRow("far east") << 47.005 << 8.0 + (65536 * cell) + (cell / 2);
    // 65536 cells are 81.92 degrees, which gives a latitude near -34.9 and so still a valid
    // coordinate. Cut to 16 bits, the index would land at the start of the grid.
    QTest::newRow("far south") << 47.0 - (65536 * cell) + (cell / 2) << 8.005;
}

void tst_TerrainTiles::coordinatesOutsideTheTileGiveNaN()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    const TerrainTile tile(tileBytes(8, 8));
    QVERIFY(tile.isValid());
    QVERIFY(std::isnan(tile.elevation(QGeoCoordinate(latitude, longitude))));
}

void tst_TerrainTiles::carpetReplyConverts()
{
    // Heights and statistics are rounded to the nearest metre; extra values of a longer row are
    // dropped.
    const QJsonArray carpet{QJsonArray{12.9, -3.7, 5.5}, QJsonArray{-0.4, 100.49, 7.0, 999.0}};
    // The statistics are rounded like the heights: 12.5 becomes 13 and 100.6 becomes 101.
    const QByteArray bytes = TerrainTileCopernicus::serializeFromData(envelope(carpetData(carpet, 12.5, 100.6)));
    // The first row sets the width at 3, so the 999.0 in the second row takes no space.
    QCOMPARE(bytes.size(), 56 + (2 * 2 * 3));
    const TerrainTile tile(bytes);
    QVERIFY(tile.isValid());
    QCOMPARE(tile.tileInfo().gridSizeLat, int16_t(2));
    QCOMPARE(tile.tileInfo().gridSizeLon, int16_t(3));
    QCOMPARE(tile.tileInfo().heightMin, int16_t(13));
    QCOMPARE(tile.tileInfo().heightMax, int16_t(101));
    // Negative heights go to the nearest metre as well: -3.7 becomes -4, where cutting off the
    // fraction would give -3. The half in 5.5 goes up to 6.
    const int16_t expected[2][3] = {{13, -4, 6}, {0, 100, 7}};
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            QCOMPARE(tile.sample(row, column), expected[row][column]);
        }
    }
    // A real reply of the test service: its south-west and north-east cells.
    const TerrainTile served(TerrainTileCopernicus::serializeFromData(TerrainTestSupport::carpetReply(47.0, 8.0, 47.01, 8.01)));
    QVERIFY(served.isValid());
    // This point and the next lie 0.0001 degree inside opposite corners. A grid stored upside down
    // or mirrored would give other heights.
    QCOMPARE(served.elevation(QGeoCoordinate(47.0001, 8.0001)), TerrainTestSupport::expectedHeight(QGeoCoordinate(47.0001, 8.0001)));
    QCOMPARE(served.elevation(QGeoCoordinate(47.0099, 8.0099)), TerrainTestSupport::expectedHeight(QGeoCoordinate(47.0099, 8.0099)));
}

void tst_TerrainTiles::compressedRepliesConvert()
{
    const QByteArray plain = envelope(carpetData(QJsonArray{QJsonArray{1, 2}, QJsonArray{3, 4}}));
    const QByteArray expected = TerrainTileCopernicus::serializeFromData(plain);
    // Without this check two failed conversions, both empty, would compare as equal.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(TerrainTileCopernicus::serializeFromData(HttpTestServer::gzip(plain)), expected);
}

void tst_TerrainTiles::badRepliesConvertToNothing_data()
{
    QTest::addColumn<QByteArray>("reply");
    const QJsonArray good{QJsonArray{1, 2}, QJsonArray{3, 4}};

    QTest::newRow("empty") << QByteArray();
    // Starts with the PNG signature, as if an image had been served. The length is given
    // explicitly.
    QTest::newRow("garbage") << QByteArray("\x89PNG\r\n\x1a\n not json at all", 24);
    QTest::newRow("html error page") << QByteArray("<html><body>502 Bad Gateway</body></html>");
    QTest::newRow("json array") << QByteArray("[1,2,3]");
    QTest::newRow("status error") << envelope(carpetData(good), QStringLiteral("error"));
    QTest::newRow("no data") << QByteArray(R"({"status":"success"})");
    QTest::newRow("data without carpet") << envelope(QJsonObject{{QStringLiteral("bounds"), QJsonObject()}, {QStringLiteral("stats"), QJsonObject()}});
    QJsonObject noNe = carpetData(good);
    noNe[QStringLiteral("bounds")] = QJsonObject{{QStringLiteral("sw"), QJsonArray{47.0, 8.0}}};
    QTest::newRow("bounds without ne") << envelope(noNe);
    QJsonObject shortCorner = carpetData(good);
    shortCorner[QStringLiteral("bounds")] = QJsonObject{{QStringLiteral("sw"), QJsonArray{47.0}}, {QStringLiteral("ne"), QJsonArray{47.01, 8.01}}};
    QTest::newRow("corner of one number") << envelope(shortCorner);
    QJsonObject zeroExtent = carpetData(good);
    zeroExtent[QStringLiteral("bounds")] = QJsonObject{{QStringLiteral("sw"), QJsonArray{47.0, 8.0}}, {QStringLiteral("ne"), QJsonArray{47.0, 8.0}}};
    QTest::newRow("zero extent") << envelope(zeroExtent);
    // The text 10 looks like a number but is not accepted as one.
    QTest::newRow("stats as text") << envelope(carpetData(good, QStringLiteral("10"), 20.0));
    QTest::newRow("empty carpet") << envelope(carpetData(QJsonArray()));
    // The first row sets the number of columns, and here that would be zero.
    QTest::newRow("empty first row") << envelope(carpetData(QJsonArray{QJsonArray(), QJsonArray{1}}));
    // Longer rows are cut, as carpetReplyConverts() shows, but a shorter one leaves cells without
    // a height and spoils the whole reply.
    QTest::newRow("second row short") << envelope(carpetData(QJsonArray{QJsonArray{1, 2, 3}, QJsonArray{4, 5}}));
    QTest::newRow("height as text") << envelope(carpetData(QJsonArray{QJsonArray{1, QStringLiteral("2")}}));
    QTest::newRow("null height") << envelope(carpetData(QJsonArray{QJsonArray{1, QJsonValue()}}));
    // Samples are signed 16-bit numbers with a maximum of 32767; 40000 would wrap to a negative
    // height.
    QTest::newRow("height beyond 16 bits") << envelope(carpetData(QJsonArray{QJsonArray{1, 40000}}));
    QJsonArray wide;
    // The comparison includes the limit itself, so the row gets one value more than allowed.
    for (int column = 0; column <= TerrainTile::kMaxGridSize; ++column) {
        wide.append(1);
    }
    QTest::newRow("row above the grid cap") << envelope(carpetData(QJsonArray{wide}));
    // Blanks compress very well, so the input is small and the limit is passed only while
    // unpacking. A check of the compressed size would not notice.
    QTest::newRow("decompresses beyond the cap") << HttpTestServer::gzip(QByteArray(TerrainTileCopernicus::kMaxReplyBytes + 1, ' '));
    // The stream begins correctly and breaks off, so what has been unpacked so far must not be
    // used.
    QTest::newRow("truncated gzip") << HttpTestServer::gzip(envelope(carpetData(good))).left(30);
}

void tst_TerrainTiles::badRepliesConvertToNothing()
{
    QFETCH(QByteArray, reply);
    // An empty array is how the converter reports failure; there is no partial tile.
    QVERIFY(TerrainTileCopernicus::serializeFromData(reply).isEmpty());
}

QTEST_GUILESS_MAIN(tst_TerrainTiles)
#include "tst_TerrainTiles.moc"
