/*
 * Feeds RTCMFrameDecoder byte streams that are whole, split or damaged and checks what it reports
 * for them: frame length, message number, validity, filter mark and receive time. Short inputs
 * come mostly from makeFrame, and decodeAll gathers the frames passed to the parse handler. A
 * decoder keeps an unfinished frame between parse calls, so the tests about splitting must feed
 * one decoder in order. One test instead takes a long stream from a Python script and compares the
 * decoder with the script's manifest and with gpsdecode, so it fails where those programs are not
 * installed.
 */
#include "RTCMFrameDecoder.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace {

struct FrameRecord
{
    // Size of the whole frame, header and CRC included, so a 19-byte payload gives 25.
    int length = 0;
    int messageNumber = 0;
    bool operator==(const FrameRecord &) const = default;
};

// Builds one complete frame of payloadLength + 6 bytes. The payload must have at least 2 bytes,
// because the 12-bit message number is written over its start, and at most 1023, the largest value
// the 10 length bits hold. For 1005 (0x3ED) with the default fill, the first two payload bytes
// become 0x3E and 0xDA: the low nibble of the second still comes from fill.
QByteArray makeFrame(int messageNumber, int payloadLength, char fill = '\x5A')
{
    QByteArray frame;
    frame.append(char(0xD3));
    frame.append(char((payloadLength >> 8) & 3));
    frame.append(char(payloadLength & 0xFF));
    QByteArray payload(payloadLength, fill);
    payload[0] = char((messageNumber >> 4) & 0xFF);
    payload[1] = char(((messageNumber & 0xF) << 4) | (fill & 0xF));
    frame.append(payload);
    // The CRC covers header and payload, so it has to be computed before its own three bytes are
    // appended, high byte first.
    const quint32 crc = rtcmCrc24q(frame);
    frame.append(char((crc >> 16) & 0xFF));
    frame.append(char((crc >> 8) & 0xFF));
    frame.append(char(crc & 0xFF));
    return frame;
}

QList<RTCMDecodedFrame> decodeAll(RTCMFrameDecoder &decoder, const QByteArray &bytes, qint64 time = 0)
{
    QList<RTCMDecodedFrame> frames;
    // Returning true keeps the decoder going, so rejected frames and those marked as filtered are
    // collected too.
    decoder.parse(bytes, time, [&frames](const RTCMDecodedFrame &frame) {
        frames.append(frame);
        return true;
    });
    return frames;
}

QList<FrameRecord> validRecords(const QList<RTCMDecodedFrame> &frames)
{
    QList<FrameRecord> records;
    for (const RTCMDecodedFrame &frame : frames) {
        if (frame.valid) {
            records.append({int(frame.data.size()), frame.messageNumber});
        }
    }
    return records;
}

} // namespace

class RTCMFrameDecoderTest : public QObject
{
    Q_OBJECT

private slots:
    void generatedStreamGivesTheSameFramesHoweverItIsChunked();
    void rejectedShapes_data();
    void rejectedShapes();
    void embeddedFrameAfterBadCrcKeepsItsOwnTime();
    void frameSplitOverCallsCarriesFirstByteTime();
    void filterMarksOnlyValidFramesOutsideIt();
    void handlerCanStopParsing();
    void wholeFrameCheck_data();
    void wholeFrameCheck();
};

