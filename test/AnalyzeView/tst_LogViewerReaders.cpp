// The log viewer's readers against written logs: DataFlash naming, modes, events, messages,
// start time and version; ULog names, counts, parameters, strings, dropouts, start time and
// navigation-state segments checked against an independent ULog reader; damaged input.

#include "APMDataFlashLogParser.h"
#include "LogFixtures.h"
#include "LogParseResult.h"
#include "DataFlashLogReader.h"
#include "ULogFullHandler.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QtTest>

namespace {

// Returns the first map whose value under `key` equals `value`. Without a match the result is an
// empty map, so reading a key from it gives an empty text, false or 0 and the caller's next
// comparison fails instead of the lookup. When a name occurs twice in the list, only the earlier
// entry is ever seen.
QVariantMap find(const QVariantList &maps, const QString &key, const QVariant &value)
{
    for (const QVariant &entry : maps) {
        if (entry.toMap().value(key) == value) {
            return entry.toMap();
        }
    }
    return {};
}

// Keeps list order and adds one string per map, an empty one where the key is absent. The result
// therefore has as many entries as the input, and a whole column can be compared with an expected
// QStringList, order and duplicates included.
QStringList column(const QVariantList &maps, const QString &key)
{
    QStringList values;
    for (const QVariant &entry : maps) {
        values.append(entry.toMap().value(key).toString());
    }
    return values;
}

} // namespace

// Most tests follow one path: a log is written into the shared directory, one of the readers turns
// it into a LogParseResult, and its fields are compared with literals that describe the fixture.
// Changing a fixture therefore means changing the numbers here too. Slots ending in _data fill the
// table for the slot of the same name, which runs once per row. Qt Test runs initTestCase first
// and then the tests in the order declared.
class tst_LogViewerReaders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dataFlashCopter();
    void dataFlashInstancesAndModes();
    void dataFlashElementDecodesErrorCodes();
    void ulogAgreesWithIndependentReader();
    void ulogDerivedValues();
    void ulogNestedTypesNamingEachOther();
    void badInput_data();
    void badInput();
    void truncatedUlogNeverCrashes();
    void logWithNothingReadableIsRefused_data();
    void logWithNothingReadableIsRefused();
    void cancelledReadIsNeitherOkNorFailed();
    void fileReadEqualsReadInMemory_data();
    void fileReadEqualsReadInMemory();

private:
    // Shared by all tests and deleted with the object, so files of earlier tests are still there
    // when later ones run. No test may create missing.bin in it: two tests rely on that name not
    // existing.
    QTemporaryDir _dir;
};

// A failed check here stops the run before the first test, so a broken environment shows up as one
// clear message and not as a row of failing fixtures.
void tst_LogViewerReaders::initTestCase()
{
    QVERIFY(_dir.isValid());
    QVERIFY2(!LogFixtures::sourceDir().isEmpty(), "MOX_TEST_SOURCE_DIR is not set (run through ctest)");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty(), "python3 is needed for the fixtures");
}

