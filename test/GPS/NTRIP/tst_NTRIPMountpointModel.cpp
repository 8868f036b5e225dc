/*
 * Checks how the text of a caster's source table becomes records, model rows and a list ordered by
 * distance. parseSourceTableLine() turns one line into an optional record, setSourceTable() fills
 * the source model and works out distances from a position, and the sort model built on it puts
 * the nearest rows first. Two marks run through all these layers: NaN for a coordinate that is not
 * known and -1 for a distance that is not known. The model tests mostly share one fixture table
 * seen from Berlin, and each test builds its own models, so none depends on another having run.
 */
#include "NTRIPMountpoint.h"
#include "NTRIPSourceTableModel.h"

#include <QtCore/QRandomGenerator>
#include <QtPositioning/QGeoCoordinate>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>

Q_DECLARE_METATYPE(std::optional<NTRIPMountpoint>)

namespace {

/// An STR record with the fields this station reads; the others carry placeholder values.
QString strLine(const QString &mountpoint, const QString &latitude, const QString &longitude,
                const QString &bitrate = QStringLiteral("9600"), const QString &type = QStringLiteral("STR"))
{
    // Counted from 0, the mountpoint is field 1, the coordinates are fields 9 and 10 and the
    // bitrate is field 17. With the closing "misc" that makes 19 fields, one more than the parser
    // needs.
    return QStringList{type, mountpoint, QStringLiteral("Ident"), QStringLiteral("RTCM 3.2"),
                       QStringLiteral("1005(10),1077(1)"), QStringLiteral("2"), QStringLiteral("GPS+GLO"),
                       QStringLiteral("NET"), QStringLiteral("DEU"), latitude, longitude, QStringLiteral("1"),
                       QStringLiteral("0"), QStringLiteral("gen"), QStringLiteral("none"), QStringLiteral("B"),
                       QStringLiteral("N"), bitrate, QStringLiteral("misc")}
        .join(QLatin1Char(';'));
}

const QGeoCoordinate kBerlin(52.52, 13.405);

/// A caster table with a preamble, CAS/NET records and mountpoints at several distances from Berlin.
QString fixtureTable(const QString &eol)
{
    // The STR records become source rows 0 to 6 in this order, and the sort tests rely on those
    // numbers. NOPOS1, ZERO and NOPOS2 end up without a distance for three different reasons:
    // latitude out of range, exactly 0/0, and text that is no number. POTSDAM and POTSDAM2 share
    // their coordinates to give a tie.
    const QStringList lines{
        QStringLiteral("CAS;caster.example.net;2101;Example;Org;0;DEU;52.5;13.4;0.0.0.0;0;http://example.net"),
        QStringLiteral("NET;EX;Org;B;N;http://example.net;;;"),
        strLine(QStringLiteral("NOPOS1"), QStringLiteral("91.0"), QStringLiteral("13.0")),
        strLine(QStringLiteral("MUNICH"), QStringLiteral("48.14"), QStringLiteral("11.58")),
        strLine(QStringLiteral("POTSDAM"), QStringLiteral("52.39"), QStringLiteral("13.06")),
        strLine(QStringLiteral("ZERO"), QStringLiteral("0.0"), QStringLiteral("0.0")),
        QStringLiteral("# a comment line"),
        QString(),
        strLine(QStringLiteral("HAMBURG"), QStringLiteral("53.55"), QStringLiteral("9.99")),
        strLine(QStringLiteral("NOPOS2"), QStringLiteral("abc"), QStringLiteral("13.0")),
        strLine(QStringLiteral("POTSDAM2"), QStringLiteral("52.39"), QStringLiteral("13.06")),
        QStringLiteral("ENDSOURCETABLE"),
    };
    // join() puts the line end only between lines, so the last one gets its own.
    return lines.join(eol) + eol;
}

// Reads through the sort model, so the names come in the order a view would show them.
QStringList sortedNames(const NTRIPSourceTableSortModel &sorted)
{
    QStringList names;
    for (int row = 0; row < sorted.rowCount(); ++row) {
        names.append(sorted.index(row, 0).data(NTRIPSourceTableModel::MountpointRole).toString());
    }
    return names;
}

} // namespace

