// Stream demultiplexer: a mixed receiver stream framed the same whether it arrives in one chunk or
// byte by byte, the framers' boundary cases, and no allocation while bytes pass through.

#include "GPSStreamDemux.h"
#include "RTCMFrameDecoder.h"
#include "ThreadAllocations.h"

#include <QtTest/QTest>

#include <memory>

namespace {

// Owning copy of a delivered frame. The defaulted comparison covers all four fields, so two lists
// are equal only if kind, id, bytes, payload and the order of frames agree.
struct DemuxRecord
{
    GPSFrameKind kind;
    quint32 id;
    QByteArray bytes;
    QByteArray payload;
    bool operator==(const DemuxRecord &) const = default;
};

class DemuxRecordingHandler : public GPSStreamDemux::Handler
{
public:
    void onFrame(const GPSFrame &frame) override
    {
        // The frame holds views; they are copied here because the records are compared after more
        // bytes have gone through the demultiplexer.
        frames.append({frame.kind, frame.id, frame.bytes.toByteArray(), frame.payload.toByteArray()});
    }
    QList<DemuxRecord> frames;
};

// Adds up numbers and stores no frame, so that it makes no allocation of its own in
// noAllocationWhileFraming().
class DemuxCountingHandler : public GPSStreamDemux::Handler
{
public:
    void onFrame(const GPSFrame &frame) override
    {
        ++count;
        bytes += frame.bytes.size();
    }
    qint64 count = 0;
    qint64 bytes = 0;
};

// Layout: two sync bytes, class, id, payload length with the low byte first, payload, two checksum
// bytes, so 8 bytes more than the payload. The length field has 16 bits; a payload above 65535
// bytes would be announced wrongly.
QByteArray demuxUbxFrame(quint8 cls, quint8 id, const QByteArray &payload)
{
    QByteArray frame("\xB5\x62", 2);
    frame.append(char(cls));
    frame.append(char(id));
    frame.append(char(payload.size() & 0xFF));
    frame.append(char((payload.size() >> 8) & 0xFF));
    frame.append(payload);
    quint8 a = 0;
    quint8 b = 0;
    // Starts at 2 because the sync bytes are not summed. For the empty ACK 05 01 00 00, a runs 05
    // 06 06 06 and b runs 05 0B 11 17, so the frame ends in 06 17.
    for (qsizetype i = 2; i < frame.size(); ++i) {
        a = quint8(a + quint8(frame[i]));
        b = quint8(b + a);
    }
    frame.append(char(a));
    frame.append(char(b));
    return frame;
}

// Returns the sentence without CR LF, so callers can place it directly before other data or add
// the line end themselves. lowerCase changes the two checksum digits and nothing else.
QByteArray demuxNmeaSentence(const QByteArray &body, bool lowerCase = false)
{
    quint8 sum = 0;
    for (const char c : body) {
        sum ^= quint8(c);
    }
    QByteArray digits = QByteArray::number(sum, 16).rightJustified(2, '0');
    digits = lowerCase ? digits.toLower() : digits.toUpper();
    return "$" + body + "*" + digits;
}

// payloadLength has to be from 2 to 1023: the message number is written into the first two payload
// bytes, and the length field has 10 bits.
QByteArray demuxRtcmFrame(int messageNumber, int payloadLength)
{
    QByteArray frame;
    frame.append(char(0xD3));
    frame.append(char((payloadLength >> 8) & 3));
    frame.append(char(payloadLength & 0xFF));
    QByteArray payload(payloadLength, '\x11');
    // The number takes the first 12 bits: 1005 is 0x3ED and gives the bytes 3E D1, where the low 1
    // is filler.
    payload[0] = char((messageNumber >> 4) & 0xFF);
    payload[1] = char(((messageNumber & 0xF) << 4) | 1);
    frame.append(payload);
    const quint32 crc = rtcmCrc24q(frame);
    frame.append(char((crc >> 16) & 0xFF));
    frame.append(char((crc >> 8) & 0xFF));
    frame.append(char(crc & 0xFF));
    return frame;
}

/// An SBF block of the given Length; the body is filled with bytes no text framer starts on.
QByteArray demuxSbfBlock(quint16 blockNumber, quint16 length, char fill = 'z')
{
    QByteArray block("$@", 2);
    block.append("\x00\x00", 2); // the CRC, not checked by the framer
    // The low 13 bits carry the block number, the bits above a revision, here 1: 4007 becomes
    // 0x2FA7, and the framer has to report 4007 again.
    const quint16 id = quint16(blockNumber | (1 << 13));
    block.append(char(id & 0xFF));
    block.append(char(id >> 8));
    block.append(char(length & 0xFF));
    block.append(char(length >> 8));
    // The length counts the 8 header bytes too. Values below 8 give just the header, since a
    // negative fill count is raised to 0.
    block.append(QByteArray(std::max(0, length - 8), fill));
    return block;
}

// framers says which framers exist, enabled which of their kinds are delivered; a framer can be
// present and switched off. sharesDollar lets SBF and text both start on $.
GPSStreamDemux::Config demuxConfig(quint8 framers, quint32 enabled, bool sharesDollar = false)
{
    return {framers, enabled, sharesDollar};
}

const quint8 kDemuxRtcmUbx = GPSFrameKind::RTCM3 | GPSFrameKind::UBX;

QList<DemuxRecord> demuxInOneChunk(const GPSStreamDemux::Config &cfg, const QByteArray &stream)
{
    GPSStreamDemux demux(cfg);
    DemuxRecordingHandler handler;
    demux.push(QByteArrayView(stream), handler);
    return handler.frames;
}

QList<DemuxRecord> demuxByteByByte(const GPSStreamDemux::Config &cfg, const QByteArray &stream)
{
    GPSStreamDemux demux(cfg);
    DemuxRecordingHandler handler;
    for (const char c : stream) {
        demux.push(quint8(c), handler);
    }
    return handler.frames;
}

// Builds the expected record. UBX loses 6 header and 2 checksum bytes, RTCM 3 header and 3 CRC
// bytes; for the other kinds the payload is the whole frame.
DemuxRecord demuxRecord(GPSFrameKind kind, const QByteArray &bytes, quint32 id = 0)
{
    QByteArray payload = bytes;
    if (kind == GPSFrameKind::UBX) {
        payload = bytes.mid(6, bytes.size() - 8);
    } else if (kind == GPSFrameKind::RTCM3) {
        payload = bytes.mid(3, bytes.size() - 6);
    }
    return {kind, id, bytes, payload};
}

struct DemuxMixedCorpus
{
    QByteArray text = "hello receiver";
    QByteArray pvt = demuxUbxFrame(0x01, 0x07, QByteArray(92, '\x42'));
    QByteArray gga = demuxNmeaSentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
    QByteArray station = demuxRtcmFrame(1005, 19);
    QByteArray block = demuxSbfBlock(4007, 200);
    QByteArray ack = demuxUbxFrame(0x05, 0x01, QByteArray());
    QByteArray reply = "#ACK,ok";