void tst_LogViewerReaders::dataFlashCopter()
{
    // An empty path means the fixture was not written. It is checked before reading, so a fixture
    // problem is not mistaken for a reader problem.
    const QString path = LogFixtures::make(_dir, QStringLiteral("dataflash"), QStringLiteral("copter"), QStringLiteral("copter.bin"));
    QVERIFY(!path.isEmpty());
    const LogParseResult r = parseLogFile(path);
    QVERIFY2(r.ok, qPrintable(r.errorMessage));
    QCOMPARE(r.firmwareKind, int(LogParseResult::FirmwareArduPilot));

    // Only one GPS instance: plain names; the instance column never becomes a field.
    QVERIFY(r.availableFields.contains(QStringLiteral("GPS.Lat")));
    QVERIFY(!r.availableFields.contains(QStringLiteral("GPS[0].Lat")));
    QVERIFY(!r.availableFields.contains(QStringLiteral("GPS.I")));
    // The size is checked before the loop below indexes the first three points with at().
    QCOMPARE(r.samples.value(QStringLiteral("GPS.Lat")).size(), 3);
    QCOMPARE(r.samples.value(QStringLiteral("GPS.Lat")).first().y(), -35.0);
    // The first two fixes are read by name (until the start time is known), the third from its
    // payload: the same values either way.
    const QList<QPointF> latitudes = r.samples.value(QStringLiteral("GPS.Lat")).toList();
    // The expected degrees are written as the same division of an integer by 1e7, so that both
    // sides round to the same double. A decimal literal would also do for -35.1 only if the reader
    // rounded in the same way.
    const QList<QPointF> expectedLatitudes = {{1, -350000000 / 1e7}, {2, -351000000 / 1e7}, {3, -352000000 / 1e7}};
    for (qsizetype i = 0; i < expectedLatitudes.size(); ++i) {
        // Compared with == on the plain doubles because QCOMPARE and the comparison of QPointF
        // allow a small relative difference. That tolerance would hide a last-digit difference
        // between the two ways of reading, which is what this loop looks for. The message prints
        // 17 digits, enough to tell any two doubles apart.
        QVERIFY2(latitudes.at(i).x() == expectedLatitudes.at(i).x() && latitudes.at(i).y() == expectedLatitudes.at(i).y(),
                 qPrintable(QString::number(latitudes.at(i).y(), 'g', 17)));
    }
    QCOMPARE(r.samples.value(QStringLiteral("GPS.Alt")).toList(), QList<QPointF>({{1, 500}, {2, 510}, {3, 520}}));
    // These weeks also drive the start time below: 1900 at 1 s is passed over, 2200 at 2 s is
    // taken, and 2201 at 3 s must not replace it.
    QCOMPARE(r.samples.value(QStringLiteral("GPS.GWk")).toList(), QList<QPointF>({{1, 1900}, {2, 2200}, {3, 2201}}));
    // Texts are listed but never sampled; a record without time is listed without samples.
    QVERIFY(r.availableFields.contains(QStringLiteral("MSG.Message")));
    QVERIFY(!r.plottableFields.contains(QStringLiteral("MSG.Message")));
    QVERIFY(r.availableFields.contains(QStringLiteral("NOTM.Value")));
    QVERIFY(!r.samples.contains(QStringLiteral("NOTM.Value")));
    QVERIFY(std::is_sorted(r.availableFields.cbegin(), r.availableFields.cend()));

    // The first status text naming a vehicle decides type and version.
    QCOMPARE(r.detectedVehicleType, QStringLiteral("ArduCopter"));
    QCOMPARE(r.versionMajor, 4);
    QCOMPARE(r.versionMinor, 5);
    // Both texts are kept as messages, although only the first one that names a vehicle is used
    // for type and version.
    QCOMPARE(r.messages.size(), 2);

    QCOMPARE(r.parameters.size(), 1);
    const QVariantMap angle = r.parameters.first().toMap();
    QCOMPARE(angle.value("name").toString(), QStringLiteral("ANGLE_MAX"));
    QCOMPARE(angle.value("value").toDouble(), 4500.0);
    QCOMPARE(angle.value("isFloat").toBool(), true);
    // This log gives no default for the parameter, so hasDefault has to be false rather than a
    // default of 0 being made up.
    QCOMPARE(angle.value("hasDefault").toBool(), false);

    // Week 1900 is not trusted; the first record above week 2000 sets the start for good:
    // week 2200, 5 s into it, at log time 2 s, less 18 leap seconds.
    const qint64 expectedMs = (qint64(2200) * 604800 + 315964800 + 5 - 18 - 2) * 1000;
    QCOMPARE(r.startTime.toMSecsSinceEpoch(), expectedMs);
    // QDateTime compares instants, so a start time in local time could pass the check above and
    // still be displayed differently. The time specification is checked on its own.
    QCOMPARE(r.startTime.timeSpec(), Qt::UTC);

    // Modes: "Mode 0" before the vehicle is known; two MODE records at 3 s give no zero-length
    // segment; the open mode ends at the last record time.
    QCOMPARE(column(r.modeSegments, QStringLiteral("mode")),
             QStringList({QStringLiteral("Mode 0"), QStringLiteral("Loiter"), QStringLiteral("Land")}));
    // Land starts at 3 s, the time of both MODE records, and runs to the last record at 5 s.
    QCOMPARE(r.modeSegments.last().toMap().value("start").toDouble(), 3.0);
    QCOMPARE(r.modeSegments.last().toMap().value("end").toDouble(), 5.0);
    QCOMPARE(r.minTimestamp, 0.0); // the PARM records
    QCOMPARE(r.maxTimestamp, 5.0);

    const QStringList descriptions = column(r.events, QStringLiteral("description"));
    // RTL is the mode that lost its segment because Land followed at the same time. The event list
    // still has it: events record each change, segments only the stretches between changes.
    QVERIFY(descriptions.contains(QStringLiteral("Mode: RTL")));
    // An unknown subsystem is shown by its number in place of a name, and the error code stays a
    // bare number. The standalone element words the same records differently, see
    // dataFlashElementDecodesErrorCodes().
    QVERIFY(descriptions.contains(QStringLiteral("Subsystem 40 (40): Code 2")));
    QVERIFY(descriptions.contains(QStringLiteral("Compass (3): Code 1")));
    QVERIFY(descriptions.contains(QStringLiteral("Armed")));
    // An event id without a known name must still be listed, with its number, and not be dropped.
    QVERIFY(descriptions.contains(QStringLiteral("Event 999")));
    QCOMPARE(find(r.events, QStringLiteral("description"), QStringLiteral("Armed")).value("type").toString(), QStringLiteral("event"));
}

