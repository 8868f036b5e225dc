// The Septentrio protocol on a scripted link: the SBF block check, the prompt search, the command
// lists, configuration replayed from a receiver transcript with its faults, and PVTGeodetic
// decoding into position, satellite and survey events, with corrections held back until the base
// position is valid.

#include <QtCore/QtEndian>
#include <QtTest/QTest>

#include <cmath>

#include "GPSFamilyHarness.h"
#include "GPSFixQuality.h"
#include "GPSTranscript.h"
#include "SBFTestBlocks.h"
#include "SeptentrioProtocol.h"

namespace SeptentrioProtocolTests {

using Fault = GPSTranscript::Fault;

using SBFTest::Pvt;
using SBFTest::pvtBlock;
using SBFTest::put;
using SBFTest::sbfBlock;

/// An RTCM 3 message 1005 frame with a correct CRC-24Q.
QByteArray rtcmFrame()
{
    // The header `d3 00 13` announces 0x13 = 19 payload bytes: the four here, whose first 12 bits
    // 0x3ed are message number 1005, and the 15 filler bytes. Changing the filler's length means
    // changing the header too. With the three CRC bytes the frame is 25 bytes long.
    QByteArray frame = QByteArray::fromHex("d300133ed00003");
    frame += QByteArray(15, '\x11');
    quint32 crc = 0;
    for (char byte : frame) {
        // The byte enters at bits 16 to 23, the top of the 24-bit register. The `quint8` cast
        // stops bytes such as 0xd3 from being sign-extended where `char` is signed, which would
        // set bits above the register.
        crc ^= quint32(quint8(byte)) << 16;
        for (int bit = 0; bit < 8; ++bit) {
            crc <<= 1;
            if (crc & 0x1000000) {
                // The polynomial includes bit 24, so the XOR also clears the bit just shifted out
                // and the register stays within 24 bits.
                crc ^= 0x1864CFB;
            }
        }
    }
    // The CRC goes out high byte first, as RTCM 3 requires.
    frame += char((crc >> 16) & 0xFF);
    frame += char((crc >> 8) & 0xFF);
    frame += char(crc & 0xFF);
    return frame;
}

// Builds the receiver's answer to an accepted command: the `$R: ` line, the setting without its
// `set`, then the prompt. For `setFoo` on USB1 that is `$R: setFoo`, `  Foo`, `USB1>`. The command
// must come without its newline, or the newline would end up inside the echo.
QByteArray echo(const QByteArray &command, const QByteArray &port)
{
    return "$R: " + command + "\r\n  " + command.mid(3) + "\r\n" + port + ">";
}

// Reduces a sequence to its bytes in sending order, trailing newlines included, so that one
// comparison covers content, order and count.
QList<QByteArray> commandTexts(const GPSCommandSequence &sequence)
{
    QList<QByteArray> texts;
    for (const auto &command : sequence.commands) {
        texts.append(command.bytes);
    }
    return texts;
}

// Neither number given here shows up in the commands that `commandLists` expects for a survey;
// those depend on the mode alone.
GPSBaseStationConfig surveyIn()
{
    GPSBaseStationConfig config;
    config.mode = GPSBaseSurveyIn{2.0, 60};
    return config;
}

// The coordinates are chosen to show the formatting: -122.5 must be sent as `-122.500000000` with
// nine decimals and 500.25 as `500.2500` with four. The last value, 0.5, appears in none of the
// expected commands.
GPSBaseStationConfig fixedBase()
{
    GPSBaseStationConfig config;
    config.mode = GPSBaseFixed{47.123456789, -122.5, 500.25, 0.5f};
    return config;
}

// Joins the family harness to a scripted receiver. A test first calls `transcript()` to set up the
// receiver's answers, may spoil one row, then calls `configure()` to run the real dialogue against
// them.
struct SeptentrioHarness : GPSFamilyHarness<Septentrio::Protocol>
{
    SeptentrioHarness() : GPSFamilyHarness(GPSType::septentrio) {}

    /// The receiver's side of a whole configuration on a port, every command echoed; USB3 and
    /// USB4, which this receiver lacks, are refused.
    GPSTranscript &transcript(const QByteArray &port, quint32 rate, const GPSBaseStationConfig &config)
    {
        QList<GPSTranscript::Row> rows;
        // This row has an empty reply, so configuration has to go on without an answer to it.
        rows.append(GPSTranscript::Row{"SSSSSSSSSS\n", {}});
        for (const auto &command : Septentrio::Plan::clearCorrectionOutput().commands) {
            const QByteArray text = command.bytes.trimmed();
            // The clearing commands come from the plan itself, so the script follows changes in
            // the plan; the exact wording is pinned separately in `commandLists`.
            rows.append(GPSTranscript::Row{text, echo(text, port), text.contains("USB3") || text.contains("USB4") ? Fault::Refused : Fault::None});
        }
        // The prompt is where the protocol learns the name of its port, so this row has to precede
        // the port and base commands, which contain that name.
        rows.append(GPSTranscript::Row{"\n\r", port + ">"});
        for (const auto &list : {Septentrio::Plan::portCommands(port, rate), Septentrio::Plan::baseCommands(port, config)}) {
            for (const auto &command : list.commands) {
                const QByteArray text = command.bytes.trimmed();
                rows.append(GPSTranscript::Row{text, echo(text, port)});
            }
        }
        // The refusal text opens with `$R?`, the nak the commands look for, and names `setFoo`
        // whatever was sent. A failure text that names the real command therefore has to come from
        // the command, not from the reply.
        _transcript = std::make_unique<GPSTranscript>(
            link, GPSTranscript::Voice{"$R? setFoo: Invalid command!\r\n" + port + ">", "\r\nReceiver restarting...\r\n", 1'500'000},
            rows);
        // The reference stays valid until the next call of this method, which replaces the object,
        // or until the harness is destroyed.
        return *_transcript;
    }