    QByteArray stream() const
    {
        // The text needs its line end before the UBX frame, whose first byte would otherwise
        // discard it. Station, block and ack follow each other directly, so each framer must
        // release the stream at its exact last byte.
        return text + "\r\n" + pvt + gga + "\r\n" + station + block + ack + reply + "\r\n";
    }
};

} // namespace

Q_DECLARE_METATYPE(GPSStreamDemux::Config)
Q_DECLARE_METATYPE(DemuxRecord)

class GPSStreamDemuxTest : public QObject
{
    Q_OBJECT

private slots:
    void mixedStreamFramedAlikeInOneChunkAndByteByByte_data();
    void mixedStreamFramedAlikeInOneChunkAndByteByByte();
    void boundaryCases_data();
    void boundaryCases();
    void rtcmSwitchedOnAndOff();
    void familyConfigurations();
    void noAllocationWhileFraming();
};

void GPSStreamDemuxTest::mixedStreamFramedAlikeInOneChunkAndByteByByte_data()
{
    QTest::addColumn<GPSStreamDemux::Config>("cfg");
    QTest::addColumn<QList<DemuxRecord>>("expected");

    const DemuxMixedCorpus c;
    // Here the GGA sentence arrives as a text line, and the 200-byte SBF block as its first 110
    // bytes. UBX ids hold the message id above the class: class 01, id 07 gives 0x0701.
    QTest::newRow("detector") << GPSStreamDemux::detectorConfig()
                              << QList<DemuxRecord>{demuxRecord(GPSFrameKind::AsciiLine, c.text),
                                                    demuxRecord(GPSFrameKind::UBX, c.pvt, 0x0701),
                                                    demuxRecord(GPSFrameKind::AsciiLine, c.gga),
                                                    demuxRecord(GPSFrameKind::RTCM3, c.station, 1005),
                                                    demuxRecord(GPSFrameKind::SBF, c.block.left(110), 4007),
                                                    demuxRecord(GPSFrameKind::UBX, c.ack, 0x0105),
                                                    demuxRecord(GPSFrameKind::AsciiLine, c.reply)};
    // No framer takes the text, GGA and SBF parts here, so they have to vanish without disturbing
    // the frames around them.
    QTest::newRow("u-blox with corrections") << demuxConfig(kDemuxRtcmUbx, kDemuxRtcmUbx)
                                             << QList<DemuxRecord>{demuxRecord(GPSFrameKind::UBX, c.pvt, 0x0701),
                                                                   demuxRecord(GPSFrameKind::RTCM3, c.station, 1005),
                                                                   demuxRecord(GPSFrameKind::UBX, c.ack, 0x0105)};
    const quint8 rtcmNmea = GPSFrameKind::RTCM3 | GPSFrameKind::NMEA;
    QTest::newRow("NMEA with corrections") << demuxConfig(rtcmNmea, rtcmNmea)
                                           << QList<DemuxRecord>{demuxRecord(GPSFrameKind::NMEA, c.gga),
                                                                 demuxRecord(GPSFrameKind::RTCM3, c.station, 1005)};
}