void tst_LogViewerReaders::dataFlashInstancesAndModes()
{
    // The upper-case suffix is deliberate input: parseLogFile() chooses the reader by suffix and
    // has to accept it in either case.
    const QString path = LogFixtures::make(_dir, QStringLiteral("dataflash"), QStringLiteral("twogps"), QStringLiteral("twogps.BIN"));
    QVERIFY(!path.isEmpty());
    const LogParseResult r = parseLogFile(path);
    QVERIFY2(r.ok, qPrintable(r.errorMessage));
    // With two instances in the log both get an index, the first one too, and the plain name
    // disappears. A field is thus found under GPS.Lat or under GPS[0].Lat, never under both in one
    // log.
    QVERIFY(r.availableFields.contains(QStringLiteral("GPS[0].Lat")));
    QVERIFY(r.availableFields.contains(QStringLiteral("GPS[1].Lat")));
    QVERIFY(!r.availableFields.contains(QStringLiteral("GPS.Lat")));
    QCOMPARE(r.samples.value(QStringLiteral("GPS[1].Lat")).size(), 2);
    QVERIFY(r.detectedVehicleType.isEmpty());
    // -1 stands for "no version found", as 0 could be a real major version. Without a vehicle type
    // the mode numbers cannot be named either, so the segments below read "Mode 3" and "Mode 4".
    QCOMPARE(r.versionMajor, -1);
    // A MODE record as the last record gives a zero-length last segment.
    QCOMPARE(column(r.modeSegments, QStringLiteral("mode")), QStringList({QStringLiteral("Mode 3"), QStringLiteral("Mode 4")}));
    QCOMPARE(r.modeSegments.last().toMap().value("start").toDouble(), 2.0);
    QCOMPARE(r.modeSegments.last().toMap().value("end").toDouble(), 2.0);
}

void tst_LogViewerReaders::dataFlashElementDecodesErrorCodes()
{
    // The standalone DataFlash element reads the same log its own way: plain names for every
    // instance, ERR codes decoded into words.
    const QString path = LogFixtures::make(_dir, QStringLiteral("dataflash"), QStringLiteral("copter"), QStringLiteral("element.bin"));
    QVERIFY(!path.isEmpty());
    APMDataFlashLogParser parser;
    // The spy has to exist before the first parseFileAsync() call, or an early signal would go
    // uncounted.
    QSignalSpy finished(&parser, &APMDataFlashLogParser::parseFileFinished);
    // The second request follows at once and replaces the first. Only the second may report: the
    // single finished signal must carry true, which the missing file could not produce.
    parser.parseFileAsync(_dir.filePath(QStringLiteral("missing.bin")));
    parser.parseFileAsync(path);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    QCOMPARE(finished.first().at(1).toBool(), true);
    QVERIFY(parser.parseComplete());
    QCOMPARE(parser.detectedVehicleType(), QStringLiteral("ArduCopter"));
    QVERIFY(parser.plottableFields().contains(QStringLiteral("GPS.Lat")));
    const QStringList descriptions = column(parser.events(), QStringLiteral("description"));
    // The element appends the raw code in brackets, also when it has no words for it: "Code 2 (2)"
    // for the unknown subsystem, "Failed to initialise (1)" for the compass.
    QVERIFY(descriptions.contains(QStringLiteral("Subsystem 40 (40): Code 2 (2)")));
    QVERIFY(descriptions.contains(QStringLiteral("Compass (3): Failed to initialise (1)")));
    QVERIFY(descriptions.contains(QStringLiteral("Event 999")));
    // 2.5 s lies inside the Loiter segment, which ends when Land begins at 3 s.
    QCOMPARE(parser.modeAt(2.5), QStringLiteral("Loiter"));
    QCOMPARE(parser.eventsNear(4.0, -1).size(), 2);
    QCOMPARE(parser.fieldValueAt(QStringLiteral("ATT.Roll"), 3.0), 1.5);

    // The same parser object is used again on purpose. A failed parse has to clear the results of
    // the good one before it, so the field list must be empty afterwards and not still show the
    // copter log.
    QVERIFY(!parser.parseFile(_dir.filePath(QStringLiteral("missing.bin"))));
    QCOMPARE(parser.parseError(), QStringLiteral("Failed to open DataFlash file"));
    QVERIFY(parser.availableFields().isEmpty());
    // Waiting for the pool and then delivering queued events gives a late signal of the replaced
    // request its chance to arrive. Only after that does a count of 1 prove that it was
    // suppressed, and that the synchronous parseFile() above did not emit one either.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(finished.size(), 1);
}