// The stream and its expected frame list are written by a script whose CRC-24Q comes from
// crcmod, so the decoder's CRC and framing are checked against an independent implementation;
// gpsd's decoder reads the same frames from the valid part of the stream.
void RTCMFrameDecoderTest::generatedStreamGivesTheSameFramesHoweverItIsChunked()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    QVERIFY2(!python.isEmpty(), "python3 with crcmod (Debian python3-crcmod) is needed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString script = qEnvironmentVariable("MOX_TEST_SOURCE_DIR") + QStringLiteral("/test/GPS/RTCM/make_rtcm_stream.py");
    const QString streamPath = dir.filePath(QStringLiteral("stream.rtcm3"));
    const QString manifestPath = dir.filePath(QStringLiteral("manifest.txt"));
    const QString cleanPath = dir.filePath(QStringLiteral("clean.rtcm3"));
    QProcess process;
    process.start(python, {script, streamPath, manifestPath, cleanPath});
    QVERIFY(process.waitForFinished(60000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());

    QFile streamFile(streamPath);
    QVERIFY(streamFile.open(QIODevice::ReadOnly));
    const QByteArray stream = streamFile.readAll();
    QFile manifestFile(manifestPath);
    QVERIFY(manifestFile.open(QIODevice::ReadOnly | QIODevice::Text));
    QList<FrameRecord> expected;
    QSet<int> expectedLengths;
    while (!manifestFile.atEnd()) {
        const QList<QByteArray> fields = manifestFile.readLine().trimmed().split(' ');
        // The first field is not used; the second is the frame length and the third the message
        // number.
        QCOMPARE(fields.size(), 3);
        expected.append({fields[1].toInt(), fields[2].toInt()});
        expectedLengths.insert(fields[1].toInt());
    }
    // Guards the test input itself: if the script stopped producing one of these sizes, the
    // comparisons below could still pass while covering less. 1029 is the maximum, 1023 payload
    // bytes plus 6.
    for (const int length : {180, 181, 360, 720, 901, 1029}) {
        QVERIFY(expectedLengths.contains(length));
    }

    {
        RTCMFrameDecoder decoder;
        const QList<RTCMDecodedFrame> frames = decodeAll(decoder, stream);
        QCOMPARE(validRecords(frames), expected);
        QVERIFY(frames.size() > expected.size()); // the broken frames were reported, rejected
    }
    {
        RTCMFrameDecoder decoder;
        QList<RTCMDecodedFrame> frames;
        // With one byte per call every header, payload and CRC is cut at each possible place, so
        // this passes only if the decoder carries all its state from call to call.
        for (const char byte : stream) {
            frames.append(decodeAll(decoder, QByteArray(1, byte)));
        }
        QCOMPARE(validRecords(frames), expected);
    }
    {
        RTCMFrameDecoder decoder;
        QList<RTCMDecodedFrame> frames;
        // Chunk sizes run 1, 11, 81, 571, 13 and so on, staying between 1 and 997, which mixes
        // cuts inside a frame with chunks that can hold several. The position must advance by the
        // old step before the new one is computed; mid shortens the last chunk to what is left.
        for (qsizetype at = 0, step = 1; at < stream.size(); at += step, step = (step * 7 + 3) % 997 + 1) {
            frames.append(decodeAll(decoder, stream.mid(at, step)));
        }
        QCOMPARE(validRecords(frames), expected);
    }

    // gpsdecode (gpsd) frames the valid frames alone to the same list of types and lengths.
    const QString gpsdecode = QStandardPaths::findExecutable(QStringLiteral("gpsdecode"));
    QVERIFY2(!gpsdecode.isEmpty(), "gpsdecode (Debian gpsd-clients) is needed");
    QProcess decoder;
    decoder.setStandardInputFile(cleanPath);
    decoder.start(gpsdecode, {QStringLiteral("-j")});
    QVERIFY(decoder.waitForFinished(60000));
    QList<FrameRecord> peer;
    // The empty piece after the last newline parses to an empty object, has no class and is
    // skipped.
    for (const QByteArray &line : decoder.readAllStandardOutput().split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.value(QStringLiteral("class")).toString() == QStringLiteral("RTCM3")) {
            // gpsdecode gives the payload length; the frame adds 3 header and 3 CRC bytes.
            peer.append({object.value(QStringLiteral("length")).toInt() + 6, object.value(QStringLiteral("type")).toInt()});
        }
    }
    QCOMPARE(peer, expected);
}