void GPSStreamDemuxTest::mixedStreamFramedAlikeInOneChunkAndByteByByte()
{
    QFETCH(GPSStreamDemux::Config, cfg);
    QFETCH(QList<DemuxRecord>, expected);
    const QByteArray stream = DemuxMixedCorpus().stream();
    const QList<DemuxRecord> chunked = demuxInOneChunk(cfg, stream);
    QCOMPARE(chunked.size(), expected.size());
    QVERIFY(chunked == expected);
    QVERIFY(demuxByteByByte(cfg, stream) == expected);

    // Cut anywhere into two chunks: partial frames survive the boundary.
    for (qsizetype cut = 1; cut < stream.size(); cut += 7) {
        GPSStreamDemux demux(cfg);
        DemuxRecordingHandler handler;
        demux.push(QByteArrayView(stream).first(cut), handler);
        demux.push(QByteArrayView(stream).sliced(cut), handler);
        QVERIFY2(handler.frames == expected, qPrintable(QStringLiteral("cut at %1").arg(cut)));
    }
}

void GPSStreamDemuxTest::boundaryCases_data()
{
    QTest::addColumn<GPSStreamDemux::Config>("cfg");
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QList<DemuxRecord>>("expected");

    const auto ubxOnly = demuxConfig(quint8(GPSFrameKind::UBX), quint32(GPSFrameKind::UBX));
    const auto textOnly = demuxConfig(quint8(GPSFrameKind::AsciiLine), quint32(GPSFrameKind::AsciiLine));
    const auto nmeaOnly = demuxConfig(quint8(GPSFrameKind::NMEA), quint32(GPSFrameKind::NMEA));
    const quint8 ubxText = GPSFrameKind::UBX | GPSFrameKind::AsciiLine;
    const quint8 nmeaText = GPSFrameKind::NMEA | GPSFrameKind::AsciiLine;
    const auto sbfText = demuxConfig(GPSFrameKind::SBF | GPSFrameKind::AsciiLine,
                                GPSFrameKind::SBF | GPSFrameKind::AsciiLine, true);
    const auto detector = GPSStreamDemux::detectorConfig();

    const QByteArray mon = demuxUbxFrame(0x0A, 0x04, "ROM CORE 1.00");
    const QByteArray gga = demuxNmeaSentence("GPGGA,1,2,3");
    const QByteArray rmc = demuxNmeaSentence("GPRMC,4,5,6");

    // The second B5 has to count as a new start; a framer that only looks for 62 there would miss
    // the frame.
    QTest::newRow("UBX: doubled first sync byte")
        << ubxOnly << (QByteArray("\xB5", 1) + mon) << QList<DemuxRecord>{demuxRecord(GPSFrameKind::UBX, mon, 0x040A)};
    QTest::newRow("UBX: empty payload")
        << ubxOnly << demuxUbxFrame(0x05, 0x00, {})
        << QList<DemuxRecord>{demuxRecord(GPSFrameKind::UBX, demuxUbxFrame(0x05, 0x00, {}), 0x0005)};
    QByteArray badChecksum = mon;
    badChecksum[badChecksum.size() - 1] = char(badChecksum.back() ^ 0x55);
    QTest::newRow("UBX: bad checksum dropped, next frame taken")
        << ubxOnly << (badChecksum + mon) << QList<DemuxRecord>{demuxRecord(GPSFrameKind::UBX, mon, 0x040A)};
    // 5000 lies between two limits: up to 4096 bytes are delivered, up to 8192 are consumed by
    // length and dropped, and more is abandoned at the header.
    QTest::newRow("UBX: 5000-byte payload consumed, not delivered")
        << ubxOnly << (demuxUbxFrame(0x02, 0x15, QByteArray(5000, '\xB5')) + mon)
        << QList<DemuxRecord>{demuxRecord(GPSFrameKind::UBX, mon, 0x040A)};
    QTest::newRow("UBX: 4096-byte payload delivered")
        << ubxOnly << demuxUbxFrame(0x02, 0x15, QByteArray(4096, '\x01'))
        << QList<DemuxRecord>{demuxRecord(GPSFrameKind::UBX, demuxUbxFrame(0x02, 0x15, QByteArray(4096, '\x01')), 0x1502)};
    // 9000 announced (0x2328): the header is dropped and what follows is read as new input.
    QTest::newRow("UBX: length over 8192 abandoned at once")
        << demuxConfig(ubxText, ubxText) << (QByteArray("\xB5\x62\x01\x07\x28\x23", 6) + "inside\n" + mon)
        << QList<DemuxRecord>{demuxRecord(GPSFrameKind::AsciiLine, "inside"), demuxRecord(GPSFrameKind::UBX, mon, 0x040A)};
    // B5 discards abc, and d is used up as the byte that should have been 62, so the line starts
    // at e. The literal is split because \xB5def would be read as one escape.
    QTest::newRow("UBX start byte resets a text line")
        << demuxConfig(ubxText, ubxText) << QByteArray("abc\xB5" "def\n")
        << QList<DemuxRecord>{demuxRecord(GPSFrameKind::AsciiLine, "ef")};

    // The checksum of this body is 4A, so lower case does change it; with two decimal digits the
    // row would prove nothing.
    QTest::newRow("NMEA: lower-case checksum not delivered")
        << nmeaOnly << (demuxNmeaSentence("GPGGA,1,2,3", true) + "\r\n") << QList<DemuxRecord>{};
    QTest::newRow("NMEA: GGA cut off by RMC")
        << nmeaOnly << (gga.left(8) + rmc + "\r\n") << QList<DemuxRecord>{demuxRecord(GPSFrameKind::NMEA, rmc)};
    // 591 fillers plus GP make a body of 593 bytes; $, * and two digits bring it to 597.
    const QByteArray longest = demuxNmeaSentence("GP" + QByteArray(591, 'A'));
    const QByteArray tooLong = demuxNmeaSentence("GP" + QByteArray(592, 'A'));
    // No line end follows, so a sentence has to be delivered on its second checksum digit.
    QTest::newRow("NMEA: 597 bytes delivered") << nmeaOnly << longest
                                               << QList<DemuxRecord>{demuxRecord(GPSFrameKind::NMEA, longest)};
    QTest::newRow("NMEA: 598 bytes dropped") << nmeaOnly << (tooLong + gga)
                                             << QList<DemuxRecord>{demuxRecord(GPSFrameKind::NMEA, gga)};
    // When both framers are present the NMEA framer takes the input alone, so the plain line
    // appears nowhere in the result.
    QTest::newRow("NMEA and text: the text framer gets nothing")
        << demuxConfig(nmeaText, nmeaText) << QByteArray("plain line\n" + gga + "\r\n")
        << QList<DemuxRecord>{demuxRecord(GPSFrameKind::NMEA, gga)};

    QTest::newRow("text: CR LF ends a line") << textOnly << QByteArray("abc\r\n")
                                             << QList<DemuxRecord>{demuxRecord(GPSFrameKind::AsciiLine, "abc")};
    // A CR has to be followed by LF. The c after it belongs to the dropped line, and collecting
    // resumes after the LF.
    QTest::newRow("text: stray CR drops the line") << textOnly << QByteArray("ab\rc\nnext\n")
                                                   << QList<DemuxRecord>{demuxRecord(GPSFrameKind::AsciiLine, "next")};
    QTest::newRow("text: restarted at $") << textOnly << QByteArray("xx" + gga + "\n")
                                          << QList<DemuxRecord>{demuxRecord(GPSFrameKind::AsciiLine, gga)};
    QTest::newRow("text: control byte drops the line") << textOnly << QByteArray("a\x01" "b\nok\n")
                                                       << QList<DemuxRecord>{demuxRecord(GPSFrameKind::AsciiLine, "ok")};
    // A line that is too long is dropped whole, not cut to 4096 bytes.
    QTest::newRow("text: 4097 bytes dropped")
        << textOnly << QByteArray(QByteArray(4097, 'q') + "\n" + QByteArray(4096, 'r') + "\n")
        << QList<DemuxRecord>{demuxRecord(GPSFrameKind::AsciiLine, QByteArray(4096, 'r'))};

    // The byte after $ is G and not @, so SBF gives the sentence up and the text framer must still
    // get it with its $.
    QTest::newRow("SBF sharing $: a GGA still reaches the text framer")
        << sbfText << QByteArray(gga + "\r\n") << QList<DemuxRecord>{demuxRecord(GPSFrameKind::AsciiLine, gga)};
    // The 90 skipped bytes hold a line that must not be seen.
    QByteArray withHiddenLine = demuxSbfBlock(4027, 200);
    // Six bytes replace six, so the block stays 200 bytes long, and position 150 lies beyond the
    // 110 delivered.
    withHiddenLine.replace(150, 6, "\nhide\n");
    QTest::newRow("SBF: 200-byte block gives its head, the rest skipped")
        << sbfText << QByteArray(withHiddenLine + "after\n")
        << QList<DemuxRecord>{demuxRecord(GPSFrameKind::SBF, withHiddenLine.left(110), 4027),
                              demuxRecord(GPSFrameKind::AsciiLine, "after")};
    // The filler 01 is a control byte, so the 92 bytes after the head yield no text except the
    // line placed there.
    QByteArray oddLength = demuxSbfBlock(4006, 202, '\x01');
    oddLength.replace(150, 6, "\nseen\n");
    QTest::newRow("SBF: length not a multiple of 4, rest read as new input")
        << sbfText << oddLength
        << QList<DemuxRecord>{demuxRecord(GPSFrameKind::SBF, oddLength.left(110), 4006),
                              demuxRecord(GPSFrameKind::AsciiLine, "seen")};
    QTest::newRow("SBF: short block delivered whole")
        << detector << demuxSbfBlock(5914, 24)
        << QList<DemuxRecord>{demuxRecord(GPSFrameKind::SBF, demuxSbfBlock(5914, 24), 5914)};
    // All ones read as block number 0x1FFF and length 65535, which is not a multiple of 4. The 8
    // bytes plus 102 fillers make the head; the rest is read as input rather than skipped, so ok
    // is found.
    QTest::newRow("SBF: garbage after the sync")
        << detector << QByteArray("$@\xFF\xFF\xFF\xFF\xFF\xFF", 8) + QByteArray(300, '\xFF') + QByteArray("\nok\n")
        << QList<DemuxRecord>{demuxRecord(GPSFrameKind::SBF, QByteArray("$@\xFF\xFF\xFF\xFF\xFF\xFF", 8) + QByteArray(102, '\xFF'), 0x1FFF),
                              demuxRecord(GPSFrameKind::AsciiLine, "ok")};

    QByteArray badRtcm = demuxRtcmFrame(1077, 40);
    // Byte 10 is past the 3-byte header, so the length stays right and only the CRC fails.
    badRtcm[10] = char(badRtcm[10] ^ 1);
    QTest::newRow("RTCM: bad CRC dropped, next frame taken")
        << detector << (badRtcm + demuxRtcmFrame(1230, 8))
        << QList<DemuxRecord>{demuxRecord(GPSFrameKind::RTCM3, demuxRtcmFrame(1230, 8), 1230)};
}