// A Node script decodes the same file with the @foxglove/ulog package and prints its findings as
// JSON, which are then compared with those of readULogFile(). Most expected values come from that
// peer, so the fixture can grow without this test being edited.
void tst_LogViewerReaders::ulogAgreesWithIndependentReader()
{
    const QString path = LogFixtures::make(_dir, QStringLiteral("ulog"), QStringLiteral("full"), QStringLiteral("full.ulg"));
    QVERIFY(!path.isEmpty());

    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    QVERIFY2(!node.isEmpty(), "node is not installed (tools/install-deps.sh installs it)");
    const QString modules = LogFixtures::sourceDir() + QStringLiteral("/test/npm/node_modules");
    QVERIFY2(QFileInfo::exists(modules + QStringLiteral("/@foxglove/ulog/package.json")),
             "@foxglove/ulog is missing: run tools/install-deps.sh");
    QProcess process;
    // Starts from the inherited environment and adds only NODE_PATH, which lets the script find
    // the package outside its own directory. It must be set before start(), as later changes do
    // not reach a running process.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NODE_PATH"), modules);
    process.setProcessEnvironment(environment);
    process.start(node, {LogFixtures::sourceDir() + QStringLiteral("/test/AnalyzeView/ulog_peer.js"), path});
    // waitForFinished() is also false when the process could not start, so a broken node
    // installation ends here.
    QVERIFY(process.waitForFinished(120000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    // Output that is not valid JSON gives a null document and from it an empty object. The next
    // line catches that; otherwise the loops below would have nothing to iterate over and would
    // pass.
    const QJsonObject peer = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    QVERIFY(!peer.isEmpty());

    const LogParseResult r = readULogFile(path);
    QVERIFY2(r.ok, qPrintable(r.errorMessage));

    // Names: every numeric field with the same number of samples; char arrays listed only.
    const QJsonObject counts = peer.value("counts").toObject();
    QStringList expectedPlottable = counts.keys();
    // Lists are compared element by element, so the expected names need the sorted order that the
    // reader's lists have.
    std::sort(expectedPlottable.begin(), expectedPlottable.end());
    QCOMPARE(r.plottableFields, expectedPlottable);
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        // A name without a series yields an empty one, so a missing field fails as a count of 0
        // against the peer's number.
        QVERIFY2(r.samples.value(it.key()).size() == it.value().toInt(), qPrintable(it.key()));
    }
    QStringList expectedAvailable = expectedPlottable;
    for (const QJsonValue &name : peer.value("listedOnly").toArray()) {
        expectedAvailable.append(name.toString());
    }
    std::sort(expectedAvailable.begin(), expectedAvailable.end());
    QCOMPARE(r.availableFields, expectedAvailable);
    QVERIFY(!r.availableFields.filter(QStringLiteral("_padding")).size());
    // sampleCount counts data messages, not points: a message with ten numeric fields adds one
    // here but a point to each of ten series.
    QCOMPARE(r.sampleCount, peer.value("dataMessages").toInt());

    // Logged strings: all of them as messages, warning and worse as events.
    const QJsonArray logs = peer.value("logs").toArray();
    QCOMPARE(r.messages.size(), logs.size());
    // Runs separately from i, because only some of the logged strings become events. It is the
    // index of the next expected event.
    int events = 0;
    for (int i = 0; i < logs.size(); ++i) {
        const QJsonObject log = logs.at(i).toObject();
        const QVariantMap message = r.messages.at(i).toMap();
        QCOMPARE(message.value("text").toString(), log.value("text").toString());
        QCOMPARE(message.value("time").toDouble(), log.value("time").toDouble());
        const int level = log.value("level").toInt();
        // The level is the character code of a digit, and lower means more severe. '3' is 51 and
        // gives an "error" event, '4' is 52 and gives a "warning", '6' is 54 and stays a message
        // only. Comparing with the number 4 would match none of them.
        if (level <= '4') {
            const QVariantMap event = r.events.at(events++).toMap();
            QCOMPARE(event.value("description").toString(), log.value("text").toString());
            QCOMPARE(event.value("type").toString(), level == '4' ? QStringLiteral("warning") : QStringLiteral("error"));
        }
    }
    // Besides the total this shows that the event list holds nothing but logged strings. Mode
    // changes are not added to it for ULog, unlike for DataFlash.
    QCOMPARE(r.events.size(), events);

    const QJsonArray dropouts = peer.value("dropouts").toArray();
    QCOMPARE(r.dropouts.size(), dropouts.size());
    QCOMPARE(r.dropouts.first().toMap().value("start").toDouble(), 3.0);
    // The peer gives the length in milliseconds, the reader works in seconds: 250 ms would make
    // the dropout end at 3.25.
    QCOMPARE(r.dropouts.first().toMap().value("end").toDouble(), 3.0 + dropouts.first().toInt() / 1000.0);

    // Parameters: the system-wide defaults the peer reports are ours.
    const QJsonObject parameters = peer.value("parameters").toObject();
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        const QVariantMap ours = find(r.parameters, QStringLiteral("name"), it.key());
        // Bit 0 marks the system-wide default; an entry may have other bits set as well, so the
        // bit is tested and not the whole value. A name our reader lacks gives an empty map, whose
        // hasDefault is false, and fails here.
        if (entry.value("defaultTypes").toInt() & 1) {
            QVERIFY2(ours.value("hasDefault").toBool(), qPrintable(it.key()));
            QCOMPARE(ours.value("defaultValue").toDouble(), entry.value("value").toDouble());
        } else if (!ours.isEmpty()) {
            // Reached when the peer knows no system-wide default. Our reader must not claim one
            // then, but it need not list the name at all.
            QVERIFY2(!ours.value("hasDefault").toBool(), qPrintable(it.key()));
        }
    }
}