void RTCMFrameDecoderTest::rejectedShapes_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QList<int>>("lengths");   // every frame reported, in order
    QTest::addColumn<QList<bool>>("validity");

    const QByteArray good = makeFrame(1005, 19);
    const QByteArray largest = makeFrame(1230, 1023);
    QTest::newRow("noise only") << QByteArray("\x01\x02hello world\xff", 14) << QList<int>{} << QList<bool>{};
    QTest::newRow("largest frame") << largest << QList<int>{1029} << QList<bool>{true};
    // A payload of 0 or 1 bytes cannot hold the 12-bit message number, so the three header bytes
    // are reported alone as a rejected frame, and the good frame right behind them (19 + 6 = 25
    // bytes) must still be found.
    QTest::newRow("length 0") << (QByteArray("\xd3\x00\x00", 3) + good) << QList<int>{3, 25} << QList<bool>{false, true};
    QTest::newRow("length 1") << (QByteArray("\xd3\x00\x01", 3) + good) << QList<int>{3, 25} << QList<bool>{false, true};
    // 0x04 sets a bit above the two length bits, which is enough to reject after two bytes,
    // without waiting for the low length byte.
    QTest::newRow("reserved bits") << (QByteArray("\xd3\x04", 2) + good) << QList<int>{2, 25} << QList<bool>{false, true};
    QByteArray badCrc = good;
    // Flips one payload bit and leaves the header intact, so the frame is still taken at its full
    // 25 bytes and fails only on the CRC.
    badCrc[10] = char(badCrc[10] ^ 0x20);
    QTest::newRow("bad crc") << (badCrc + good) << QList<int>{25, 25} << QList<bool>{false, true};
    QTest::newRow("junk between") << (QByteArray("abc") + good + QByteArray("\x00\x7f", 2) + good) << QList<int>{25, 25}
                                  << QList<bool>{true, true};
}

void RTCMFrameDecoderTest::rejectedShapes()
{
    QFETCH(QByteArray, input);
    QFETCH(QList<int>, lengths);
    QFETCH(QList<bool>, validity);

    RTCMFrameDecoder decoder;
    const QList<RTCMDecodedFrame> frames = decodeAll(decoder, input);
    QList<int> gotLengths;
    QList<bool> gotValidity;
    for (const RTCMDecodedFrame &frame : frames) {
        gotLengths.append(int(frame.data.size()));
        gotValidity.append(frame.valid);
        // The message number ends in the fifth byte, after 3 header bytes and 2 of payload, so a
        // shorter rejected piece must report 0.
        if (!frame.valid && (frame.data.size() < 5)) {
            QCOMPARE(frame.messageNumber, 0);
        }
    }
    QCOMPARE(gotLengths, lengths);
    QCOMPARE(gotValidity, validity);
}

void RTCMFrameDecoderTest::embeddedFrameAfterBadCrcKeepsItsOwnTime()
{
    // A preamble claiming a 40-byte payload; the good frame starts 3 bytes later and is
    // swallowed by the rejected frame. It must still come out, in the same parse call.
    const QByteArray good = makeFrame(1077, 30);
    RTCMFrameDecoder decoder;
    QList<RTCMDecodedFrame> frames = decodeAll(decoder, QByteArray("\xd3\x00\x28", 3), 100);
    QVERIFY(frames.isEmpty());
    // The false header announces 40 + 6 = 46 bytes. With 3 already held, the decoder takes the 36
    // of the good frame and 7 of the filler before the CRC fails, which is why filler is needed.
    // It then has to search the rejected bytes again, and the good frame gets time 200 because its
    // own first byte came with this call.
    frames = decodeAll(decoder, good + QByteArray(20, '\x11'), 200);
    QCOMPARE(frames.size(), 2);
    QVERIFY(!frames[0].valid);
    QCOMPARE(frames[0].receivedAtMs, 100);
    QVERIFY(frames[1].valid);
    QCOMPARE(frames[1].data, good);
    QCOMPARE(frames[1].messageNumber, 1077);
    QCOMPARE(frames[1].receivedAtMs, 200);
}