class tst_NTRIPMountpointModel : public QObject
{
    Q_OBJECT

private slots:
    void parseLine_data();
    void parseLine();
    void brokenLinesGiveNoRecordOrSafeValues();
    void details_data();
    void details();
    void distance_data();
    void distance();
    void roles();
    void crlfTableParsesLikeLf();
    void sortNearestFirstThenCasterOrder();
    void countSignalledOnEveryReplace();
    void updateDistancesSignalsChangedRangeAndResorts();
    void invalidPositionRestoresCasterOrder();
    void clearEmptiesBothModels();
};

// Where parsed is false the remaining columns are only fillers, as parseLine() returns before it
// reads them.
void tst_NTRIPMountpointModel::parseLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<QString>("mountpoint");
    QTest::addColumn<double>("latitude");   // NaN: not given
    QTest::addColumn<double>("longitude");
    QTest::addColumn<int>("bitrate");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QString full = strLine(QStringLiteral("MNT"), QStringLiteral("52.5"), QStringLiteral("13.4"));
    QTest::newRow("plain STR") << full << true << "MNT" << 52.5 << 13.4 << 9600;
    // Sections 0 to 16 are kept, which cuts the line just before the bitrate. The record still
    // counts, with its coordinates and a bitrate of 0.
    QTest::newRow("17 fields, no bitrate") << full.section(QLatin1Char(';'), 0, 16) << true << "MNT" << 52.5 << 13.4 << 0;
    // A short line is accepted as long as it names a mountpoint; the next row shows that it is
    // rejected without one.
    QTest::newRow("rtklib's short line") << "STR;MNT1;" << true << "MNT1" << nan << nan << 0;
    QTest::newRow("short line without a mountpoint") << "STR;;RTCM 3" << false << "" << nan << nan << 0;
    QTest::newRow("STR alone") << "STR" << false << "" << nan << nan << 0;
    // The field after the bitrate may be missing without any loss.
    QTest::newRow("exactly 18 fields") << full.section(QLatin1Char(';'), 0, 17) << true << "MNT" << 52.5 << 13.4 << 9600;
    QTest::newRow("lower-case str") << strLine("m", "1", "2", "1", "str") << true << "m" << 1.0 << 2.0 << 1;
    // Blanks are trimmed from every field read here, the type included, and the type matches in
    // any letter case.
    QTest::newRow("blanks around STR and fields") << strLine(" M ", " 10.5 ", " -20 ", " 4800 ", " Str ") << true << "M"
                                                  << 10.5 << -20.0 << 4800;
    QTest::newRow("CAS record") << QString(full).replace(0, 3, QStringLiteral("CAS")) << false << "" << nan << nan << 0;
    // The whole type field has to match; beginning with STR is not enough.
    QTest::newRow("STRX record") << QString(full).replace(0, 3, QStringLiteral("STRX")) << false << "" << nan << nan << 0;
    // A coordinate out of range is dropped alone: the record and its other coordinate stay.
    QTest::newRow("latitude 91") << strLine("M", "91.0", "10") << true << "M" << nan << 10.0 << 9600;
    // The limit itself is still a valid latitude.
    QTest::newRow("latitude -90") << strLine("M", "-90", "10") << true << "M" << -90.0 << 10.0 << 9600;
    QTest::newRow("longitude 180.5") << strLine("M", "10", "180.5") << true << "M" << 10.0 << nan << 9600;
    QTest::newRow("latitude text") << strLine("M", "north", "10") << true << "M" << nan << 10.0 << 9600;
    // QString's number conversion accepts "nan" and "inf", so a conversion that succeeds does not
    // yet mean a usable coordinate. Infinity has to come out as not given, too.
    QTest::newRow("latitude nan") << strLine("M", "nan", "10") << true << "M" << nan << 10.0 << 9600;
    QTest::newRow("longitude inf") << strLine("M", "10", "inf") << true << "M" << 10.0 << nan << 9600;
    // The largest double is about 1.8e308, so this text has no finite value.
    QTest::newRow("latitude overflow") << strLine("M", "1e400", "10") << true << "M" << nan << 10.0 << 9600;
    QTest::newRow("bitrate text") << strLine("M", "1", "2", "fast") << true << "M" << 1.0 << 2.0 << 0;
    QTest::newRow("bitrate empty") << strLine("M", "1", "2", "") << true << "M" << 1.0 << 2.0 << 0;
    // An int ends at 2147483647; a larger bitrate becomes 0 and is not wrapped to some other
    // number.
    QTest::newRow("bitrate beyond int") << strLine("M", "1", "2", "99999999999") << true << "M" << 1.0 << 2.0 << 0;
    QTest::newRow("empty line") << QString() << false << "" << nan << nan << 0;
    QTest::newRow("ENDSOURCETABLE") << "ENDSOURCETABLE" << false << "" << nan << nan << 0;
    // 17 separators make 18 empty fields, so the length is right and only the missing type rejects
    // the line.
    QTest::newRow("only separators") << QString(17, QLatin1Char(';')) << false << "" << nan << nan << 0;
    // Also 18 fields, but with the type in place: a line of full length is accepted even with an
    // empty mountpoint, unlike the short line above.
    QTest::newRow("STR and empty fields") << "STR" + QString(17, QLatin1Char(';')) << true << "" << nan << nan << 0;
}