// Uses the same fixture as the comparison with the peer, but checks what the reader works out by
// itself: vehicle type, start time, mode segments and the default marks. The expected values are
// therefore literals that follow the fixture.
void tst_LogViewerReaders::ulogDerivedValues()
{
    const QString path = LogFixtures::make(_dir, QStringLiteral("ulog"), QStringLiteral("full"), QStringLiteral("derived.ULG"));
    QVERIFY(!path.isEmpty());
    const LogParseResult r = parseLogFile(path);
    QVERIFY2(r.ok, qPrintable(r.errorMessage));
    QCOMPARE(r.firmwareKind, int(LogParseResult::FirmwarePX4));
    QCOMPARE(r.detectedVehicleType, QStringLiteral("Multirotor/Helicopter"));
    QVERIFY(r.availableFields.contains(QStringLiteral("sensor_gps[1].latitude_deg")));
    QVERIFY(r.availableFields.contains(QStringLiteral("attitude.hist[1].timestamp"))); // inner timestamps kept

    // A record before the file header's time is drawn at the file start.
    QCOMPARE(r.samples.value(QStringLiteral("attitude.q0")).first().x(), 1.0);
    QCOMPARE(r.minTimestamp, 1.0);
    QCOMPARE(r.maxTimestamp, 5.0);

    // The first GNSS record with a UTC time sets the start; a zero UTC time does not.
    QCOMPARE(r.startTime.toMSecsSinceEpoch(), qint64(1700000000) * 1000);

    // Navigation states 2, 2, 3, 4 at 2, 3, 4, 5 s.
    QCOMPARE(column(r.modeSegments, QStringLiteral("mode")),
             QStringList({QStringLiteral("Position"), QStringLiteral("Mission"), QStringLiteral("Hold")}));
    // The repeated state 2 at 3 s extends the open segment and does not start another: Position
    // covers 2 to 4 s, Mission 4 to 5 s, and Hold starts and ends at the last record, 5 s.
    QCOMPARE(r.modeSegments.at(0).toMap().value("end").toDouble(), 4.0);
    QCOMPARE(r.modeSegments.at(2).toMap().value("start").toDouble(), 5.0);
    QCOMPARE(r.modeSegments.at(2).toMap().value("end").toDouble(), 5.0);

    // Parameters in file order, a change during the flight included; defaults compared exactly or
    // within a relative 1e-12.
    QCOMPARE(column(r.parameters, QStringLiteral("name")),
             QStringList({"MPC_XY_VEL", "SYS_AUTOSTART", "NEARLY_ONE", "TINY", "NEAR_DOUBLE", "MPC_XY_VEL"}));
    // Entries are addressed by position because MPC_XY_VEL occurs twice: at index 0 with its
    // default value, at index 5 with the changed one. A lookup by name would find the first both
    // times.
    const struct {
        int index;
        bool isFloat;
        bool isDefault;
    } expected[] = {{0, true, true}, {1, false, false}, {2, true, false}, {3, true, false}, {4, false, true}, {5, true, false}};
    for (const auto &e : expected) {
        const QVariantMap p = r.parameters.at(e.index).toMap();
        QVERIFY2(p.value("hasDefault").toBool(), qPrintable(p.value("name").toString()));
        QCOMPARE(p.value("isFloat").toBool(), e.isFloat);
        QVERIFY2(p.value("isDefault").toBool() == e.isDefault, qPrintable(p.value("name").toString()));
    }
    // The change during the flight is a new entry with the new value and leaves the first entry as
    // it was.
    QCOMPARE(r.parameters.at(5).toMap().value("value").toDouble(), 7.0);
}