void GPSStreamDemuxTest::boundaryCases()
{
    QFETCH(GPSStreamDemux::Config, cfg);
    QFETCH(QByteArray, stream);
    QFETCH(QList<DemuxRecord>, expected);
    const QList<DemuxRecord> got = demuxByteByByte(cfg, stream);
    if (got != expected) {
        for (const DemuxRecord &r : got) {
            qWarning() << "got" << int(r.kind) << r.id << r.bytes.left(40).toHex();
        }
    }
    QVERIFY(got == expected);
    QVERIFY(demuxInOneChunk(cfg, stream) == expected);
}

void GPSStreamDemuxTest::rtcmSwitchedOnAndOff()
{
    GPSStreamDemux demux(GPSStreamDemux::familyConfig(GPSType::ublox));
    QVERIFY(demux.hasFramer(GPSFrameKind::RTCM3));
    QVERIFY(!demux.isEnabled(GPSFrameKind::RTCM3));
    DemuxRecordingHandler handler;
    const QByteArray frame = demuxRtcmFrame(1005, 19);
    demux.push(QByteArrayView(frame), handler);
    QVERIFY(handler.frames.isEmpty());

    demux.setRtcmEnabled(true);
    // The frame has 25 bytes. If these 10 were kept, the next push would lose its first 15 bytes
    // to them and fail the CRC.
    demux.push(QByteArrayView(frame).first(10), handler);
    demux.setRtcmEnabled(true); // drops the partial frame
    demux.push(QByteArrayView(frame), handler);
    QCOMPARE(handler.frames.size(), 1);
    QCOMPARE(handler.frames.front().id, 1005u);

    // A partial UBX frame is dropped by resetKind; the next whole one frames.
    const QByteArray mon = demuxUbxFrame(0x0A, 0x04, "x");
    demux.push(QByteArrayView(mon).first(5), handler);
    // Without the reset the B5 of the next frame would be read as the high length byte, giving
    // 0xB501 or 46337, and that frame would be lost.
    demux.resetKind(GPSFrameKind::UBX);
    demux.push(QByteArrayView(mon), handler);
    QCOMPARE(handler.frames.size(), 2);
    QCOMPARE(handler.frames.back().bytes, mon);
}