void tst_NTRIPMountpointModel::parseLine()
{
    QFETCH(QString, line);
    QFETCH(bool, parsed);
    QFETCH(QString, mountpoint);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(int, bitrate);

    const std::optional<NTRIPMountpoint> record = parseSourceTableLine(line);
    QCOMPARE(record.has_value(), parsed);
    // There is no record to look into below, and reading an empty optional is undefined.
    if (!parsed) {
        return;
    }
    QCOMPARE(record->mountpoint, mountpoint);
    // NaN does not equal itself, so first both sides must agree on whether the coordinate is
    // given, and only then are the values compared.
    QCOMPARE(std::isnan(record->latitude), std::isnan(latitude));
    if (!std::isnan(latitude)) {
        QCOMPARE(record->latitude, latitude);
    }
    QCOMPARE(std::isnan(record->longitude), std::isnan(longitude));
    if (!std::isnan(longitude)) {
        QCOMPARE(record->longitude, longitude);
    }
    QCOMPARE(record->bitrate, bitrate);
    // Parsing knows no position to measure from, so the distance still has its "unknown" mark.
    QCOMPARE(record->distanceKm, -1.0);
}

void tst_NTRIPMountpointModel::brokenLinesGiveNoRecordOrSafeValues()
{
    // Random bytes and random cuts of good records, as a broken or hostile caster would send.
    QRandomGenerator random(49);
    const QString good = strLine(QStringLiteral("MNT"), QStringLiteral("52.5"), QStringLiteral("13.4"));
    QString table;
    for (int i = 0; i < 2000; ++i) {
        QString line;
        if (i % 2 == 0) {
            // bounded() excludes its upper limit; the + 1 lets the cut range from an empty line to
            // the whole record.
            line = good.left(random.bounded(good.size() + 1));
        } else {
            const int length = random.bounded(200);
            for (int c = 0; c < length; ++c) {
                // Only odd i get here, so i % 4 is 1 or 3: one half of these lines is ASCII, the
                // other half takes any 16-bit unit, lone surrogates included. A random newline may
                // split a line in two, which is just one more broken input.
                line.append(QChar(static_cast<char16_t>(random.bounded(i % 4 == 1 ? 0x80 : 0x10000))));
            }
            if (random.bounded(2)) {
                // With the right type in front, about half of the noise gets past the type check
                // and into the reading of the fields.
                line.prepend(QStringLiteral("STR;"));
            }
        }
        table += line + (random.bounded(2) ? QStringLiteral("\r\n") : QStringLiteral("\n"));
    }
    NTRIPSourceTableModel model;
    NTRIPSourceTableSortModel sorted(&model);
    model.setSourceTable(table, kBerlin);
    QCOMPARE(sorted.count(), model.count());
    for (const NTRIPMountpoint &record : model.mountpoints()) {
        QVERIFY(std::isnan(record.latitude) || std::abs(record.latitude) <= 90.0);
        QVERIFY(std::isnan(record.longitude) || std::abs(record.longitude) <= 180.0);
        // The longest distance on a sphere is half its circumference, about 3.1416 * 6371 = 20015
        // km for the Earth, so a larger value, a NaN or a negative one other than -1 fails.
        QVERIFY(record.distanceKm == -1.0 || (record.distanceKm >= 0.0 && record.distanceKm <= 20038.0));
    }
    for (int row = 1; row < sorted.rowCount(); ++row) {
        const double before = sorted.index(row - 1, 0).data(NTRIPSourceTableModel::DistanceKmRole).toDouble();
        const double here = sorted.index(row, 0).data(NTRIPSourceTableModel::DistanceKmRole).toDouble();
        // Checks each neighbouring pair: a row without a distance may follow anything, while a row
        // with one needs a predecessor that has a distance no larger. So 5 then -1 passes, and -1
        // then 5 fails.
        QVERIFY(here < 0.0 || (before >= 0.0 && before <= here));
    }
}

