// The camera records of DataFlash and ULog flight logs: the generated survey log, the visitor
// contract the photo-log exporter relies on, field edge cases and damaged logs.

#include "MoxTestPaths.h"
#include "DataFlashCaptureReader.h"
#include "DataFlashTestLog.h"
#include "ULogCaptureReader.h"
#include "ULogReader.h"

#include <QtCore/QFile>
#include <QtTest/QTest>

#include <cmath>
#include <cstring>

namespace CameraTriggerTest {

// The path is joined from adjacent string literals at compile time, so QT_TESTCASE_SOURCEDIR has
// to expand to a literal, not to a variable.
QString fixture(const QString &name)
{
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/AnalyzeView/fixtures/geotag/") + name;
}

// A file that can't be opened gives an empty array, the same as an empty file. For nocam.bin that
// would surface as the invalid-format message instead of the expected missing-CAM one, so the row
// fails.
QByteArray readFixture(const QString &name)
{
    QFile file(fixture(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using DataFlashTestLog::appendLE;
using DataFlashTestLog::camLog;

// Builds a ULog byte stream in memory. The constructor writes the 16-byte file header (7 magic
// bytes, a version byte, an 8-byte start time) and the flag-bits message, which ULog wants before
// any other message; callers then append theirs in file order.
class ULogWriter
{
public:
    ULogWriter()
    {
        log.append(reinterpret_cast<const char *>(ULogReader::fileMagic), 7);
        log.append(char(1));
        appendLE(log, quint64(1000));
        message('B', QByteArray(40, '\0'));
    }
    void message(char type, const QByteArray &payload)
    {
        // The size field counts the payload only, not the three bytes of size and type in front of
        // it. Being 16 bits wide, it limits a payload to 65535 bytes.
        appendLE(log, quint16(payload.size()));
        log.append(type);
        log.append(payload);
    }
    QByteArray log;
};

// Writes the three messages a reader needs, in the order it needs them: the format, a subscription
// that ties id 7 to the name camera_capture, then one data message for each sample. The name
// before the colon in `format` must be camera_capture too, or the subscription refers to nothing.
QByteArray ulogCaptures(const QByteArray &format, const QList<QByteArray> &samples)
{
    ULogWriter w;
    w.message('F', format);
    // The leading zero byte is the multi-instance number, which comes before the message id in a
    // subscription.
    QByteArray subscribe(1, '\0');
    appendLE(subscribe, quint16(7));
    w.message('A', subscribe + "camera_capture");
    for (const QByteArray &sample : samples) {
        QByteArray p;
        // The id repeats the 7 of the subscription; it is the one link between a sample and its
        // format.
        appendLE(p, quint16(7));
        w.message('D', p + sample);
    }
    return w.log;
}

} // namespace CameraTriggerTest

using namespace CameraTriggerTest;

// QtTest runs the private slots in the order they are declared. A slot ending in _data is not a
// test itself: it fills the table that the slot of the same name is run with, once for each row.
class TestCameraTriggerReaders : public QObject
{
    Q_OBJECT

private slots:
    void surveyLogGivesOneTriggerPerRecord();
    void visitorSeesEveryRecordInOrderAndCanStop();
    void cancelStopsTheWalkWithoutMessage();
    void progressAtStartAndEveryThousandthMessage();
    void unusableLogs_data();
    void unusableLogs();
    void fieldEdgeCases();
    void truncatedLogsNeverCrash();
    void ulogCaptureSamples();
    void ulogWithoutCaptures();
};

void TestCameraTriggerReaders::surveyLogGivesOneTriggerPerRecord()
{
    const QByteArray log = readFixture(QStringLiteral("survey.bin"));
    QVERIFY(!log.isEmpty());
    QList<GeoTagData> tags;
    QString error;
    QVERIFY2(DataFlashParser::getTagsFromLog(log.constData(), log.size(), tags, error), qPrintable(error));
    QCOMPARE(tags.size(), 10);
    for (int i = 0; i < tags.size(); ++i) {
        // The log's microseconds come out as whole seconds: the records are 2 s apart from 100 s
        // on, so the tenth, i = 9, is at 118.
        QCOMPARE(tags.at(i).timestamp, qint64(100 + 2 * i));
        QCOMPARE(tags.at(i).imageSequence, quint32(i + 1));
        QCOMPARE(tags.at(i).captureResult, qint8(1));
        QVERIFY(tags.at(i).isUsable());
    }
    QCOMPARE(tags.first().coordinate.latitude(), -33.5);
    QCOMPARE(tags.first().coordinate.longitude(), 151.25);
    // The expected altitude is -12.345 m, below sea level, so adding 12.345 leaves about zero.
    QVERIFY(qAbs(tags.first().coordinate.altitude() + 12.345) < 1e-5);
    // Roll 1.5, pitch -2.5, yaw 90 degrees.
    QCOMPARE(tags.first().attitude, DataFlashParser::attitudeFromEuler(1.5f, -2.5f, 90.0f));
    // A turn by 90 degrees about z holds the cosine and sine of half the angle, 45 degrees, so
    // scalar and z are both about 0.7071. This checks the conversion by itself, as the comparison
    // above uses it on the expected side.
    const QQuaternion yawOnly = DataFlashParser::attitudeFromEuler(0, 0, 90);
    QVERIFY(qAbs(yawOnly.scalar() - std::cos(float(M_PI) / 4)) < 1e-6f && qAbs(yawOnly.z() - std::sin(float(M_PI) / 4)) < 1e-6f);
}

// Pins down the return value of visitCaptures: true when the walk reached the end, false when it
// was stopped. The error text tells a stop from a damaged log, since it stays empty when the
// visitor ends the walk.
void TestCameraTriggerReaders::visitorSeesEveryRecordInOrderAndCanStop()
{
    const QByteArray log = readFixture(QStringLiteral("survey.bin"));
    QList<DataFlashParser::CameraCapture> seen;
    // Starts with leftover text to prove that a successful walk clears the caller's string.
    QString error = QStringLiteral("stale");
    QVERIFY(DataFlashParser::visitCaptures(log.constData(), log.size(), [&seen](const DataFlashParser::CameraCapture &c) {
        seen.append(c);
        return true;
    }, error));
    QVERIFY(error.isEmpty());
    QCOMPARE(seen.size(), 10);
    for (int i = 0; i < seen.size(); ++i) {
        QCOMPARE(seen.at(i).imageSequence.value_or(0), quint32(i + 1));
    }
    const DataFlashParser::CameraCapture &first = seen.first();
    QCOMPARE(first.timeBootUs.value_or(0), quint64(100000000));
    // The fallback must differ from the expected value, or an absent field would pass. Here 0 is
    // the real instance, so the fallback is 99, while the other fields use 0.
    QCOMPARE(first.cameraInstance.value_or(99), quint8(0));
    QCOMPARE(first.gpsWeek.value_or(0), quint16(2300));
    QCOMPARE(first.gpsTimeMs.value_or(0), quint32(123456000));
    QCOMPARE(first.relativeAltitude.value_or(0), 50.0);
    QCOMPARE(first.rollDeg.value_or(0), 1.5);
    QCOMPARE(first.pitchDeg.value_or(0), -2.5);
    QCOMPARE(first.yawDeg.value_or(0), 90.0);
    QVERIFY(!first.gpsAltitude.has_value());

    int visits = 0;
    // The visitor returns true for records 1 and 2 and false for the third, which still counts as
    // visited. Hence exactly 3 visits and a false result without an error.
    QVERIFY(!DataFlashParser::visitCaptures(log.constData(), log.size(), [&visits](const DataFlashParser::CameraCapture &) {
        return ++visits < 3;
    }, error));
    QCOMPARE(visits, 3);
    QVERIFY(error.isEmpty());

    // A visitor that holds no function ends the call with false and no message, like a stop.
    QVERIFY(!DataFlashParser::visitCaptures(log.constData(), log.size(), DataFlashParser::CaptureVisitor(), error));
    QVERIFY(error.isEmpty());
}

void TestCameraTriggerReaders::cancelStopsTheWalkWithoutMessage()
{
    const QByteArray log = readFixture(QStringLiteral("survey.bin"));
    QString error;
    int visits = 0;
    const auto count = [&visits](const DataFlashParser::CameraCapture &) {
        ++visits;
        return true;
    };
    // Cancellation is asked for before the first record is handed out: a predicate that is true
    // from the start leaves the count at 0.
    QVERIFY(!DataFlashParser::visitCaptures(log.constData(), log.size(), count, error, [] { return true; }));
    QCOMPARE(visits, 0);
    QVERIFY(error.isEmpty());

    // The counter is still 0 here. The predicate turns true after the fourth visit and no fifth
    // one follows, so it is asked again between one record and the next.
    QVERIFY(!DataFlashParser::visitCaptures(log.constData(), log.size(), count, error, [&visits] { return visits >= 4; }));
    QCOMPARE(visits, 4);
    QVERIFY(error.isEmpty());
}

void TestCameraTriggerReaders::progressAtStartAndEveryThousandthMessage()
{
    // Enough records for the walk to report progress on its way (every 1000 messages).
    QList<QByteArray> payloads;
    for (int i = 0; i < 2500; ++i) {
        QByteArray p;
        // Each payload is 8 + 4 + 4 = 16 bytes, which has to agree with the length given to camLog
        // below. The times are i seconds in microseconds, the positions degrees times 1e7.
        appendLE(p, quint64(i) * 1000000);
        appendLE(p, qint32(-335000000));
        appendLE(p, qint32(1512500000));
        payloads.append(p);
    }
    const QByteArray log = camLog("QLL", "TimeUS,Lat,Lng", 16, payloads);
    QList<float> reports;
    QString error;
    int visits = 0;
    // The empty braces stand for the cancel predicate, so this also shows that a walk runs through
    // without one.
    QVERIFY(DataFlashParser::visitCaptures(log.constData(), log.size(), [&visits](const DataFlashParser::CameraCapture &) {
        ++visits;
        return true;
    }, error, {}, [&reports](float fraction) { reports.append(fraction); }));
    QCOMPARE(visits, 2500);
    // 0 when the walk starts, then after every 1000th message (the two FMT records count): the
    // bytes up to the end of that message over the log's size.
    const qint64 formats = 2 * 89;
    // A message is three header bytes, two of sync and one of type, followed by the 16-byte
    // payload.
    const qint64 record = 3 + 16;
    // Messages 1 and 2 are the formats, so message 1000 is record 998: 178 + 998 * 19 = 19140 of
    // 47678 bytes, about 0.40. The log has 2502 messages, so a third report at 3000 is not
    // reached, and the end of the walk adds none.
    const auto after = [&](qint64 message) { return float(formats + (message - 2) * record) / float(log.size()); };
    QCOMPARE(reports, (QList<float>{0.0f, after(1000), after(2000)}));
}

// Gives each log two expected messages, because the two entry points judge differently:
// visitCaptures is content with a readable log that holds no captures, while getTagsFromLog fails
// unless it ends up with at least one tag.
void TestCameraTriggerReaders::unusableLogs_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<bool>("visitResult");
    QTest::addColumn<QString>("visitError");
    QTest::addColumn<QString>("tagsError");

    const QString invalid = QStringLiteral("Invalid DataFlash log format");
    QTest::newRow("empty") << QByteArray() << false << invalid << invalid;
    // The sync bytes alone, one short of the three-byte message header.
    QTest::newRow("two bytes") << QByteArray("\xA3\x95", 2) << false << invalid << invalid;
    QTest::newRow("not DataFlash") << QByteArray("ULog\x01\x12\x35 and more") << false << invalid << invalid;
    // Type 0x80 is FMT, the message that defines formats. The header passes as DataFlash but its
    // body is absent, so the error moves on from the format check to the search for definitions.
    QTest::newRow("header only") << QByteArray("\xA3\x95\x80", 3) << false << QStringLiteral("No message formats found in log")
                                 << QStringLiteral("No message formats found in log");
    const QString noCam = QStringLiteral("No CAM (camera) messages found in log");
    QTest::newRow("no camera format") << readFixture(QStringLiteral("nocam.bin")) << false << noCam << noCam;
    QTest::newRow("camera format, no records") << camLog("QLL", "TimeUS,Lat,Lng", 16, {}) << true << QString()
                                               << QStringLiteral("No valid camera capture events found in log");
    QByteArray outside;
    appendLE(outside, quint64(5));
    appendLE(outside, qint32(950000000)); // 95 degrees: no valid position
    appendLE(outside, qint32(0));
    // The record decodes, so the walk succeeds; only the step that makes tags drops it for its
    // position.
    QTest::newRow("no valid position") << camLog("QLL", "TimeUS,Lat,Lng", 16, {outside}) << true << QString()
                                       << QStringLiteral("No valid camera capture events found in log");
    // The length is the same 16 bytes as in the rows above, so what sets this row apart is the
    // field letter X. A record that can't be decoded ends the walk with a message, unlike a
    // visitor's stop.
    QTest::newRow("undecodable record") << camLog("QLX", "TimeUS,Lat,Lng", 16, {QByteArray(16, '\0')}) << false
                                        << QStringLiteral("Invalid CAM record") << QStringLiteral("Invalid CAM record");
}

void TestCameraTriggerReaders::unusableLogs()
{
    QFETCH(QByteArray, log);
    QFETCH(bool, visitResult);
    QFETCH(QString, visitError);
    QFETCH(QString, tagsError);
    QString error;
    int visits = 0;
    QCOMPARE(DataFlashParser::visitCaptures(log.constData(), log.size(), [&visits](const DataFlashParser::CameraCapture &) {
        ++visits;
        return true;
    }, error), visitResult);
    QCOMPARE(error, visitError);
    // The list starts with one entry, so finding it empty afterwards proves that a failed read
    // clears what the caller passed in.
    QList<GeoTagData> tags{GeoTagData()};
    QVERIFY(!DataFlashParser::getTagsFromLog(log.constData(), log.size(), tags, error));
    QCOMPARE(error, tagsError);
    QVERIFY(tags.isEmpty());
}

void TestCameraTriggerReaders::fieldEdgeCases()
{
    // Lat/Lng zero is a position; no TimeUS; both R and Roll; GPSAlt instead of Alt; an
    // instance of 300 and a fractional GPS week do not fit their fields.
    QByteArray p;
    appendLE(p, qint32(0));
    appendLE(p, qint32(0));
    appendLE(p, 12.5f);           // GPSAlt
    appendLE(p, qint16(1000));    // R: 10 degrees
    appendLE(p, qint16(2000));    // Roll: 20 degrees
    appendLE(p, quint16(300));    // I
    appendLE(p, 2300.5);          // GPSWeek
    // The letters give the sizes of the fields in the order they were appended: L, L and f take 4
    // bytes each, c, c and H take 2 each and d takes 8, 26 in all. Moving an append means moving
    // its letter and name as well.
    const QByteArray log = camLog("LLfccHd", "Lat,Lng,GPSAlt,R,Roll,I,GPSWeek", 4 + 4 + 4 + 2 + 2 + 2 + 8, {p});
    QList<DataFlashParser::CameraCapture> seen;
    QString error;
    QVERIFY2(DataFlashParser::visitCaptures(log.constData(), log.size(), [&seen](const DataFlashParser::CameraCapture &c) {
        seen.append(c);
        return true;
    }, error), qPrintable(error));
    QCOMPARE(seen.size(), 1);
    const DataFlashParser::CameraCapture &c = seen.first();
    QVERIFY(c.coordinate.isValid());
    QCOMPARE(c.coordinate.altitude(), 12.5);
    // R wins over Roll when a log has both. The letter c stores hundredths, so 1000 reads as 10
    // degrees.
    QCOMPARE(c.rollDeg.value_or(0), 10.0);
    QVERIFY(!c.timeBootUs.has_value());
    // 300 is above the 255 that a quint8 holds, and 2300.5 is no whole week. Such values are left
    // unset, not wrapped or rounded, so that a caller doesn't take 44 for a camera number.
    QVERIFY(!c.cameraInstance.has_value());
    QVERIFY(!c.gpsWeek.has_value());

    QList<GeoTagData> tags;
    QVERIFY(DataFlashParser::getTagsFromLog(log.constData(), log.size(), tags, error));
    QCOMPARE(tags.size(), 1);
    // The visitor reports a missing time as unset, but a tag has no such state and gets 0.
    QCOMPARE(tags.first().timestamp, qint64(0));

    // Without any altitude the position is two-dimensional.
    QByteArray flat;
    appendLE(flat, qint32(10000000));
    appendLE(flat, qint32(20000000));
    const QByteArray flatLog = camLog("LL", "Lat,Lng", 8, {flat});
    QVERIFY(DataFlashParser::getTagsFromLog(flatLog.constData(), flatLog.size(), tags, error));
    // `tags` still held the three-dimensional tag from above, so this also shows that the new
    // result took its place.
    QCOMPARE(tags.first().coordinate.type(), QGeoCoordinate::Coordinate2D);
}

void TestCameraTriggerReaders::truncatedLogsNeverCrash()
{
    const QByteArray log = readFixture(QStringLiteral("survey.bin"));
    // Starts at the empty log and stops one byte short of the whole one, which the first test
    // covers. Each prefix is parsed from its start, so the time grows with the square of the
    // fixture's size.
    for (qsizetype length = 0; length < log.size(); ++length) {
        // A private copy of exactly this length, so that a read past it is caught by the
        // sanitizers of the fuzzing build and by the bounds below.
        const QByteArray prefix(log.constData(), length);
        QList<GeoTagData> tags;
        QString error;
        const bool ok = DataFlashParser::getTagsFromLog(prefix.constData(), prefix.size(), tags, error);
        // A cut inside a later record may still succeed with the records before it. What must hold
        // is that success comes with 1 to 10 tags, and failure with a message and no tags.
        QVERIFY(ok ? !tags.isEmpty() && tags.size() <= 10 : !error.isEmpty() && tags.isEmpty());
    }
}

void TestCameraTriggerReaders::ulogCaptureSamples()
{
    const QByteArray format = "camera_capture:uint64_t timestamp;uint64_t timestamp_utc;uint32_t seq;double lat;double lon;float alt;"
                              "float ground_distance;float[4] q;int8_t result";
    // Appends the fields in the order of `format`, packed without padding, 61 bytes in all. Any
    // change to one has to be made in the other.
    const auto sample = [](quint64 t, quint32 seq, double lon, qint8 result) {
        QByteArray p;
        appendLE(p, t);
        // The cast comes before the multiplication because the product doesn't fit 32 bits. With t
        // = 5000000 the sum is 1714557605 s in microseconds.
        appendLE(p, quint64(1714557600) * 1000000 + t);
        appendLE(p, seq);
        appendLE(p, -33.5);
        appendLE(p, lon);
        appendLE(p, 40.0f);
        appendLE(p, 38.5f);
        // Scalar first, then x, y and z, the order the QQuaternion constructor takes them in.
        for (float v : {0.5f, 0.5f, -0.5f, 0.5f}) {
            appendLE(p, v);
        }
        appendLE(p, result);
        return p;
    };
    // Both longitudes lie outside -180 to 180 and are wrapped by a full turn: 190 - 360 = -170 and
    // -181 + 360 = 179.
    const QByteArray log = ulogCaptures(format, {sample(5000000, 1, 190.0, 1), sample(7500000, 2, -181.0, 0)});
    QList<GeoTagData> tags;
    QString error;
    QVERIFY2(ULogParser::getTagsFromLog(log.constData(), log.size(), tags, error), qPrintable(error));
    QCOMPARE(tags.size(), 2);
    QCOMPARE(tags.at(0).timestamp, qint64(5));
    QCOMPARE(tags.at(0).timestampUtc, qint64(1714557605));
    QCOMPARE(tags.at(0).imageSequence, quint32(1));
    QCOMPARE(tags.at(0).coordinate.longitude(), -170.0);
    QCOMPARE(tags.at(0).coordinate.altitude(), 40.0);
    QCOMPARE(tags.at(0).groundDistance, 38.5f);
    QCOMPARE(tags.at(0).attitude, QQuaternion(0.5f, 0.5f, -0.5f, 0.5f));
    QCOMPARE(tags.at(0).captureResult, qint8(1));
    // A failed capture stays in the list with its result, so it is up to the user of the tags to
    // pass over it.
    QCOMPARE(tags.at(1).captureResult, qint8(0));
    QCOMPARE(tags.at(1).coordinate.longitude(), 179.0);

    // Without "result" every capture counts as successful; a sample lacking a required field
    // is dropped.
    const QByteArray plain = "camera_capture:uint64_t timestamp;uint32_t seq;double lat;double lon;float alt";
    QByteArray p;
    appendLE(p, quint64(3000000));
    appendLE(p, quint32(9));
    appendLE(p, 10.0);
    appendLE(p, 20.0);
    appendLE(p, 30.0f);
    const QByteArray plainLog = ulogCaptures(plain, {p});
    QVERIFY(ULogParser::getTagsFromLog(plainLog.constData(), plainLog.size(), tags, error));
    QCOMPARE(tags.size(), 1);
    QCOMPARE(tags.first().captureResult, qint8(1));
    // Without q the attitude is the default quaternion, which means no rotation.
    QCOMPARE(tags.first().attitude, QQuaternion());
}

void TestCameraTriggerReaders::ulogWithoutCaptures()
{
    QList<GeoTagData> tags;
    QString error;
    // The log has a camera_capture format, a subscription and a sample, yet no capture can be
    // taken from it without a latitude. The message is the one for a log without captures.
    const QByteArray noLat = ulogCaptures("camera_capture:uint64_t timestamp;uint32_t seq;double lon;float alt", {QByteArray(20, '\0')});
    QVERIFY(!ULogParser::getTagsFromLog(noLat.constData(), noLat.size(), tags, error));
    QCOMPARE(error, QStringLiteral("Could not detect camera_capture packets in ULog"));

    // Ten bytes end inside the 16-byte file header, two bytes into the start time, so the reader
    // gets no complete header.
    const QByteArray truncated = ULogWriter().log.left(10);
    QVERIFY(!ULogParser::getTagsFromLog(truncated.constData(), truncated.size(), tags, error));
    QVERIFY(!error.isEmpty());
    QVERIFY(tags.isEmpty());
}

// Runs the tests under a QCoreApplication, without a display. The .moc file has to be included
// below because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestCameraTriggerReaders)
#include "tst_CameraTriggerReaders.moc"