void GPSStreamDemuxTest::familyConfigurations()
{
    struct Row
    {
        GPSType type;
        quint8 framers;
        quint32 enabled;
        bool shares;
    };
    const quint8 rt = GPSFrameKind::RTCM3 | GPSFrameKind::AsciiLine;
    const quint8 all = GPSFrameKind::RTCM3 | GPSFrameKind::UBX | GPSFrameKind::SBF | GPSFrameKind::AsciiLine;
    // Where enabled lacks RTCM3, as for u-blox, Septentrio and Femtomes, the framer is present and
    // waits for setRtcmEnabled(). The passive row alone combines SBF with text, and it alone
    // shares $.
    const Row rows[] = {
        {GPSType::ublox, kDemuxRtcmUbx, quint32(GPSFrameKind::UBX), false},
        {GPSType::trimble, rt, rt, false},
        {GPSType::septentrio, GPSFrameKind::RTCM3 | GPSFrameKind::SBF, quint32(GPSFrameKind::SBF), false},
        {GPSType::femto, GPSFrameKind::RTCM3 | GPSFrameKind::NMEA, quint32(GPSFrameKind::NMEA), false},
        {GPSType::unicore, rt, rt, false},
        {GPSType::quectel, rt, rt, false},
        {GPSType::passive, all, all, true},
    };
    for (const Row &row : rows) {
        const GPSStreamDemux::Config c = GPSStreamDemux::familyConfig(row.type);
        QCOMPARE(c.framers, row.framers);
        QCOMPARE(c.enabled, row.enabled);
        QCOMPARE(c.sbfSharesDollar, row.shares);
    }
}