void tst_NTRIPMountpointModel::details_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("navSystem");
    QTest::addColumn<QString>("country");
    QTest::addColumn<int>("bitrate");
    QTest::addColumn<double>("distanceKm");
    QTest::addColumn<QString>("expected");

    // Stands only between parts that are present; a part left out takes its separator with it.
    const QString dot = QStringLiteral(" \u00B7 ");
    // The distance is shown with one decimal, so 12.345 becomes 12.3.
    QTest::newRow("all parts") << "RTCM 3.2" << "GPS+GLO" << "DEU" << 9600 << 12.345
                               << "RTCM 3.2" + dot + "GPS+GLO" + dot + "DEU" + dot + "9600 bps" + dot + "12.3 km";
    QTest::newRow("no country, no bitrate") << "RTCM 3.2" << "GPS+GLO" << "" << 0 << 12.345
                                            << "RTCM 3.2" + dot + "GPS+GLO" + dot + "12.3 km";
    QTest::newRow("no distance") << "RTCM 3.2" << "" << "" << 0 << -1.0 << "RTCM 3.2";
    // Zero is a real distance and is shown; only the negative mark hides it.
    QTest::newRow("zero distance shown") << "" << "" << "" << 0 << 0.0 << "0.0 km";
    // A negative bitrate is left out just like 0, so nothing remains of the text.
    QTest::newRow("nothing") << "" << "" << "" << -5 << -1.0 << "";
}

void tst_NTRIPMountpointModel::details()
{
    QFETCH(QString, format);
    QFETCH(QString, navSystem);
    QFETCH(QString, country);
    QFETCH(int, bitrate);
    QFETCH(double, distanceKm);
    QFETCH(QString, expected);

    NTRIPMountpoint record;
    record.format = format;
    record.navSystem = navSystem;
    record.country = country;
    record.bitrate = bitrate;
    record.distanceKm = distanceKm;
    // Inside this class the plain name means the test slot, which hides the free function, so the
    // :: is needed. The free function and the member must give the same text.
    QCOMPARE(::details(record), expected);
    QCOMPARE(record.details(), expected);
}

void tst_NTRIPMountpointModel::distance_data()
{
    QTest::addColumn<QGeoCoordinate>("from");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("expectedKm");   // -1: no distance

    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("Berlin to Potsdam") << kBerlin << 52.39 << 13.06 << kBerlin.distanceTo(QGeoCoordinate(52.39, 13.06)) / 1000.0;
    // A record at exactly 0/0 is taken as having no position, although both numbers are in range.
    QTest::newRow("exactly 0/0 never") << kBerlin << 0.0 << 0.0 << -1.0;
    // One zero is not enough for that: a point on the equator keeps its distance.
    QTest::newRow("0 latitude only is fine") << QGeoCoordinate(0.0, 1.0) << 0.0 << 2.0 << QGeoCoordinate(0.0, 1.0).distanceTo(QGeoCoordinate(0.0, 2.0)) / 1000.0;
    // A default QGeoCoordinate is invalid, as when the own position is not known yet.
    QTest::newRow("invalid from") << QGeoCoordinate() << 52.39 << 13.06 << -1.0;
    QTest::newRow("unknown latitude") << kBerlin << nan << 13.06 << -1.0;
    QTest::newRow("unknown longitude") << kBerlin << 52.39 << nan << -1.0;
}