    // Runs the real configuration over the harness channel. `baud` goes in through
    // `configuredBaud`, which afterwards holds the rate in use: the default 0 ends as 115200, as
    // `configureFromTranscript` checks.
    bool configure(const GPSBaseStationConfig &config, quint32 baud = 0)
    {
        GPSConfig whole;
        whole.baseStation = config;
        configuredBaud = baud;
        return protocol->configure(channel(), whole, configuredBaud);
    }

    quint32 configuredBaud = 0;

private:
    // Held by pointer because the script can be built only once the port, rate and base
    // configuration are known. As a member of the derived class it is destroyed before the base
    // part of the harness.
    std::unique_ptr<GPSTranscript> _transcript;
};

} // namespace SeptentrioProtocolTests

// Lets `Pvt` be a column type in `decodePvt_data`. The macro specialises a Qt template, so it has
// to stand outside the namespace, and before the test functions that use the type.
Q_DECLARE_METATYPE(SeptentrioProtocolTests::Pvt)

namespace SeptentrioProtocolTests {

// Qt Test runs the private slots in turn and calls `x_data` before `x` to fill its table. The
// class has no fields: each test builds its own harness or scanner, so no state passes from one to
// the next.
class SeptentrioProtocolTest : public QObject
{
    Q_OBJECT

private slots:
    void blockCheck_data();
    void blockCheck();
    void promptScanner_data();
    void promptScanner();
    void promptSplitAfterLongOutput();
    void commandLists();
    void probe();
    void configureFromTranscript_data();
    void configureFromTranscript();
    void configureFixedBase();
    void decodePvt_data();
    void decodePvt();
    void timeGoingBack();
    void datumFailure();
    void correctionsWaitForBasePosition();
    void surveyDuration();
    void identifyFrame();
    void badInput();
};

// The rows separate what the check looks at (available size, Length, CRC) from what it leaves to
// others (the sync bytes, anything after the block).
void SeptentrioProtocolTest::blockCheck_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("passes");

    const QByteArray good = pvtBlock({});
    QByteArray badCrc = good;
    // Byte 20 lies behind the 8-byte header, so Length stays correct and the CRC is the only thing
    // that can reject the block.
    badCrc[20] = char(badCrc[20] ^ 1);
    QByteArray otherSync = good;
    otherSync[0] = 'X'; // the framer's business, not the check's
    QByteArray shortLength = good;
    // Length is the little-endian 16-bit field at offset 6. The value 7 is one below the size of
    // the header, the largest value that has to be refused for being too small.
    put<quint16>(shortLength, 6, 7);
    QByteArray tinyBlock = sbfBlock(5914, QByteArray(8, '\0'));

    QTest::newRow("PVTGeodetic") << good << true;
    QTest::newRow("header-only block") << tinyBlock << true;
    QTest::newRow("one body bit flipped") << badCrc << false;
    QTest::newRow("sync not checked") << otherSync << true;
    QTest::newRow("fewer bytes than Length") << good.left(95) << false;
    QTest::newRow("Length below 8") << shortLength << false;
    // With 7 bytes the second byte of Length, at offset 7, is missing, so the check has to test
    // the size before it reads the field.
    QTest::newRow("7 bytes") << good.left(7) << false;
    // The CRC must be taken over Length bytes and not over the whole buffer, or the three extra
    // bytes would spoil it.
    QTest::newRow("trailing bytes beyond Length") << good + "xyz" << true;
}

void SeptentrioProtocolTest::blockCheck()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, passes);
    // The CRC's published check value: CRC-16/XMODEM of "123456789".
    QCOMPARE(SBF::crc16("123456789"), quint16(0x31C3));
    const std::optional<SBFHeader> header = checkSBFBlock(bytes);
    QCOMPARE(header.has_value(), passes);
    if (passes) {
        // Compares with the field read straight from the bytes, so the row with trailing bytes
        // also proves that the block's own length is reported, not the buffer's size.
        QCOMPARE(header->length, qFromLittleEndian<quint16>(bytes.constData() + 6));
    }
}