void tst_LogViewerReaders::ulogNestedTypesNamingEachOther()
{
    // One log has types that name each other, the other a field of enormous size. Both also hold a
    // readable vehicle_status topic, so both must give exactly its two fields. When no readable
    // topic remains, the log is refused instead, see logWithNothingReadableIsRefused().
    for (const char *name : {"cycle", "hugefield"}) {
        const QString path = LogFixtures::make(_dir, QStringLiteral("ulog"), QString::fromLatin1(name),
                                               QString::fromLatin1(name) + QStringLiteral(".ulg"));
        QVERIFY(!path.isEmpty());
        const LogParseResult r = readULogFile(path);
        // The unreadable topic is skipped, the rest of the log is read.
        QVERIFY2(r.ok, qPrintable(r.errorMessage));
        QCOMPARE(r.plottableFields, QStringList({QStringLiteral("vehicle_status.nav_state"), QStringLiteral("vehicle_status.vehicle_type")}));
    }
}

// The rows go from the first check to later ones: empty file, wrong start, cut header, then a
// proper start with nothing usable behind it. The texts are compared in full, so rewording an
// error in a reader means changing its row here.
void tst_LogViewerReaders::badInput_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");

    const QByteArray ulogMagic("ULog\x01\x12\x35", 7);
    QTest::newRow("empty bin") << "empty.bin" << QByteArray() << "File is empty";
    QTest::newRow("bin without header") << "text.bin" << QByteArray("hello world") << "File does not appear to be a DataFlash log (invalid header)";
    QTest::newRow("bin of two bytes") << "short.bin" << QByteArray("\xa3\x95", 2) << "File does not appear to be a DataFlash log (invalid header)";
    // The length is passed explicitly because the record contains zero bytes: taken as a C string
    // it would end after three bytes. The start bytes are right, so the header check passes and
    // the search for FMT records is what fails. The row also covers the .log suffix.
    QTest::newRow("bin without FMT") << "nofmt.log" << QByteArray("\xa3\x95\x40\x00\x00\x00", 6) << "No valid FMT messages were found";
    // An FMT record declaring a length of 2: ignored, so no format is left.
    QByteArray badFmt("\xa3\x95\x80\x40\x02", 5);
    // Completes a full-sized FMT record: 5 bytes so far, then 4 for the name, 16 for the format
    // and 64 for the labels, 89 in all. Only the declared length is wrong, since 2 is less than
    // the three bytes that start each record. A shorter record could be refused for being cut off
    // instead.
    badFmt += QByteArray("PARM").leftJustified(4, '\0') + QByteArray(16, '\0') + QByteArray(64, '\0');
    QTest::newRow("FMT with impossible length") << "badfmt.bin" << badFmt << "No valid FMT messages were found";
    QTest::newRow("empty ulg") << "empty.ulg" << QByteArray() << "File is empty";
    // Seven bytes, as long as the magic itself, so this row fails on content and the next one on
    // length.
    QTest::newRow("ulg without magic") << "text.ulg" << QByteArray("PX4 log") << "File does not appear to be a ULog file (invalid header)";
    QTest::newRow("ulg of three bytes") << "short.ulg" << QByteArray("ULo") << "File does not appear to be a ULog file (invalid header)";
    // Ten bytes: the magic is complete, but the 16-byte file header is not.
    QTest::newRow("ulg header cut") << "cut.ulg" << ulogMagic + QByteArray(3, '\0') << "ULog file header is incomplete or corrupt";
    // Begins with "ULog" and is long enough for a header, so it gets past the first check and
    // fails on the bytes after the name, with a different text.
    QTest::newRow("ulg bad version bytes") << "bad.ulg" << QByteArray("ULogXXXXXXXXXXXXXXXX") << "Invalid file format (incorrect header bytes)";
    // The expected text contains the full path, which is known only when the test runs, so
    // badInput() fills it in for this row and the next.
    QTest::newRow("unsupported suffix") << "flight.txt" << QByteArray("x") << "";
    QTest::newRow("no suffix") << "flight" << QByteArray("x") << "";
}