void tst_NTRIPMountpointModel::distance()
{
    QFETCH(QGeoCoordinate, from);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, expectedKm);

    NTRIPMountpoint record;
    record.latitude = latitude;
    record.longitude = longitude;
    // A stale value to start from: the rows that expect -1 fail if updateDistance() merely returns
    // without resetting it.
    record.distanceKm = 123.0;
    updateDistance(record, from);
    QCOMPARE(record.distanceKm, expectedKm);
}

void tst_NTRIPMountpointModel::roles()
{
    NTRIPSourceTableModel model;
    const QHash<int, QByteArray> names = model.roleNames();
    const QList<QByteArray> expected{"mountpoint", "format", "navSystem", "country", "bitrate", "distanceKm", "details"};
    QCOMPARE(names.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        // The numbers start at 256, which is Qt::UserRole, and follow the order of the list. The
        // tests use them as plain numbers, so reordering the roles breaks this check and the ones
        // below.
        QCOMPARE(names.value(256 + i), expected.at(i));
    }

    // One record without a line end or ENDSOURCETABLE is already a table.
    model.setSourceTable(strLine(QStringLiteral("POTSDAM"), QStringLiteral("52.39"), QStringLiteral("13.06")), kBerlin);
    const QModelIndex index = model.index(0, 0);
    QCOMPARE(index.data(256).toString(), QStringLiteral("POTSDAM"));
    QCOMPARE(index.data(257).toString(), QStringLiteral("RTCM 3.2"));
    QCOMPARE(index.data(258).toString(), QStringLiteral("GPS+GLO"));
    QCOMPARE(index.data(259).toString(), QStringLiteral("DEU"));
    QCOMPARE(index.data(260).toInt(), 9600);
    // Potsdam lies about 27 km from the Berlin point; the exact value is compared in distance().
    QVERIFY(index.data(261).toDouble() > 20.0 && index.data(261).toDouble() < 30.0);
    QVERIFY(index.data(262).toString().endsWith(QStringLiteral(" km")));
    // A row past the end gives an invalid QVariant.
    QVERIFY(!model.index(1, 0).data(256).isValid());
    QCOMPARE(model.property("count").toInt(), 1);
}

void tst_NTRIPMountpointModel::crlfTableParsesLikeLf()
{
    NTRIPSourceTableModel lf;
    NTRIPSourceTableModel crlf;
    lf.setSourceTable(fixtureTable(QStringLiteral("\n")), kBerlin);
    crlf.setSourceTable(fixtureTable(QStringLiteral("\r\n")), kBerlin);
    // Of the 12 lines, CAS, NET, the comment, the empty line and ENDSOURCETABLE give no row, which
    // leaves 7.
    QCOMPARE(lf.count(), 7);
    QCOMPARE(crlf.count(), lf.count());
    for (int row = 0; row < lf.count(); ++row) {
        // Goes through every role, so a carriage return left in any shown field would make the two
        // models differ.
        for (int role = 256; role <= 262; ++role) {
            QCOMPARE(crlf.index(row, 0).data(role), lf.index(row, 0).data(role));
        }
    }
}

void tst_NTRIPMountpointModel::sortNearestFirstThenCasterOrder()
{
    NTRIPSourceTableModel model;
    NTRIPSourceTableSortModel sorted(&model);
    // Nothing has called sort() here: constructing the sort model must already set the distance
    // role, the column and the order.
    QCOMPARE(sorted.sortRole(), 261);
    QCOMPARE(sorted.sortColumn(), 0);
    QCOMPARE(sorted.sortOrder(), Qt::AscendingOrder);

    // From Berlin it is about 27 km to Potsdam, 255 km to Hamburg and 504 km to Munich.
    model.setSourceTable(fixtureTable(QStringLiteral("\n")), kBerlin);
    QCOMPARE(sorted.count(), 7);
    // Equal distances keep the caster's order; without a distance last, in the caster's order.
    QCOMPARE(sortedNames(sorted), (QStringList{"POTSDAM", "POTSDAM2", "HAMBURG", "MUNICH", "NOPOS1", "ZERO", "NOPOS2"}));
}