// `pieces` are fed one after the other; an empty `port` means that no prompt may be found.
void SeptentrioProtocolTest::promptScanner_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QByteArray>("port");

    QTest::newRow("USB1 after other text") << QList<QByteArray>{"$R: setFoo\r\n  Foo\r\nUSB1>"} << QByteArray("USB1");
    QTest::newRow("at the very start") << QList<QByteArray>{"COM2>"} << QByteArray("COM2");
    QTest::newRow("IP10") << QList<QByteArray>{"\r\nIP10>"} << QByteArray("IP10");
    // A capital or digit directly before the name makes it the tail of a longer word, so `XUSB1>`
    // must not pass for USB1. A space, a line end or the start of the input may precede it.
    QTest::newRow("preceded by a capital") << QList<QByteArray>{"XUSB1>"} << QByteArray();
    QTest::newRow("preceded by a digit") << QList<QByteArray>{"1COM1>"} << QByteArray();
    QTest::newRow("lower case") << QList<QByteArray>{"usb1>"} << QByteArray();
    QTest::newRow("no digit at the end") << QList<QByteArray>{" COMX>"} << QByteArray();
    // The scanner has to carry `US` over to the next call; looking at each piece alone would find
    // neither half.
    QTest::newRow("split in the name") << QList<QByteArray>{"text US", "B2>"} << QByteArray("USB2");
    QTest::newRow("split before >") << QList<QByteArray>{"text COM1", ">"} << QByteArray("COM1");
    QTest::newRow("first prompt wins") << QList<QByteArray>{"COM1> USB2>"} << QByteArray("COM1");
}

void SeptentrioProtocolTest::promptScanner()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QByteArray, port);
    Septentrio::PromptScanner scanner;
    std::optional<QByteArray> found;
    for (const QByteArray &piece : pieces) {
        // Checked before each further piece: a prompt reported before the last piece has arrived
        // would come from an incomplete name.
        QVERIFY(!found);
        found = scanner.feed(piece);
    }
    // A missing prompt is turned into an empty array to match the rows that expect none.
    QCOMPARE(found.value_or(QByteArray()), port);
}