void tst_LogViewerReaders::badInput()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    const QString path = _dir.filePath(fileName);
    QVERIFY(LogFixtures::writeBytes(path, content));
    const LogParseResult r = parseLogFile(path);
    QVERIFY(!r.ok);
    if (fileName == QLatin1String("flight.txt")) {
        error = QStringLiteral("Unsupported file type (.txt) for file '%1'. Expected .bin, .log, or .ulg.").arg(path);
    } else if (fileName == QLatin1String("flight")) {
        error = QStringLiteral("Unsupported file type (no extension) for file '%1'. Expected .bin, .log, or .ulg.").arg(path);
    }
    QCOMPARE(r.errorMessage, error);
    // The suffix is a supported one, so this failure comes from opening the file and not from
    // choosing a reader.
    QVERIFY(parseLogFile(_dir.filePath(QStringLiteral("missing.bin"))).errorMessage == QStringLiteral("Failed to open file"));
}

// `reason` is only a part of the expected message, so the rest of the wording is free to change.
// In contrast to the logs of ulogNestedTypesNamingEachOther(), nothing readable is left beside the
// damaged definitions.
void tst_LogViewerReaders::logWithNothingReadableIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("reason");
    QTest::newRow("only undecodable FMT") << "dataflash" << "badfmtonly" << "badfmt.bin" << "FMT records";
    QTest::newRow("only cyclic types") << "ulog" << "onlycycle" << "cycle.ulg" << "form a cycle";
    QTest::newRow("self-referencing type") << "ulog" << "selfref" << "self.ulg" << "refer to themselves";
    QTest::newRow("2^31-element field") << "ulog" << "onlyhuge" << "huge.ulg" << "too large";
}

void tst_LogViewerReaders::logWithNothingReadableIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, fileName);
    QFETCH(QString, reason);
    const QString path = LogFixtures::make(_dir, kind, name, fileName);
    QVERIFY(!path.isEmpty());
    const LogParseResult r = parseLogFile(path);
    // Prints the fields found, which shows at once what was read from a log that should have been
    // refused.
    QVERIFY2(!r.ok, qPrintable(r.availableFields.join(QLatin1Char(','))));
    QVERIFY2(r.errorMessage.contains(reason), qPrintable(r.errorMessage));
}

void tst_LogViewerReaders::truncatedUlogNeverCrashes()
{
    // Every cut of a complete log either reads or fails with one of the reader's texts.
    const QString path = LogFixtures::make(_dir, QStringLiteral("ulog"), QStringLiteral("full"), QStringLiteral("whole.ulg"));
    QVERIFY(!path.isEmpty());
    const QByteArray whole = LogFixtures::readBytes(path);
    const QString cutPath = _dir.filePath(QStringLiteral("cut.ulg"));
    // Steps of 7 give the lengths 1, 8, 15 and so on. They shift against fields of 2, 4 and 8
    // bytes, so the cuts fall at varying places inside records without the cost of trying each
    // length.
    for (int length = 1; length < whole.size(); length += 7) {
        QVERIFY(LogFixtures::writeBytes(cutPath, whole.left(length)));
        const LogParseResult r = readULogFile(cutPath);
        if (!r.ok) {
            // A failure without a text would look like a cancelled read, see the next test.
            QVERIFY2(!r.errorMessage.isEmpty(), qPrintable(QString::number(length)));
        }
        // 295 is the longest cut this applies to; from 302 on either result is accepted. The bound
        // belongs to this fixture and has to go down if its definitions get shorter than 300
        // bytes.
        if (length < 300) { // still inside the definitions section
            QVERIFY2(!r.ok, qPrintable(QString::number(length)));
        }
    }
}