void tst_NTRIPMountpointModel::countSignalledOnEveryReplace()
{
    NTRIPSourceTableModel model;
    NTRIPSourceTableSortModel sorted(&model);
    QSignalSpy modelCount(&model, &NTRIPSourceTableModel::countChanged);
    QSignalSpy sortedCount(&sorted, &NTRIPSourceTableSortModel::countChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    model.setSourceTable(fixtureTable(QStringLiteral("\n")), kBerlin);
    // The same table again leaves the count at 7, yet the model is reset and the count signalled a
    // second time.
    model.setSourceTable(fixtureTable(QStringLiteral("\n")), kBerlin);
    QCOMPARE(modelCount.count(), 2);
    QCOMPARE(sortedCount.count(), 2);
    QCOMPARE(reset.count(), 2);
    QCOMPARE(sorted.count(), 7);
}

void tst_NTRIPMountpointModel::updateDistancesSignalsChangedRangeAndResorts()
{
    NTRIPSourceTableModel model;
    NTRIPSourceTableSortModel sorted(&model);
    model.setSourceTable(fixtureTable(QStringLiteral("\n")), kBerlin);
    // Connected after the table is set, so only the updates below are counted.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // The position the distances already belong to: no value changes, so nothing may be signalled.
    model.updateDistances(kBerlin);
    QCOMPARE(changed.count(), 0);

    const QGeoCoordinate munich(48.14, 11.58);
    // Rows 0, 3 and 5 have no distance from anywhere and stay at -1; rows 1, 2, 4 and 6 get new
    // ones. They are reported as one range, which therefore also covers the unchanged rows 3 and
    // 5.
    model.updateDistances(munich);
    QCOMPARE(changed.count(), 1);
    // MUNICH is source row 1, HAMBURG row 4, POTSDAM2 row 6: first to last changed row.
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 1);
    QCOMPARE(changed.at(0).at(1).value<QModelIndex>().row(), 6);
    // The details text contains the distance, so role 262 changes along with 261.
    QCOMPARE(changed.at(0).at(2).value<QList<int>>(), (QList<int>{261, 262}));
    QCOMPARE(sortedNames(sorted).first(), QStringLiteral("MUNICH"));
    // From Munich it is about 484 km to Potsdam and 612 km to Hamburg. That the order is right
    // without a new table shows that the sort model follows dataChanged.
    QCOMPARE(sortedNames(sorted).mid(1, 3), (QStringList{"POTSDAM", "POTSDAM2", "HAMBURG"}));
}

void tst_NTRIPMountpointModel::invalidPositionRestoresCasterOrder()
{
    NTRIPSourceTableModel model;
    NTRIPSourceTableSortModel sorted(&model);
    model.setSourceTable(fixtureTable(QStringLiteral("\n")), kBerlin);
    // Without a valid position every distance goes back to -1 and no old value is kept. All rows
    // then tie, and ties keep the caster's order.
    model.updateDistances(QGeoCoordinate());
    for (const NTRIPMountpoint &record : model.mountpoints()) {
        QCOMPARE(record.distanceKm, -1.0);
    }
    QCOMPARE(sortedNames(sorted), (QStringList{"NOPOS1", "MUNICH", "POTSDAM", "ZERO", "HAMBURG", "NOPOS2", "POTSDAM2"}));
}

void tst_NTRIPMountpointModel::clearEmptiesBothModels()
{
    NTRIPSourceTableModel model;
    NTRIPSourceTableSortModel sorted(&model);
    model.setSourceTable(fixtureTable(QStringLiteral("\n")), kBerlin);
    // Connected after the table is set, so the one signal expected below comes from clear().
    QSignalSpy sortedCount(&sorted, &NTRIPSourceTableSortModel::countChanged);
    model.clear();
    QCOMPARE(model.count(), 0);
    QCOMPARE(sorted.count(), 0);
    QCOMPARE(sortedCount.count(), 1);
}

QTEST_GUILESS_MAIN(tst_NTRIPMountpointModel)
#include "tst_NTRIPMountpointModel.moc"