void RTCMFrameDecoderTest::frameSplitOverCallsCarriesFirstByteTime()
{
    const QByteArray first = makeFrame(1005, 100);
    const QByteArray second = makeFrame(1074, 50);
    RTCMFrameDecoder decoder;
    QVERIFY(decodeAll(decoder, first.left(40), 1000).isEmpty());
    // This chunk ends the first frame and brings one byte of the second. The first keeps 1000 from
    // its opening 40 bytes, and the second will carry 2000, although its other 55 bytes arrive at
    // 3000.
    QList<RTCMDecodedFrame> frames = decodeAll(decoder, first.mid(40) + second.left(1), 2000);
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames[0].receivedAtMs, 1000);
    frames = decodeAll(decoder, second.mid(1), 3000);
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames[0].messageNumber, 1074);
    QCOMPARE(frames[0].receivedAtMs, 2000);
}

void RTCMFrameDecoderTest::filterMarksOnlyValidFramesOutsideIt()
{
    QByteArray broken = makeFrame(1230, 10);
    broken[8] = char(broken[8] ^ 1);
    const QByteArray input = makeFrame(1005, 10) + makeFrame(1230, 10) + broken + makeFrame(1077, 10);

    RTCMFrameDecoder decoder;
    // The repeated 1005 must make no difference to the result.
    decoder.setMessageFilter({1005, 1077, 1005});
    QList<bool> filtered;
    for (const RTCMDecodedFrame &frame : decodeAll(decoder, input)) {
        filtered.append(frame.filtered);
    }
    // In input order: 1005 is listed, the intact 1230 is not and gets marked, the broken 1230 is
    // invalid and so stays unmarked, and 1077 is listed.
    QCOMPARE(filtered, (QList<bool>{false, true, false, false}));

    // An empty filter lets every message number through, and it replaces the earlier one on the
    // same decoder.
    decoder.setMessageFilter({});
    for (const RTCMDecodedFrame &frame : decodeAll(decoder, input)) {
        QVERIFY(!frame.filtered);
    }
}

void RTCMFrameDecoderTest::handlerCanStopParsing()
{
    const QByteArray input = makeFrame(1005, 10) + makeFrame(1077, 10) + makeFrame(1230, 10);
    RTCMFrameDecoder decoder;
    int seen = 0;
    // The handler returns false on its first call (1 < 1), so parse returns false and the two
    // frames behind it are not delivered.
    QVERIFY(!decoder.parse(input, 0, [&seen](const RTCMDecodedFrame &) { return ++seen < 1; }));
    QCOMPARE(seen, 1);
    // The bytes after the stop were not offered: the next chunk starts clean.
    const QList<RTCMDecodedFrame> frames = decodeAll(decoder, makeFrame(1094, 10));
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames[0].messageNumber, 1094);
}

void RTCMFrameDecoderTest::wholeFrameCheck_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    // Two payload bytes are the least that hold a message number, so this frame has 8 bytes.
    // Frames from makeFrame get their CRC from rtcmCrc24q, so an error shared with the check would
    // go unnoticed in them; the fixed bytes in the last row do not depend on that function.
    const QByteArray good = makeFrame(1005, 2);
    QTest::newRow("smallest") << good << true;
    QTest::newRow("with trailing byte") << (good + '\0') << false;
    QTest::newRow("truncated") << good.chopped(1) << false;
    QByteArray reserved = good;
    reserved[1] = char(0x04);
    QTest::newRow("reserved bits") << reserved << false;
    QTest::newRow("empty") << QByteArray() << false;
    // A published example frame (message 1005, station coordinates) with its CRC.
    QTest::newRow("known crc") << QByteArray::fromHex("d300133ed7d30202980edeef34b4bd62ac0941986f33360b98") << true;
}

void RTCMFrameDecoderTest::wholeFrameCheck()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QCOMPARE(isValidRTCMFrame(bytes), valid);
}

QTEST_GUILESS_MAIN(RTCMFrameDecoderTest)
#include "tst_RTCMFrameDecoder.moc"