void SeptentrioProtocolTest::promptSplitAfterLongOutput()
{
    // 400 bytes without a prompt, the last of them the start of one, read through the channel in
    // 150-byte pieces: only the tail is kept, and the prompt is still found across the reads.
    SeptentrioHarness h;
    // Both replies belong to the same request. The first is 396 + 4 = 400 bytes and breaks off
    // inside the port name; the second completes it to `USB4>`.
    h.link.reply("\n\r", QByteArray(396, 'a') + " USB", 5'000);
    h.link.reply("\n\r", "4>", 60'000);
    const std::optional<QByteArray> port = h.protocol->_findPrompt(h.channel());
    QCOMPARE(port.value_or(QByteArray()), QByteArray("USB4"));
    // 400 bytes in pieces of at most 150 take three reads, and the rest of the prompt needs a
    // fourth. Fewer would mean that the name was not split across reads.
    QVERIFY(h.link.reads >= 4);

    // Nothing but text: no prompt within the second.
    SeptentrioHarness silent;
    // Text keeps arriving during the wait, so a timeout that restarted with each read would never
    // end.
    silent.link.stream("$R; nothing here\r\n", 100'000);
    // `nowUs` is the scripted link's own clock in microseconds, so the limits below measure
    // simulated time and do not depend on the speed of the machine.
    const qint64 start = silent.link.nowUs;
    QVERIFY(!silent.protocol->_findPrompt(silent.channel()));
    QVERIFY(silent.link.nowUs - start >= 1'000'000);
    QVERIFY(silent.link.nowUs - start < 1'200'000);
}

// Pins the exact text and order of the commands, since the transcripts are built from the same
// plans and would not notice a wrong one.
void SeptentrioProtocolTest::commandLists()
{
    using namespace Septentrio::Plan;
    // A USB port gets no `setCOMSettings`, so the rate passed in leaves no trace. On a COM port
    // the rate is set before the data types, as the next case shows.
    QCOMPARE(commandTexts(portCommands("USB1", 115200)),
             (QList<QByteArray>{"setSBFOutput, Stream1, USB1, none, off\n", "setDataInOut, USB1, Auto, SBF\n", "setGeodeticDatum, WGS84\n"}));
    QCOMPARE(commandTexts(portCommands("COM2", 460800)),
             (QList<QByteArray>{"setSBFOutput, Stream1, COM2, none, off\n", "setCOMSettings, COM2, baud460800\n",
                                "setDataInOut, COM2, Auto, SBF\n", "setGeodeticDatum, WGS84\n"}));
    // The base commands widen the port's output from SBF to RTCMv3+SBF, and PVTGeodetic is
    // switched on last, after the mode it reports on has been set.
    QCOMPARE(commandTexts(baseCommands("USB1", surveyIn())),
             (QList<QByteArray>{"setDataInOut, USB1, Auto, RTCMv3+SBF\n", "setPVTMode, Static, All, auto\n",
                                "setSBFOutput, Stream1, USB1, +PVTGeodetic, msec500\n"}));
    // The order matters here: `setStaticPosGeodetic` fills Geodetic1 before `setPVTMode` refers to
    // it.
    QCOMPARE(commandTexts(baseCommands("COM1", fixedBase())),
             (QList<QByteArray>{"setDataInOut, COM1, Auto, RTCMv3+SBF\n",
                                "setStaticPosGeodetic, Geodetic1, 47.123456789, -122.500000000, 500.2500, WGS84\n",
                                "setAntennaOffset, Main, 0.000000, 0.000000, 0.000000\n", "setReceiverDynamics, Low, Static\n",
                                "setPVTMode, Static, , Geodetic1\n", "setSBFOutput, Stream1, COM1, +PVTGeodetic, msec500\n"}));
    QCOMPARE(commandTexts(clearCorrectionOutput()).first(), QByteArray("setDataInOut,COM1,,-RTCMv3-RTCMv2-CMRv2\n"));
    // Six is also the number of clearing records that `configureFromTranscript` adds into its
    // evidence count.
    QCOMPARE(clearCorrectionOutput().commands.size(), 6);

    // Kept in a named variable because the reference taken next points into its command list and
    // would dangle if the list were a temporary.
    const auto fixedBaseCommands = baseCommands("COM1", fixedBase());
    const auto &fixedPosition = fixedBaseCommands.commands[1];
    // The label stands in for the command text in failure messages, so the coordinates do not
    // appear there; `configureFixedBase` checks the message.
    QCOMPARE(fixedPosition.label, QByteArray("setStaticPosGeodetic (fixed position)"));
    for (const auto &command : baseCommands("COM1", fixedBase()).commands) {
        const auto &ackNak = std::get<GPSCommandSequence::AckNak>(command.matcher);
        // The acknowledgement has to repeat the whole command without its newline, for example
        // `$R: setPVTMode, Static, , Geodetic1`. An echo of another command is therefore no
        // acknowledgement.
        QCOMPARE(ackNak.ack, "$R: " + command.bytes.chopped(1));
        QCOMPARE(ackNak.nak, QByteArray("$R?"));
        QCOMPARE(command.timeoutMs, 1000);
        QVERIFY(command.required);
    }
    for (const auto &command : clearCorrectionOutput().commands) {
        // The clearing commands address ports that a receiver may lack, so a refusal or silence
        // must not stop the configuration.
        QVERIFY(!command.required);
    }
}

void SeptentrioProtocolTest::probe()
{
    SeptentrioHarness answering;
    answering.link.reply("\n\r", "\r\nCOM1>", 30'000);
    QVERIFY(answering.protocol->probe(answering.channel()));
    QCOMPARE(answering.evidence.size(), 1);
    QCOMPARE(answering.evidence[0].command, QByteArray("\n\r"));
    QCOMPARE(answering.evidence[0].outcome, GPSCommandOutcome::Acknowledged);
    // The two bytes are the line feed and carriage return of the prompt request; nothing else may
    // be written in a probe that succeeds.
    QCOMPARE(answering.evidence[0].bytesWritten, 2);

    SeptentrioHarness silent;
    QVERIFY(!silent.protocol->probe(silent.channel()));
    QCOMPARE(silent.evidence.size(), 1);
    QCOMPARE(silent.evidence[0].outcome, GPSCommandOutcome::TimedOut);
    // Silence is an ordinary answer to a probe: it returns false and leaves the channel without a
    // failure.
    QVERIFY(!silent.channel().hasFailed());
}

// `spoiled` picks the transcript row that gets the fault, and an empty `failure` means that
// configuration must succeed. The fault travels as an `int` and is cast back in the test.
void SeptentrioProtocolTest::configureFromTranscript_data()
{
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<QByteArray>("spoiled");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("failure");

    QTest::newRow("USB1, every command echoed") << QByteArray("USB1") << QByteArray() << int(Fault::None) << QString();
    QTest::newRow("COM1 sets its rate") << QByteArray("COM1") << QByteArray() << int(Fault::None) << QString();
    // Clearing commands are not required, so this one may time out and configuration still
    // succeeds.
    QTest::newRow("clearing COM2 unanswered") << QByteArray("USB1") << QByteArray("setDataInOut,COM2") << int(Fault::NoReply) << QString();
    QTest::newRow("no prompt") << QByteArray("USB1") << QByteArray("\n\r") << int(Fault::NoReply)
                               << QStringLiteral("No command prompt from the Septentrio receiver");
    // The text must reach as far as `SBF`, because the later base command also starts with
    // `setDataInOut, USB1, Auto`. A refusal gives `rejected`, while a missing, wrong or late echo
    // gives `did not acknowledge`.
    QTest::newRow("port command refused") << QByteArray("USB1") << QByteArray("setDataInOut, USB1, Auto, SBF") << int(Fault::Refused)
                                          << QStringLiteral("Septentrio receiver rejected 'setDataInOut, USB1, Auto, SBF'");
    QTest::newRow("datum command echoes another") << QByteArray("USB1") << QByteArray("setGeodeticDatum") << int(Fault::WrongEcho)
                                                  << QStringLiteral("Septentrio receiver did not acknowledge 'setGeodeticDatum, WGS84'");
    QTest::newRow("base command unanswered") << QByteArray("USB1") << QByteArray("setPVTMode") << int(Fault::NoReply)
                                             << QStringLiteral("Septentrio receiver did not acknowledge 'setPVTMode, Static, All, auto'");
    QTest::newRow("echo after the wait") << QByteArray("COM1") << QByteArray("setCOMSettings") << int(Fault::Stale)
                                         << QStringLiteral("Septentrio receiver did not acknowledge 'setCOMSettings, COM1, baud115200'");
    // Spoils the last command of the dialogue. `setSBFOutput` alone would not single it out,
    // because the first port command starts with it as well.
    QTest::newRow("restart banner instead of the echo")
        << QByteArray("USB1") << QByteArray("+PVTGeodetic") << int(Fault::RestartBanner)
        << QStringLiteral("Septentrio receiver did not acknowledge 'setSBFOutput, Stream1, USB1, +PVTGeodetic, msec500'");
}

void SeptentrioProtocolTest::configureFromTranscript()
{
    QFETCH(QByteArray, port);
    QFETCH(QByteArray, spoiled);
    QFETCH(int, fault);
    QFETCH(QString, failure);

    SeptentrioHarness h;
    // The script expects 115200 although `configure` below passes no rate: that is the rate the
    // protocol must choose by itself.
    GPSTranscript &transcript = h.transcript(port, 115200, surveyIn());
    if (!spoiled.isEmpty()) {
        transcript.spoil(spoiled, Fault(fault));
    }
    const bool configured = h.configure(surveyIn());

    QCOMPARE(configured, failure.isEmpty());
    QCOMPARE(h.channel().failureText(), failure);
    QCOMPARE(h.protocol->isReady(), configured);
    QVERIFY2(transcript.unexpected.isEmpty(), transcript.unexpected.value(0).constData());
    QCOMPARE(h.configuredBaud, 115200u);
    QCOMPARE(h.link.rateChanges.value(0), 115200u);
    if (configured) {
        QVERIFY(transcript.finished());
        // RTCM 3 frames are looked for once the configuration has succeeded; `datumFailure` checks
        // that a later failure switches them off again.
        QVERIFY(h.runtime->demux().isEnabled(GPSFrameKind::RTCM3));
        // Evidence of every command, the refused clearing ones included, none left pending.
        QCOMPARE(h.evidence.size(), 6 + (port.startsWith("COM") ? 4 : 3) + 3);
        int refused = 0;
        for (const auto &record : h.evidence) {
            refused += record.outcome == GPSCommandOutcome::Rejected ? 1 : 0;
            QVERIFY(record.outcome != GPSCommandOutcome::Pending);
        }
        // These are the clearing commands for USB3 and USB4. In the row where COM2 stays silent
        // the count is still two, because a timeout is not a rejection.
        QCOMPARE(refused, 2);
        QCOMPARE(h.link.writes.last(), QByteArray("setSBFOutput, Stream1, " + port + ", +PVTGeodetic, msec500\n"));
    } else {
        // A failed command must end the dialogue, leaving later rows unused. When PVTGeodetic
        // itself is spoiled there is no later row, so the transcript may be finished.
        QVERIFY(!transcript.finished() || spoiled.contains("PVTGeodetic"));
        QVERIFY(!h.link.writtenText().contains("+PVTGeodetic") || spoiled.contains("PVTGeodetic"));
    }
}

void SeptentrioProtocolTest::configureFixedBase()
{
    SeptentrioHarness h;
    GPSTranscript &transcript = h.transcript("COM2", 460800, fixedBase());
    QVERIFY(h.configure(fixedBase(), 460800));
    QVERIFY(transcript.finished());
    QVERIFY(h.link.writtenText().contains("setCOMSettings, COM2, baud460800\n"));
    QVERIFY(h.link.writtenText().contains("setStaticPosGeodetic, Geodetic1, 47.123456789, -122.500000000, 500.2500, WGS84\n"));

    SeptentrioHarness refused;
    // No rate is passed to `configure` here, so the script has to use the default 115200 instead
    // of 460800.
    refused.transcript("COM2", 115200, fixedBase()).spoil("setStaticPosGeodetic", Fault::Refused);
    QVERIFY(!refused.configure(fixedBase()));
    QCOMPARE(refused.channel().failureText(), QStringLiteral("Septentrio receiver rejected 'setStaticPosGeodetic (fixed position)'"));
}

// `fixed` selects the base configuration under which the block is decoded; the columns after `pvt`
// are the expected results. The low four bits of `mode` give the solution type, 0x40 marks a base
// still determining its position and 0x80 a 2-D solution.
void SeptentrioProtocolTest::decodePvt_data()
{
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<Pvt>("pvt");
    QTest::addColumn<int>("quality");
    QTest::addColumn<bool>("velocityValid");
    QTest::addColumn<bool>("surveyActive");
    QTest::addColumn<bool>("surveyValid");
    QTest::addColumn<bool>("surveyPosition");

    // Applies one change to a default `Pvt`, so a row shows just the fields in which it differs
    // from the stand-alone case.
    const auto with = [](auto change) {
        Pvt p;
        change(p);
        return p;
    };
    const int noFix = int(GPSFixQuality::NoFix);
    QTest::newRow("stand-alone") << false << Pvt{} << int(GPSFixQuality::Fix3D) << true << false << false << true;
    // 0x44 is type 4, RTK fixed, plus 0x40, so the fix quality and the running survey must be read
    // from the same byte independently.
    QTest::newRow("RTK fixed while surveying") << false << with([](Pvt &p) { p.mode = 0x44; }) << int(GPSFixQuality::RTKFixed) << true
                                               << true << false << true;
    QTest::newRow("fixed location, survey done") << false << with([](Pvt &p) { p.mode = 3; }) << int(GPSFixQuality::Fix3D) << true
                                                 << false << true << true;
    // The same 0x40 bit does not count as an active survey when the base position was given by
    // configuration.
    QTest::newRow("fixed base never active") << true << with([](Pvt &p) { p.mode = 0x41; }) << int(GPSFixQuality::Fix3D) << true
                                             << false << false << true;
    QTest::newRow("fixed base confirmed") << true << with([](Pvt &p) { p.mode = 3; }) << int(GPSFixQuality::Fix3D) << true << false
                                          << true << true;
    QTest::newRow("SBAS") << false << with([](Pvt &p) { p.mode = 6; }) << int(GPSFixQuality::Differential) << true << false << false << true;
    QTest::newRow("moving-base float") << false << with([](Pvt &p) { p.mode = 8; }) << int(GPSFixQuality::RTKFloat) << true << false
                                       << false << true;
    QTest::newRow("PPP") << false << with([](Pvt &p) { p.mode = 10; }) << int(GPSFixQuality::Fix3D) << true << false << false << true;
    // 0x83 is type 3 plus the 2-D bit. The 2-D bit decides the quality, and the survey is not
    // valid although type 3 alone would make it so.
    QTest::newRow("2-D") << false << with([](Pvt &p) { p.mode = 0x83; }) << int(GPSFixQuality::Fix2D) << true << false << false << true;
    // Without a solution the fix and the velocity are invalid, but the survey report still carries
    // the coordinates, which are in range and come without an error code.
    QTest::newRow("no PVT") << false << with([](Pvt &p) { p.mode = 0; }) << noFix << false << false << false << true;
    QTest::newRow("error set") << false << with([](Pvt &p) {
        p.mode = 3;
        p.error = 4;
    }) << noFix << false << false << false
                               << false;
    // An impossible latitude costs the fix and the survey position, while the velocity is judged
    // separately and stays valid.
    QTest::newRow("latitude beyond the pole") << false << with([](Pvt &p) {
        p.mode = 3;
        p.latitudeDeg = 91.0;
    }) << noFix << true << false << false
                                              << false;
    // The undulation is needed for the height above sea level, not for the ellipsoidal position.
    // The fix is lost, but the survey stays valid and keeps its position.
    QTest::newRow("undulation not a number") << false << with([](Pvt &p) {
        p.mode = 3;
        p.undulation = qQNaN();
    }) << noFix << true << false << true
                                             << true;
    // The excessive vertical speed invalidates the velocity and leaves the fix as it was.
    QTest::newRow("too fast upwards") << false << with([](Pvt &p) { p.vu = 601.0f; }) << int(GPSFixQuality::Fix3D) << false << false
                                      << false << true;
}

void SeptentrioProtocolTest::decodePvt()
{
    QFETCH(bool, fixed);
    QFETCH(Pvt, pvt);
    QFETCH(int, quality);
    QFETCH(bool, velocityValid);
    QFETCH(bool, surveyActive);
    QFETCH(bool, surveyValid);
    QFETCH(bool, surveyPosition);

    SeptentrioHarness h;
    // Puts the protocol into its configured state without the dialogue. Without this step no
    // survey report would be sent, as `timeGoingBack` shows.
    QVERIFY(h.protocol->assumeConfigured(fixed ? fixedBase() : surveyIn(), h.sink()));
    const quint32 flags = h.feed(pvtBlock(pvt));
    QCOMPARE(flags, quint32(GPSEventBatch::PositionDecoded | GPSEventBatch::SatellitesDecoded | GPSEventBatch::OtherDataDecoded));

    const auto positions = h.events<GPSPositionEvent>();
    QCOMPARE(positions.size(), 1);
    const GPSPositionEvent &position = positions[0];
    QCOMPARE(position.fixQuality, quality);
    QCOMPARE(position.velocityValid, velocityValid);
    // The event is stamped with the link's clock; the UTC time stays 0.
    QCOMPARE(position.timeUs, h.link.nowUs);
    QCOMPARE(position.utcTimeUs, 0);
    // Holds for the rejected rows as well: the coordinates are passed on as received, and the fix
    // quality tells whether they may be used.
    QVERIFY(qAbs(position.latitude - pvt.latitudeDeg) < 1e-9);
    QVERIFY(qAbs(position.longitude - pvt.longitudeDeg) < 1e-9);
    QCOMPARE(position.ellipsoidHeight, pvt.height);
    QCOMPARE(std::isnan(position.altitudeMsl), std::isnan(pvt.undulation));
    // 1.25 m is 125 cm, half of 250 cm; the vertical 2.0 m is half of 400 cm.
    QCOMPARE(position.horizontalAccuracy, 1.25f); // centimetres halved
    QCOMPARE(position.verticalAccuracy, 2.0f);
    QCOMPARE(position.satellitesUsed, std::optional<quint8>(14));
    QVERIFY(std::isnan(position.hdop));

    const auto surveys = h.events<GPSSurveyReport>();
    QCOMPARE(surveys.size(), 1);
    QCOMPARE(surveys[0].active, surveyActive);
    QCOMPARE(surveys[0].valid, surveyValid);
    // A survey report without a usable position is recognised by its latitude, which is then not a
    // number.
    QCOMPARE(!std::isnan(surveys[0].latitude), surveyPosition);
    QVERIFY(!surveys[0].accuracyM);
    QCOMPARE(h.events<GPSSatellitesUsedEvent>().value(0).satellitesUsed, std::optional<qint32>(14));
}

void SeptentrioProtocolTest::timeGoingBack()
{
    SeptentrioHarness h;
    Pvt p;
    QCOMPARE(h.feed(pvtBlock(p)) & GPSEventBatch::PositionDecoded, quint32(GPSEventBatch::PositionDecoded));
    // The same time again: dropped, still counted as decoded data.
    QCOMPARE(h.feed(pvtBlock(p)), quint32(GPSEventBatch::OtherDataDecoded));
    // The receiver restarted its clock: older epochs are ignored until time passes the last one.
    p.tow -= 10'000;
    QCOMPARE(h.feed(pvtBlock(p)), quint32(GPSEventBatch::OtherDataDecoded));
    // -10,000 + 10,500 leaves the time 500 ms after the last accepted epoch. This works only if
    // the dropped block did not move the reference back.
    p.tow += 10'500;
    QVERIFY(h.feed(pvtBlock(p)) & GPSEventBatch::PositionDecoded);
    // A new week counts as later whatever its time of week.
    p.wnc += 1;
    p.tow = 0;
    QVERIFY(h.feed(pvtBlock(p)) & GPSEventBatch::PositionDecoded);
    // The first epoch, the one 500 ms later and the one in the new week; the repeated and the
    // older one add nothing.
    QCOMPARE(h.events<GPSPositionEvent>().size(), 3);
    // No survey reports before the protocol is configured.
    QVERIFY(h.events<GPSSurveyReport>().isEmpty());

    // Unusable time fields: nothing at all.
    for (const auto &unusable : {std::pair<quint32, quint16>{4294967295u, 2300}, {604800000u, 2300}, {1000u, 65535}}) {
        Pvt q;
        q.tow = unusable.first;
        q.wnc = unusable.second;
        // Zero differs from the result for an old epoch, which still counts as decoded data.
        QCOMPARE(h.feed(pvtBlock(q)), 0u);
    }
    QCOMPARE(h.events<GPSPositionEvent>().size(), 3);
}

void SeptentrioProtocolTest::datumFailure()
{
    SeptentrioHarness h;
    Pvt p;
    p.datum = 1;
    // Before configuration a foreign datum is decoded as usual.
    h.feed(pvtBlock(p));
    QCOMPARE(h.events<GPSPositionEvent>().value(0).fixQuality, int(GPSFixQuality::Fix3D));
    QVERIFY(!h.channel().hasFailed());

    // Drops the first block's events, so that `value(0)` below refers to the block decoded after
    // configuration.
    h.batches.clear();
    QVERIFY(h.protocol->assumeConfigured(surveyIn(), h.sink()));
    // With an unchanged time the block would be dropped as a repeat and the datum failure would
    // not be reached.
    p.tow += 500;
    // Must come before the block is fed. It also makes the test fail if the warning does not
    // appear.
    QTest::ignoreMessage(QtWarningMsg, "Unsupported Septentrio position datum: 1");
    h.feed(pvtBlock(p));
    QCOMPARE(h.channel().failure(), GPSCommandChannel::Failure::ProtocolFailed);
    QCOMPARE(h.channel().failureText(), QStringLiteral("Septentrio position datum is not WGS84/ITRS"));
    QVERIFY(!h.protocol->isReady());
    QVERIFY(!h.runtime->demux().isEnabled(GPSFrameKind::RTCM3));
    const auto position = h.events<GPSPositionEvent>().value(0);
    QCOMPARE(position.fixQuality, int(GPSFixQuality::NoFix));
    // Unlike the rejected rows of `decodePvt`, a wrong datum blanks the coordinates: numbers in
    // another datum would look plausible.
    QVERIFY(std::isnan(position.latitude));
    const auto survey = h.events<GPSSurveyReport>().value(0);
    QVERIFY(!survey.valid && !survey.active && std::isnan(survey.latitude));
    // Once the protocol has failed, pumping the channel reports no decoded data.
    QCOMPARE(h.protocol->pump(h.channel(), 100), 0u);
}

void SeptentrioProtocolTest::correctionsWaitForBasePosition()
{
    SeptentrioHarness h;
    QVERIFY(h.protocol->assumeConfigured(surveyIn(), h.sink()));
    const QByteArray rtcm = rtcmFrame();
    Pvt p;
    p.mode = 0x41; // still determining its own position
    // The correction follows the position block in the same feed, so it is judged by the state
    // that this block has just set.
    h.feed(pvtBlock(p) + rtcm);
    QVERIFY(h.events<GPSRtcmFrameEvent>().isEmpty());
    QVERIFY(!h.protocol->relayingRtcm());

    p.mode = 3;
    p.tow += 500;
    h.feed(pvtBlock(p));
    QVERIFY(h.protocol->relayingRtcm());
    // Masked, because this test concerns just the one flag that a relayed correction must set.
    QCOMPARE(h.feed(rtcm) & GPSEventBatch::OtherDataDecoded, quint32(GPSEventBatch::OtherDataDecoded));
    const auto frames = h.events<GPSRtcmFrameEvent>();
    QCOMPARE(frames.size(), 1);
    // The frame is passed on byte for byte, with its header and CRC.
    QCOMPARE(frames[0].frame, rtcm);

    // A later epoch without the fixed location does not stop the corrections again.
    p.mode = 1;
    p.tow += 500;
    h.feed(pvtBlock(p) + rtcm);
    // Events add up over the harness's lifetime, so 2 means the earlier frame and this one.
    QCOMPARE(h.events<GPSRtcmFrameEvent>().size(), 2);
}

void SeptentrioProtocolTest::surveyDuration()
{
    SeptentrioHarness h;
    QVERIFY(h.protocol->assumeConfigured(surveyIn(), h.sink()));
    Pvt p;
    p.mode = 0x41;
    // Survey time counts from `assumeConfigured` on the link's clock. 65.4 s is reported as 65, so
    // fractions are cut off.
    h.link.nowUs += 65'400'000;
    h.feed(pvtBlock(p));
    QCOMPARE(h.events<GPSSurveyReport>().last().durationS, 65);
    // The report after the survey ended keeps the final count and is valid.
    p.mode = 3;
    p.tow += 500;
    h.link.nowUs += 1'000'000;
    h.feed(pvtBlock(p));
    // 65.4 + 1 = 66.4 s, reported as 66. The ten seconds added afterwards must not change it,
    // because the survey has ended.
    QCOMPARE(h.events<GPSSurveyReport>().last().durationS, 66);
    QVERIFY(h.events<GPSSurveyReport>().last().valid);
    p.tow += 500;
    h.link.nowUs += 10'000'000;
    h.feed(pvtBlock(p));
    QCOMPARE(h.events<GPSSurveyReport>().last().durationS, 66);
}

void SeptentrioProtocolTest::identifyFrame()
{
    // Wraps raw bytes in a frame of the given kind and copies the description into a byte array
    // for comparison. An empty result means that the frame is not recognised as coming from this
    // receiver.
    const auto describe = [](GPSFrameKind kind, const QByteArray &bytes) {
        GPSFrame frame;
        frame.kind = kind;
        frame.bytes = bytes;
        frame.payload = bytes;
        return QByteArray(Septentrio::describeFrame(frame).data(), qsizetype(Septentrio::describeFrame(frame).size()));
    };
    QCOMPARE(describe(GPSFrameKind::AsciiLine, "$R: setFoo"), QByteArray("Septentrio command replies"));
    QCOMPARE(describe(GPSFrameKind::AsciiLine, "$R? setFoo: Invalid"), QByteArray("Septentrio command replies"));
    // `$R` alone is not enough; the colon or question mark after it makes the line a command
    // reply.
    QCOMPARE(describe(GPSFrameKind::AsciiLine, "$R"), QByteArray());
    QCOMPARE(describe(GPSFrameKind::AsciiLine, "$GPGGA,1"), QByteArray());
    QCOMPARE(describe(GPSFrameKind::SBF, pvtBlock({})), QByteArray("SBF blocks"));
    QCOMPARE(describe(GPSFrameKind::SBF, sbfBlock(5914, QByteArray(10, '\0'))), QByteArray()); // Length not a multiple of 4
    QByteArray corrupt = pvtBlock({});
    // Byte 40 is in the body, so the header still looks right and the CRC has to reject the block.
    corrupt[40] = char(corrupt[40] ^ 0x10);
    QCOMPARE(describe(GPSFrameKind::SBF, corrupt), QByteArray());

    QCOMPARE(gpsFamilyOf(GPSType::septentrio).createProtocol != nullptr, true);
    QCOMPARE(gpsFamilyOf(GPSType::septentrio).logCategory().categoryName(), "GPS.Protocols.SBF");
}

void SeptentrioProtocolTest::badInput()
{
    // Corrupt, short, foreign and truncated blocks, restart banners and command echoes in the
    // middle of the stream: no events from any of them, and the next good block decodes.
    SeptentrioHarness h;
    QVERIFY(h.protocol->assumeConfigured(surveyIn(), h.sink()));
    Pvt p;
    QByteArray corrupt = pvtBlock(p);
    corrupt[30] = char(corrupt[30] ^ 0x01);
    QByteArray rtcmBadCrc = rtcmFrame();
    // Byte 10 is one of the filler bytes, so the frame keeps its header and length and fails on
    // its CRC alone.
    rtcmBadCrc[10] = char(rtcmBadCrc[10] ^ 0x01);
    // In 4007 | (1 << 13) the low 13 bits hold the block number and the upper three the revision,
    // here 1. The sequence ends with the damaged RTCM frame, so the framer has to find its place
    // again right before the good block.
    const QByteArray noise = corrupt + pvtBlock(p, 92) + sbfBlock(4007 | (1 << 13), QByteArray(60, '\0')) + sbfBlock(5914, QByteArray(96, '\0'))
                             + "\r\nReceiver restarting...\r\n$R? x\r\nCOM1>" + rtcmBadCrc;
    h.feed(noise);
    QVERIFY(h.events<GPSPositionEvent>().isEmpty());
    QVERIFY(!h.channel().hasFailed());
    // Moves past the time used in the noise, so the good block cannot be dropped as a repeated
    // epoch.
    p.tow += 100;
    h.feed(pvtBlock(p));
    QCOMPARE(h.events<GPSPositionEvent>().size(), 1);

    // Byte by byte the same.
    SeptentrioHarness slow;
    QVERIFY(slow.protocol->assumeConfigured(surveyIn(), slow.sink()));
    const QByteArray stream = noise + pvtBlock(p);
    // Puts a read boundary between any two neighbouring bytes, so the framer has to keep partial
    // blocks, lines and RTCM frames across calls. The result must match that of the single large
    // feed.
    for (char byte : stream) {
        slow.feed(QByteArray(1, byte));
    }
    QCOMPARE(slow.events<GPSPositionEvent>().size(), 1);
}

} // namespace SeptentrioProtocolTests

// Runs the tests with a `QCoreApplication`, without a display. The `.moc` include that follows is
// needed because the `Q_OBJECT` class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(SeptentrioProtocolTests::SeptentrioProtocolTest)
#include "tst_SeptentrioProtocol.moc"