// Three outcomes can be told apart: ok, failed with a text, and cancelled, which is not ok and has
// no text. Callers can therefore stay silent after a cancel.
void tst_LogViewerReaders::cancelledReadIsNeitherOkNorFailed()
{
    const QString path = LogFixtures::make(_dir, QStringLiteral("dataflash"), QStringLiteral("series"), QStringLiteral("cancel.bin"));
    QVERIFY(!path.isEmpty());
    // Set before the read begins, so the result does not depend on timing.
    const auto cancel = std::make_shared<std::atomic_bool>(true);
    LogParseResult r = parseLogFile(path, {}, cancel);
    QVERIFY(!r.ok);
    QVERIFY(r.errorMessage.isEmpty());
    const QString ulog = LogFixtures::make(_dir, QStringLiteral("ulog"), QStringLiteral("full"), QStringLiteral("cancel.ulg"));
    r = parseLogFile(ulog, {}, cancel);
    QVERIFY(!r.ok);
    QVERIFY(r.errorMessage.isEmpty());
}

// No test here needs a GUI, so a core application is enough and the test runs without a display.
// The macro needs only the class declaration, which is why member definitions may follow it.
QTEST_GUILESS_MAIN(tst_LogViewerReaders)
// A log read from its file hands the bytes it has passed back while it reads on: every series
// is still the one read from the same bytes kept whole in memory.
void tst_LogViewerReaders::fileReadEqualsReadInMemory_data()
{
    // The first column names the writer of make_logs.py, the second a file name whose suffix later
    // selects the reader, the third the least size to write.
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("megabytes");
    QTest::newRow("DataFlash, 5 MB") << QStringLiteral("big-dataflash") << QStringLiteral("large.bin") << 5;
    QTest::newRow("ULog, 2 MB") << QStringLiteral("big-ulog") << QStringLiteral("large.ulg") << 2;
}

void tst_LogViewerReaders::fileReadEqualsReadInMemory()
{
    QFETCH(QString, writer);
    QFETCH(QString, fileName);
    QFETCH(int, megabytes);
    const QString path = _dir.filePath(fileName);
    QProcess process;
    process.start(QStringLiteral("python3"), {LogFixtures::sourceDir() + QStringLiteral("/test/AnalyzeView/fixtures-tools/make_logs.py"),
                                              writer, path, QString::number(megabytes)});
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitCode(), 0);
    const QByteArray bytes = LogFixtures::readBytes(path);
    // Makes sure the file really has the size asked for. A small file might be read without any
    // bytes being handed back, and the comparison would then show nothing.
    QVERIFY(bytes.size() >= megabytes * 1024 * 1024);

    const LogParseResult fromFile = parseLogFile(path);
    // `bytes` stays alive until the end of the test, so the in-memory reader has the whole log in
    // place throughout.
    const LogParseResult inMemory = fileName.endsWith(QLatin1String(".ulg"))
                                        ? readULogBuffer(bytes.constData(), bytes.size())
                                        : DataFlashParser::parseBuffer(bytes.constData(), bytes.size());
    QVERIFY2(fromFile.ok, qPrintable(fromFile.errorMessage));
    QVERIFY2(inMemory.ok, qPrintable(inMemory.errorMessage));
    QCOMPARE(fromFile.sampleCount, inMemory.sampleCount);
    QCOMPARE(fromFile.plottableFields, inMemory.plottableFields);
    // Two empty or tiny results would also be equal; this rules out such a hollow match.
    QVERIFY(fromFile.sampleCount > 10000);
    for (const QString &field : inMemory.plottableFields) {
        const LogSeries &a = fromFile.samples[field];
        const LogSeries &b = inMemory.samples[field];
        // The sizes must match before the loop, which uses the same index in both series.
        QCOMPARE(a.size(), b.size());
        for (qsizetype i = 0; i < b.size(); ++i) {
            // Values must be identical, without the tolerance of QCOMPARE. NaN never equals
            // itself, so a pair of NaN is accepted explicitly; otherwise a log with such samples
            // would fail although both reads agree. The loop stops at the first difference and
            // names field and point.
            if (!(a.x(i) == b.x(i) && (a.y(i) == b.y(i) || (std::isnan(a.y(i)) && std::isnan(b.y(i)))))) {
                QFAIL(qPrintable(QStringLiteral("%1, point %2 differs").arg(field).arg(i)));
            }
        }
    }
}

#include "tst_LogViewerReaders.moc"