void GPSStreamDemuxTest::noAllocationWhileFraming()
{
    const QByteArray stream = DemuxMixedCorpus().stream().repeated(50);
    const GPSStreamDemux::Config configs[] = {GPSStreamDemux::detectorConfig(), demuxConfig(kDemuxRtcmUbx, kDemuxRtcmUbx),
                                              GPSStreamDemux::familyConfig(GPSType::femto)};
    for (const GPSStreamDemux::Config &cfg : configs) {
        GPSStreamDemux demux(cfg);
        // Needed for the Femtomes configuration, which starts with RTCM off.
        demux.setRtcmEnabled(true);
        DemuxCountingHandler handler;
        ThreadAllocations::startOnThisThread();
        for (const char c : stream) {
            demux.push(quint8(c), handler);
        }
        const int allocations = ThreadAllocations::stop().total();
        // Guards against a zero that comes from framing nothing. The Femtomes configuration finds
        // two frames per copy, GGA and RTCM, which makes exactly 100 for 50 copies.
        QVERIFY(handler.count >= 100);
        QCOMPARE(allocations, 0);
    }

    // The counter itself sees allocations made while it counts, by new and by Qt's containers.
    ThreadAllocations::startOnThisThread();
    static std::unique_ptr<int> probe;
    probe = std::make_unique<int>(1);
    static QByteArray copy;
    // stream is longer than 100 bytes, so left() has to allocate a buffer instead of sharing the
    // existing one.
    copy = stream.left(100);
    const int seen = ThreadAllocations::stop().total();
    probe.reset();
    copy.clear();
    // At least one from make_unique and one from the byte array; without this check a counter that
    // sees nothing would pass the zero test above.
    QVERIFY(seen >= 2);
}

// The test class is defined in this source file, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(GPSStreamDemuxTest)
#include "tst_GPSStreamDemux.moc"
