/*
 * Runs the LG290P base-station protocol against a scripted receiver that answers on the harness
 * link, and compares what the protocol reports with what the receiver was told to do. Reply
 * matchers and command texts are checked directly. Whole runs set the receiver's running values,
 * and its flash values where a restart is expected, then call configure() and look at evidence,
 * failure text and commands. Status tests feed survey sentences and move the link clock by hand,
 * some after assumeConfigured() in place of a command exchange. Two tests take their reference
 * coordinates from CartConvert and skip without it.
 */
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtTest/QTest>

#include "GPSProtocolHarness.h"
#include "RTCMFrameDecoder.h"
#include "QuectelProtocol.h"
#include "QuectelScriptedReceiver.h"

namespace {

using Failure = GPSCommandChannel::Failure;
using Outcome = GPSCommandOutcome;
namespace Plan = Quectel::Plan;

struct QuectelHarness : GPSProtocolHarness<Quectel::Protocol>
{
    // The receiver is attached to the link of the base class, which C++ constructs before any
    // member, so the link exists by then.
    QuectelHarness() : GPSProtocolHarness(gpsFamilyOf(GPSType::quectel), std::make_unique<Quectel::Protocol>()), receiver(link) {}

    bool configure(const GPSConfig &config)
    {
        // A rate of zero leaves the protocol to search for the receiver's rate itself;
        // identityGate counts the rate changes of that search.
        quint32 baud = 0;
        return protocol->configure(channel(), config, baud);
    }

    /// Runs the receiver's output through the pump for a while, as the driver does after configuration.
    void pumpFor(qint64 ms) { protocol->pump(channel(), quint32(ms)); }

    // These are the labels of the recorded steps, in order, and not always the text that was sent:
    // a written position appears as "PQTMCFGSVIN,W (fixed position)".
    QList<QByteArray> evidenceCommands() const
    {
        QList<QByteArray> commands;
        for (const GPSConfigurationEvidence &record : evidence) {
            commands.append(record.command);
        }
        return commands;
    }

    QuectelScriptedReceiver receiver;
};

// The last argument is the user's consent to persistent changes. Without it a receiver whose role
// or survey differs must be refused and not reconfigured.
GPSConfig surveyIn(double accuracyM, qint64 durationS, bool allowed)
{
    GPSConfig config;
    config.baseStation.mode = GPSBaseSurveyIn{accuracyM, durationS};
    config.persistentConfiguration = allowed;
    return config;
}

GPSConfig fixedBase(double latitude, double longitude, double altitude, bool allowed)
{
    GPSConfig config;
    config.baseStation.mode = GPSBaseFixed{latitude, longitude, altitude, 0.0f};
    config.persistentConfiguration = allowed;
    return config;
}

/// Runs GeographicLib's CartConvert on one line and returns the three numbers it prints.
QList<double> cartConvert(const QStringList &arguments, const QString &line)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("CartConvert"));
    if (program.isEmpty()) {
        return {};
    }
    QProcess oracle;
    oracle.start(program, arguments);
    if (!oracle.waitForStarted(10000)) {
        return {};
    }
    oracle.write(line.toLatin1() + '\n');
    // Closing the input tells the tool that no more lines follow. Without it the tool would keep
    // reading and waitForFinished would use up its 10 s.
    oracle.closeWriteChannel();
    oracle.waitForFinished(10000);
    QList<double> values;
    // simplified() trims the line end and folds runs of blanks, so the split gives one entry per
    // number.
    for (const QByteArray &field : oracle.readAllStandardOutput().simplified().split(' ')) {
        values.append(field.toDouble());
    }
    // Anything but three values, such as no output at all, gives the same empty list as a missing
    // program, and the callers skip on that.
    return values.size() == 3 ? values : QList<double>();
}

// Mode 1 is a survey, followed by 60 observations, the accuracy limit of 2.5 m with nine decimals,
// and three zero coordinates that a survey does not use. A fixed position starts with mode 2
// instead.
const QByteArray kSurveySaved = "1,60,2.500000000,0,0,0";
const QString kFlashNote = QStringLiteral(" Receiver settings may have changed; no rollback was attempted.");

} // namespace

// Lets the data tables below carry a whole GPSConfig in a column and fetch it again. The macro has
// to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(GPSConfig)

class QuectelProtocolTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test and turns off only the debug output of this category; its
    // warnings still show.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("GPS.Protocols.Quectel.debug=false")); }
    void replies_data();
    void replies();
    void commandTexts();
    void detectionEvidence();
    void fixedBaseCommandAgreesWithCartConvert_data();
    void fixedBaseCommandAgreesWithCartConvert();
    void unsupportedRequestsFailBeforeWriting_data();
    void unsupportedRequestsFailBeforeWriting();
    void identityGate_data();
    void identityGate();
    void withoutConsentNothingIsWritten_data();
    void withoutConsentNothingIsWritten();
    void withConsentWritesSavesRestartsAndVerifies();
    void matchingReceiverIsStillRestartedWithConsent();
    void unchangedSurveyIsRestartedWithItsOwnSettings();
    void flashNotes_data();
    void flashNotes();
    void refusedRestartIsNamed();
    void unaskedRestartBannerIsAProtocolError();
    void surveyStatusAcrossWeekWrap();
    void surveyStatusGatesCorrections();
    void surveyPositionAgreesWithCartConvert();
    void fixedBaseStatusMustMatchThePosition();
    void statusGoesStale();
    void badInputDoesNotCrash_data();
    void badInputDoesNotCrash();
};

void QuectelProtocolTest::replies_data()
{
    QTest::addColumn<QString>("matcher");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("expected");

    // The expected outcome travels as an int, a type that the table can store and print without
    // further registration.
    const auto row = [](const char *name, const char *matcher, const QByteArray &body, Outcome outcome) {
        QTest::newRow(name) << QString::fromLatin1(matcher) << body << int(outcome);
    };
    row("ack", "ack", "PQTMSAVEPAR,OK", Outcome::Acknowledged);
    row("ack error", "ack", "PQTMSAVEPAR,ERROR,3", Outcome::Rejected);
    // An error without a plain decimal code is not taken as an answer: the matcher stays pending,
    // so the command goes on waiting instead of failing on a broken line.
    row("ack error without code", "ack", "PQTMSAVEPAR,ERROR,", Outcome::Pending);
    row("ack error signed code", "ack", "PQTMSAVEPAR,ERROR,+3", Outcome::Pending);
    row("ack other command", "ack", "PQTMCFGSVIN,OK", Outcome::Pending);
    row("ack extra field", "ack", "PQTMSAVEPAR,OK,1", Outcome::Pending);
    row("probe", "probe", "PQTMVERNO,LC29HDA,2023/01/01,00:00:00", Outcome::Acknowledged);
    row("probe short", "probe", "PQTMVERNO,LC29HDA", Outcome::Pending);
    row("role base strict", "role strict", "PQTMCFGRCVRMODE,OK,2", Outcome::Verified);
    // Strict asks for the base role, 2, so a rover is a refusal. The plain form below only reads
    // the role and accepts 1 as well as 2, but not 3.
    row("role rover strict", "role strict", "PQTMCFGRCVRMODE,OK,1", Outcome::Rejected);
    row("role rover", "role", "PQTMCFGRCVRMODE,OK,1", Outcome::Verified);
    row("role out of range", "role", "PQTMCFGRCVRMODE,OK,3", Outcome::Rejected);
    row("role text", "role", "PQTMCFGRCVRMODE,OK,two", Outcome::Rejected);
    // This is the answer to a role write, which carries no value. A query must wait past it for
    // the real read-back, so it is pending and not rejected.
    row("role write echo", "role", "PQTMCFGRCVRMODE,OK", Outcome::Pending);
    row("role error", "role", "PQTMCFGRCVRMODE,ERROR,1", Outcome::Rejected);
    row("role overflow", "role", "PQTMCFGRCVRMODE,OK,2,0,0,0,0,0,0,0,0,0,0", Outcome::Rejected);
    // The value is the interval between fixes in milliseconds: 1000 is 1 Hz and 100 is 10 Hz.
    // Survey durations are counted in fixes, so they equal seconds only at 1 Hz.
    row("fix rate 1 Hz", "fixrate", "PQTMCFGFIXRATE,OK,1000", Outcome::Verified);
    row("fix rate 10 Hz", "fixrate", "PQTMCFGFIXRATE,OK,100", Outcome::Rejected);
    row("fix rate extra", "fixrate", "PQTMCFGFIXRATE,OK,1000,0", Outcome::Rejected);
    row("rate plain", "rate GGA", "PQTMCFGMSGRATE,OK,GGA,1", Outcome::Verified);
    // An empty fifth field is tolerated for messages without an extra parameter, while the 107X
    // message below must return its extra 0.
    row("rate plain empty fifth", "rate GGA", "PQTMCFGMSGRATE,OK,GGA,1,", Outcome::Verified);
    row("rate plain other name", "rate GGA", "PQTMCFGMSGRATE,OK,GSA,1", Outcome::Rejected);
    row("rate plain off", "rate GGA", "PQTMCFGMSGRATE,OK,GGA,0", Outcome::Rejected);
    row("rate extra", "rate MSM", "PQTMCFGMSGRATE,OK,RTCM3-107X,1,0", Outcome::Verified);
    row("rate extra missing", "rate MSM", "PQTMCFGMSGRATE,OK,RTCM3-107X,1", Outcome::Rejected);
    row("rate extra wrong", "rate MSM", "PQTMCFGMSGRATE,OK,RTCM3-107X,1,1", Outcome::Rejected);
    // Unlike the role query, the rate read-back treats an answer without values as a refusal.
    row("rate write echo", "rate GGA", "PQTMCFGMSGRATE,OK", Outcome::Rejected);
    row("rate error", "rate GGA", "PQTMCFGMSGRATE,ERROR,2", Outcome::Rejected);
}

void QuectelProtocolTest::replies()
{
    QFETCH(QString, matcher);
    QFETCH(QByteArray, body);
    QFETCH(int, expected);

    // The role is handed to the matcher, which can store the value it read. It starts at -1, which
    // is no valid role.
    qint32 role = -1;
    // A matcher name that matches no branch leaves the outcome pending, so such a row passes only
    // if it expects pending.
    Outcome outcome = Outcome::Pending;
    if (matcher == QLatin1String("ack")) {
        outcome = Plan::acknowledgement("PQTMSAVEPAR")(body);
    } else if (matcher == QLatin1String("probe")) {
        outcome = Plan::probeOutcome(body);
    } else if (matcher.startsWith(QLatin1String("role"))) {
        outcome = Plan::roleOutcome(body, matcher.endsWith(QLatin1String("strict")), role);
    } else if (matcher == QLatin1String("fixrate")) {
        outcome = Plan::fixRateOutcome(body);
    } else if (matcher == QLatin1String("rate GGA")) {
        // The rows depend on the order of the plan's tables: GGA has to be the first NMEA message
        // and RTCM3-107X the third base message.
        outcome = Plan::rateReadback(Plan::kNmeaMessages[0])(body);
    } else if (matcher == QLatin1String("rate MSM")) {
        outcome = Plan::rateReadback(Plan::kBaseMessages[2])(body);
    }
    QCOMPARE(int(outcome), expected);
}

void QuectelProtocolTest::commandTexts()
{
    // Checksums as the receiver computes them: XOR of the body.
    QCOMPARE(QuectelScriptedReceiver::sentence("PQTMVERNO"), QByteArray("$PQTMVERNO*58\r\n"));
    // The checksum covers the text between $ and *. In hex, P 50 and Q 51 give 01, T 54 makes 55
    // and M 4D makes 18; the letters of SAVEPAR take that to 5A.
    QCOMPARE(QuectelScriptedReceiver::sentence("PQTMSAVEPAR"), QByteArray("$PQTMSAVEPAR*5A\r\n"));

    GPSBaseStationConfig survey;
    survey.mode = GPSBaseSurveyIn{2.5, 60};
    QCOMPARE(Plan::surveySettings(survey, {}, false), kSurveySaved);
    // The last argument adds a ninth value to the command, for receivers whose read-back has one.
    QCOMPARE(Plan::surveySettings(survey, {}, true), kSurveySaved + ",0");
    GPSBaseStationConfig averaging;
    averaging.mode = GPSBaseReceiverAveraging{60};
    // The receiver's own averaging has no matching survey command, so the text is empty and the
    // caller has to refuse the request.
    QVERIFY(Plan::surveySettings(averaging, {}, false).isEmpty());

    QCOMPARE(Plan::rateWrite(Plan::kBaseMessages[0]), QByteArray("PQTMCFGMSGRATE,W,PQTMSVINSTATUS,1,1"));
    QCOMPARE(Plan::rateRead(Plan::kBaseMessages[1]), QByteArray("PQTMCFGMSGRATE,R,RTCM3-1005"));
    const GPSCommandSequence nmea = Plan::rateCommands(Plan::kNmeaMessages);
    // Four messages give eight commands: each write at an even index is followed by the read that
    // verifies it. The label is the bare body, while the bytes carry $, checksum and line end.
    QCOMPARE(nmea.commands.size(), 8);
    QCOMPARE(nmea.commands[0].label, QByteArray("PQTMCFGMSGRATE,W,GGA,1"));
    QCOMPARE(nmea.commands[1].bytes, QuectelScriptedReceiver::sentence("PQTMCFGMSGRATE,R,GGA"));
    QCOMPARE(nmea.commands[1].timeoutMs, 1000);
}

void QuectelProtocolTest::detectionEvidence()
{
    const auto describe = [](const QByteArray &line) {
        GPSFrame frame;
        frame.kind = GPSFrameKind::AsciiLine;
        frame.bytes = line;
        const std::string_view text = Quectel::describeFrame(frame);
        // The view is copied into a QByteArray here, before the frame it was given ends with the
        // lambda.
        return QByteArray(text.data(), qsizetype(text.size()));
    };
    QCOMPARE(describe(QuectelScriptedReceiver::sentence("PQTMVERNO,LG290P03AANR01A03S,2024/05/06,12:00:00")), QByteArray("$PQTM sentences"));
    // The name alone is not evidence: with a checksum that does not fit, the sentence counts for
    // nothing. A correct standard sentence and a cut-off prefix give no evidence either.
    QVERIFY(describe("$PQTMVERNO,LG290P03AANR01A03S*00\r\n").isEmpty());
    QVERIFY(describe(QuectelScriptedReceiver::sentence("GPGGA,,,,,,0,,,,,,,,")).isEmpty());
    QVERIFY(describe("$PQT").isEmpty());
}

void QuectelProtocolTest::fixedBaseCommandAgreesWithCartConvert_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("altitude");
    QTest::newRow("sydney") << -33.8688 << 151.2093 << 58.1234;
    QTest::newRow("west north") << 47.397742 << -122.0 << 488.0;
    // This point lies on the negative x axis, 6,378,137 m from the Earth's centre, so y and z are
    // zero.
    QTest::newRow("equator date line") << 0.0 << 180.0 << 0.0;
    // A ten-thousandth of a degree from the pole leaves x and y only about 11 m in size, while z
    // is more than 6,350 km.
    QTest::newRow("near the pole") << 89.9999 << 10.0 << 2500.5;
}

void QuectelProtocolTest::fixedBaseCommandAgreesWithCartConvert()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, altitude);
    const QList<double> ecef = cartConvert({QStringLiteral("-p"), QStringLiteral("9")},
                                           QStringLiteral("%1 %2 %3").arg(latitude, 0, 'f', 9).arg(longitude, 0, 'f', 9).arg(altitude, 0, 'f', 6));
    if (ecef.isEmpty()) {
        QSKIP("CartConvert not found: install geographiclib-tools (tools/install-deps.sh)");
    }

    // The receiver holds the expected coordinates (as CartConvert gives them, to 0.1 mm), but in
    // the rover role: the protocol writes the role, keeps the position and verifies both.
    QuectelHarness h;
    h.receiver.running.role = 1;
    h.receiver.running.survey = "2,0,0," + QByteArray::number(ecef[0], 'f', 4) + ',' + QByteArray::number(ecef[1], 'f', 4) + ','
                                + QByteArray::number(ecef[2], 'f', 4);
    // With consent the protocol restarts the receiver, which then runs on its flash values, so
    // both sets have to agree before the run.
    h.receiver.flash = h.receiver.running;
    QVERIFY2(h.configure(fixedBase(latitude, longitude, altitude, true)), qPrintable(h.channel().failureText()));
    for (const QByteArray &body : h.receiver.changingCommands()) {
        // Only a write of the base settings is forbidden here. The role write is expected, and a
        // fixed position needs no restart of a survey.
        QVERIFY2(!body.startsWith("PQTMCFGSVIN,W"), body.constData());
    }

    // A receiver holding another position gets the command text with four decimals.
    QuectelHarness moved;
    // The role is already right, so the position is the one thing left to change.
    moved.receiver.running.role = 2;
    moved.receiver.running.survey = "2,0,0,1.0000,2.0000,3.0000";
    moved.receiver.flash = moved.receiver.running;
    QVERIFY2(moved.configure(fixedBase(latitude, longitude, altitude, true)), qPrintable(moved.channel().failureText()));
    const QByteArray expected = "PQTMCFGSVIN,W,2,0,0," + QByteArray::number(ecef[0], 'f', 4) + ',' + QByteArray::number(ecef[1], 'f', 4) + ','
                                + QByteArray::number(ecef[2], 'f', 4);
    QVERIFY2(moved.receiver.commands.contains(expected), qPrintable(moved.receiver.changingCommands().join(' ')));
    QVERIFY(moved.evidenceCommands().contains("PQTMCFGSVIN,W (fixed position)"));
    // The first 14 characters are "PQTMCFGSVIN,W,"; what follows is the settings text, which must
    // have reached flash and not just the running values.
    QCOMPARE(moved.receiver.flash.survey, expected.mid(14));
}

void QuectelProtocolTest::unsupportedRequestsFailBeforeWriting_data()
{
    QTest::addColumn<GPSConfig>("config");
    // One second more than a day of 86,400 s.
    QTest::newRow("86401 s") << surveyIn(2.0, 86401, true);
    QTest::newRow("1000.5 m") << surveyIn(1000.5, 60, true);
    GPSConfig averaging;
    averaging.baseStation.mode = GPSBaseReceiverAveraging{120};
    // Consent is given in all three rows, so the refusal can only come from the request itself and
    // not from a missing permission.
    averaging.persistentConfiguration = true;
    QTest::newRow("receiver averaging") << averaging;
}

void QuectelProtocolTest::unsupportedRequestsFailBeforeWriting()
{
    QFETCH(GPSConfig, config);
    QuectelHarness h;
    QVERIFY(!h.configure(config));
    QCOMPARE(h.channel().failure(), Failure::ProtocolFailed);
    QVERIFY(h.channel().failureText().startsWith(QStringLiteral("Unsupported LG290P configuration: use native 1 Hz observation count")));
    // The request is checked before the receiver is even looked for, so not one identity query
    // goes out.
    QVERIFY(h.link.writes.isEmpty());
}

void QuectelProtocolTest::identityGate_data()
{
    QTest::addColumn<QByteArray>("firmware");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("LG290P03 module") << QByteArray("LG290P03AANR01A03S") << true;
    // The bare model name is not enough: the accepted answer carries the rest of the module's
    // version text behind it.
    QTest::newRow("bare LG290P03") << QByteArray("LG290P03") << false;
    QTest::newRow("LG290P02") << QByteArray("LG290P02AANR01A01S") << false;
}

void QuectelProtocolTest::identityGate()
{
    QFETCH(QByteArray, firmware);
    QFETCH(bool, accepted);
    QuectelHarness h;
    h.receiver.firmware = firmware;
    h.receiver.running = {2, kSurveySaved};
    const bool configured = h.configure(surveyIn(2.5, 60, false));
    QCOMPARE(configured, accepted);
    if (!accepted) {
        // The first rate's answer stops the search: another receiver is there.
        QCOMPARE(h.link.rateChanges.size(), 1);
        QCOMPARE(h.channel().failureText(), QStringLiteral("No verified LG290P(03) identity; receiver configuration was not changed"));
        // The identity query is the single command a foreign receiver ever sees.
        QCOMPARE(h.receiver.commands, QList<QByteArray>{"PQTMVERNO"});
    } else {
        QCOMPARE(h.protocol->receiverIdentity(), QString::fromLatin1(firmware));
    }
}

void QuectelProtocolTest::withoutConsentNothingIsWritten_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<QByteArray>("survey");
    QTest::addColumn<QString>("message");
    QTest::newRow("rover role") << 1 << kSurveySaved
                                << QStringLiteral("LG290P role mismatch: save the requested base role externally, reboot and reconnect. "
                                                  "Alternatively, explicitly allow persistent changes for this connection");
    QTest::newRow("other survey") << 2 << QByteArray("1,120,2.500000000,0,0,0")
                                  << QStringLiteral("LG290P base settings mismatch: provision/save the requested ECEF coordinates or survey "
                                                    "observation count/accuracy externally, or explicitly allow persistent changes for this "
                                                    "connection");
    // The read-back accuracy differs from the requested 2.5 by 2e-9, which already counts as other
    // settings. The empty message means that only the kind of failure is checked.
    QTest::newRow("accuracy off by 2e-9") << 2 << QByteArray("1,60,2.500000002,0,0,0") << QString();
}

void QuectelProtocolTest::withoutConsentNothingIsWritten()
{
    QFETCH(int, role);
    QFETCH(QByteArray, survey);
    QFETCH(QString, message);
    QuectelHarness h;
    // The flash values stay unset: without consent there is no restart that would load them.
    h.receiver.running = {role, survey};
    QVERIFY(!h.configure(surveyIn(2.5, 60, false)));
    // A mismatch that consent could resolve has its own failure kind, so a caller can tell it from
    // a receiver that cannot be used.
    QCOMPARE(h.channel().failure(), Failure::ConsentRequired);
    if (!message.isEmpty()) {
        QCOMPARE(h.channel().failureText(), message);
    }
    QVERIFY2(h.receiver.changingCommands().isEmpty(), qPrintable(h.receiver.changingCommands().join(' ')));
    QVERIFY(!h.protocol->isReady());
}

void QuectelProtocolTest::withConsentWritesSavesRestartsAndVerifies()
{
    QuectelHarness h;
    // Role, duration and accuracy all differ from the request, so the run has to go through both
    // saves.
    h.receiver.running = {1, "1,120,3.000000000,0,0,0,0"}; // a receiver that reports a ninth value
    h.receiver.flash = h.receiver.running;
    QVERIFY2(h.configure(surveyIn(2.5, 60, true)), qPrintable(h.channel().failureText()));
    QVERIFY(!h.channel().hasFailed());
    QVERIFY(h.protocol->isReady());

    // What reached the receiver's flash, and how: restart to read the saved role, write and save
    // the role, restart, write and save the base, restart, then the outputs.
    QCOMPARE(h.receiver.flash, (QuectelScriptedReceiver::Values{2, kSurveySaved + ",0"}));
    QCOMPARE(h.receiver.changingCommands().mid(0, 8),
             (QList<QByteArray>{"PQTMSRR", "PQTMCFGRCVRMODE,W,2", "PQTMSAVEPAR", "PQTMSRR", "PQTMCFGSVIN,W," + kSurveySaved + ",0",
                                "PQTMSAVEPAR", "PQTMSRR", "PQTMCFGMSGRATE,W,PQTMSVINSTATUS,1,1"}));
    // One restart shows which role is saved, one activates the new role and one activates the new
    // base settings.
    QCOMPARE(h.receiver.restarts, 3);
    // The key is the message name with its extra parameter, so this also shows that the 107X rate
    // was written with the 0.
    QCOMPARE(h.receiver.rates.value("RTCM3-107X,0"), QByteArray("1"));
    QCOMPARE(h.receiver.rates.value("GSV"), QByteArray("1"));

    // Every command left its evidence; the restart is sent without a reply.
    const QList<QByteArray> commands = h.evidenceCommands();
    QVERIFY(commands.contains("PQTMSRR"));
    for (const GPSConfigurationEvidence &record : h.evidence) {
        if (record.command == "PQTMSRR") {
            // No reply is expected to a restart, so its evidence may claim that it was sent, but
            // not that it was acknowledged.
            QCOMPARE(record.outcome, Outcome::Sent);
        }
    }
    // The outputs come last and each ends with its read-back, so a complete run finishes by
    // reading the rate of the last NMEA message.
    QCOMPARE(commands.last(), QByteArray("PQTMCFGMSGRATE,R,GSV"));
}

void QuectelProtocolTest::matchingReceiverIsStillRestartedWithConsent()
{
    QuectelHarness h;
    h.receiver.running = {2, kSurveySaved};
    h.receiver.flash = h.receiver.running;
    QVERIFY2(h.configure(surveyIn(2.5, 60, true)), qPrintable(h.channel().failureText()));
    // Matching running values do not show what is saved, so the permitted run restarts once to see
    // what the receiver comes up with.
    QCOMPARE(h.receiver.restarts, 1);
    QCOMPARE(h.receiver.saves, 0);
    const QList<QByteArray> changing = h.receiver.changingCommands();
    QCOMPARE(changing[0], QByteArray("PQTMSRR"));
    // Writing the same settings again starts the survey anew. No save follows, so flash is not
    // written for it.
    QCOMPARE(changing[1], "PQTMCFGSVIN,W," + kSurveySaved);
}

void QuectelProtocolTest::unchangedSurveyIsRestartedWithItsOwnSettings()
{
    // Without consent a matching receiver only gets the survey restarted, with its own read-back
    // fields, a ninth value included.
    QuectelHarness h;
    h.receiver.running = {2, "1,60,2.5,0,0,0,0"};
    QVERIFY2(h.configure(surveyIn(2.5, 60, false)), qPrintable(h.channel().failureText()));
    // The accuracy goes back as "2.5", just as the receiver gave it, and not in the nine-decimal
    // form that the protocol uses for its own settings.
    QCOMPARE(h.receiver.changingCommands().first(), QByteArray("PQTMCFGSVIN,W,1,60,2.5,0,0,0,0"));
    QVERIFY(h.evidenceCommands().contains("PQTMCFGSVIN,W (survey restart)"));
    QCOMPARE(h.receiver.restarts, 0);
    QCOMPARE(h.receiver.saves, 0);
}

void QuectelProtocolTest::flashNotes_data()
{
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<QString>("message");

    // With no answer to the save, nobody knows whether flash was written, so the text says that it
    // may have been. A refused save, in the next row, is certain and carries no such note.
    QTest::newRow("save times out after writing")
        << QByteArray("silent PQTMSAVEPAR")
        << QStringLiteral("The latest flash save may have taken effect. LG290P role save failed; receiver activation is not verified")
               + kFlashNote;
    QTest::newRow("save refused") << QByteArray("refused PQTMSAVEPAR")
                                  << QStringLiteral("LG290P role save failed; receiver activation is not verified");
    QTest::newRow("no banner after the saved role")
        << QByteArray("no boot")
        << QStringLiteral("An LG290P flash save was acknowledged. LG290P saved role could not be verified after restart") + kFlashNote;
    // The role save has been acknowledged by the time PQTMCFGSVIN is refused, so the message must
    // admit the flash change before it names the failed step.
    QTest::newRow("base write refused after the role save")
        << QByteArray("refused PQTMCFGSVIN")
        << QStringLiteral("An LG290P flash save was acknowledged. LG290P base settings query failed; no base change was attempted") + kFlashNote;
}

void QuectelProtocolTest::flashNotes()
{
    QFETCH(QByteArray, fault);
    QFETCH(QString, message);
    QuectelHarness h;
    // The receiver starts as a rover, which forces a role write and its save; a matching role
    // would never reach these faults.
    h.receiver.running = {1, "1,120,3.000000000,0,0,0"};
    h.receiver.flash = h.receiver.running;
    if (fault.startsWith("silent ")) {
        // Seven characters are "silent " and eight, below, are "refused "; what remains is the
        // command name.
        h.receiver.silent.insert(fault.mid(7));
    } else if (fault.startsWith("refused ")) {
        h.receiver.refused.insert(fault.mid(8));
    }
    if (fault == "no boot") {
        // The first restart (to read the saved role) comes back; the one after the save does not.
        h.link.afterWrite = [&h, inner = h.link.afterWrite](const QByteArray &bytes) {
            // Evaluated on each write: as long as no restart has happened the receiver may boot,
            // so the first restart succeeds and any later one stays without a banner.
            h.receiver.bootsAfterRestart = h.receiver.restarts == 0;
            // The receiver's own handler runs last, because it performs the restart and must find
            // the flag already set.
            inner(bytes);
        };
    }
    QVERIFY(!h.configure(surveyIn(2.5, 60, true)));
    QCOMPARE(h.channel().failure(), Failure::ProtocolFailed);
    QCOMPARE(h.channel().failureText(), message);
    QVERIFY(!h.protocol->isReady());
}

void QuectelProtocolTest::refusedRestartIsNamed()
{
    QuectelHarness h;
    h.receiver.running = {2, kSurveySaved};
    h.receiver.refused.insert("PQTMSRR");
    // The restart is the first changing step of a permitted run, so its refusal ends the run
    // before any write, and the text can say that nothing persistent was attempted.
    QVERIFY(!h.configure(surveyIn(2.5, 60, true)));
    QCOMPARE(h.channel().failureText(),
             QStringLiteral("LG290P saved role query after restart failed; no persistent change was attempted LG290P rejected PQTMSRR."));
}

void QuectelProtocolTest::unaskedRestartBannerIsAProtocolError()
{
    QuectelHarness h;
    h.receiver.running = {2, kSurveySaved};
    QVERIFY(h.configure(surveyIn(2.5, 60, false)));
    QVERIFY(h.protocol->isReady());

    // The banner comes without a restart command before it, as after a power loss, so the verified
    // settings can no longer be relied on.
    h.link.arrive(100'000, h.receiver.banner());
    h.pumpFor(500);
    QCOMPARE(h.channel().failure(), Failure::ProtocolFailed);
    QCOMPARE(h.channel().failureText(), QStringLiteral("LG290P restarted; its base configuration is no longer verified"));
    QVERIFY(!h.protocol->isReady());
}

void QuectelProtocolTest::surveyStatusAcrossWeekWrap()
{
    QuectelHarness h;
    GPSBaseStationConfig base;
    base.mode = GPSBaseSurveyIn{2.5, 60};
    // Puts the protocol into its configured state without any command exchange, so only the
    // decoding of status sentences is under test.
    QVERIFY(h.protocol->assumeConfigured(base, h.sink()));
    const double x = -4646093.5671, y = 2553229.5852, z = -3534404.7797;
    const auto status = [&](quint32 tow, int observations) {
        // The link clock moves on by 1 s for each status whatever its time of week, so a status is
        // ignored for its own time and not for its arrival.
        h.link.nowUs += 1'000'000;
        h.feed(QuectelScriptedReceiver::surveyStatus(tow, 1, observations, 60, x, y, z, 1.23456));
    };
    // Times are compared modulo the week of 604,800,000 ms. From 604,799,000 to 0 is 1,000 ahead
    // and counts. From 0 to 604,700,000 is 100,000 back, and 302,400,000 is exactly half a week,
    // where forward and back cannot be told apart.
    status(604'799'000, 10);       // last second of the week
    status(0, 11);                 // the week wraps
    status(0, 12);                 // the same time again: ignored
    status(604'700'000, 13);       // back in time: ignored
    status(302'400'000, 14);       // half a week on: ignored
    // Measured from the last accepted time, 0, this is 1 s ahead. Had the half-week status been
    // stored, it would be 302,401,000 ms ahead, more than half a week, and would be ignored.
    status(1'000, 15);             // one second on

    QList<qint64> durations;
    for (const GPSSurveyReport &report : h.events<GPSSurveyReport>()) {
        durations.append(report.durationS);
        QVERIFY(report.active);
        QVERIFY(!report.valid);
        // The accuracy comes through to the millimetre: 1.23456 is reported as 1.235.
        QCOMPARE(report.accuracyM, std::optional<double>(1.235));
    }
    QCOMPARE(durations, (QList<qint64>{10, 11, 15}));
}

void QuectelProtocolTest::surveyStatusGatesCorrections()
{
    QuectelHarness h;
    h.receiver.running = {2, kSurveySaved};
    QVERIFY(h.configure(surveyIn(2.5, 60, false)));
    const double x = -4646093.5671, y = 2553229.5852, z = -3534404.7797;
    // An RTCM 1005 frame: 19 payload bytes and its CRC-24Q.
    QByteArray rtcm = QByteArray::fromHex("D30013") + QByteArray::fromHex("3ED0") + QByteArray(17, '\x11');
    // D3 is the preamble, 0013 the length of 19, and 3ED, the top twelve bits of the payload, is
    // 1005. The two type bytes and 17 filler bytes make up the 19. The CRC covers the three header
    // bytes too.
    const quint32 crc = rtcmCrc24q(rtcm);
    // The 24-bit CRC goes out with its high byte first; each conversion to char keeps the low
    // eight bits of the shifted value.
    rtcm += char(crc >> 16);
    rtcm += char(crc >> 8);
    rtcm += char(crc);
    const auto rtcmEvents = [&h] { return h.events<GPSRtcmFrameEvent>().size(); };

    h.feed(QuectelScriptedReceiver::surveyStatus(1000, 1, 30, 60, x, y, z, 0.9));
    h.feed(rtcm);
    QCOMPARE(rtcmEvents(), 0); // survey still running

    h.link.nowUs += 1'000'000;
    // State 2 with 60 of 60 observations is a finished survey; state 1 above, with 30 of 60, was
    // still running.
    h.feed(QuectelScriptedReceiver::surveyStatus(2000, 2, 60, 60, x, y, z, 0.8));
    QVERIFY(h.protocol->forwardsRtcm());
    h.feed(rtcm);
    // One event and not two: the frame that arrived during the survey was dropped, not held back
    // for later delivery.
    QCOMPARE(rtcmEvents(), 1);
    const GPSSurveyReport last = h.events<GPSSurveyReport>().last();
    QVERIFY(last.valid);
    QVERIFY(!last.active);
    QCOMPARE(last.durationS, 60);

    // A status for another configured duration is not this survey's: status cleared, RTCM held.
    h.link.nowUs += 1'000'000;
    // The status is complete in itself, with 90 of 90 observations, but this base was configured
    // for 60.
    h.feed(QuectelScriptedReceiver::surveyStatus(3000, 2, 90, 90, x, y, z, 0.8));
    QVERIFY(!h.protocol->forwardsRtcm());
    h.feed(rtcm);
    QCOMPARE(rtcmEvents(), 1);
    QVERIFY(!h.events<GPSSurveyReport>().last().valid);
}

void QuectelProtocolTest::surveyPositionAgreesWithCartConvert()
{
    // With x and y both negative the longitude is near -118 degrees. An arctangent of y/x that
    // ignored the signs would give 62.
    const double x = -2485073.1837, y = -4673742.9050, z = 3546502.4831;
    // The option -r reverses the conversion, so the tool takes x, y and z and prints latitude,
    // longitude and height.
    const QList<double> geodetic = cartConvert({QStringLiteral("-r"), QStringLiteral("-p"), QStringLiteral("9")},
                                               QStringLiteral("%1 %2 %3").arg(x, 0, 'f', 4).arg(y, 0, 'f', 4).arg(z, 0, 'f', 4));
    if (geodetic.isEmpty()) {
        QSKIP("CartConvert not found: install geographiclib-tools (tools/install-deps.sh)");
    }
    QuectelHarness h;
    GPSBaseStationConfig base;
    base.mode = GPSBaseSurveyIn{2.5, 60};
    QVERIFY(h.protocol->assumeConfigured(base, h.sink()));
    h.feed(QuectelScriptedReceiver::surveyStatus(5000, 1, 20, 60, x, y, z, 0.5));
    const GPSSurveyReport report = h.events<GPSSurveyReport>().last();
    // A billionth of a degree is about 0.1 mm on the ground, the same margin as the 1e-4 m allowed
    // for the altitude.
    QVERIFY2(qAbs(report.latitude - geodetic[0]) < 1e-9, qPrintable(QString::number(report.latitude, 'f', 12)));
    QVERIFY2(qAbs(report.longitude - geodetic[1]) < 1e-9, qPrintable(QString::number(report.longitude, 'f', 12)));
    QVERIFY2(qAbs(report.altitude - geodetic[2]) < 1e-4, qPrintable(QString::number(report.altitude, 'f', 6)));
}

void QuectelProtocolTest::fixedBaseStatusMustMatchThePosition()
{
    QuectelHarness h;
    GPSBaseStationConfig base;
    base.mode = GPSBaseFixed{-33.8688, 151.2093, 58.1234, 0.0f};
    QVERIFY(h.protocol->assumeConfigured(base, h.sink()));
    // The geodetic position of the configuration, already converted to Earth-centred coordinates
    // by the protocol; these are what a status is compared with.
    const Quectel::Ecef at = h.protocol->basePosition();

    // An offset of 0.4 mm still counts as the configured position, while the 2 mm used below does
    // not. A fixed base has no survey, so both observation counts are zero.
    h.feed(QuectelScriptedReceiver::surveyStatus(1000, 2, 0, 0, at.x, at.y, at.z + 0.0004, 0));
    QVERIFY(h.events<GPSSurveyReport>().last().valid);
    QVERIFY(h.protocol->forwardsRtcm());

    h.link.nowUs += 1'000'000;
    h.feed(QuectelScriptedReceiver::surveyStatus(2000, 2, 0, 0, at.x, at.y, at.z + 0.002, 0));
    const GPSSurveyReport cleared = h.events<GPSSurveyReport>().last();
    QVERIFY(!cleared.valid);
    QVERIFY(!cleared.active);
    // Clearing the status also clears its position: the latitude becomes NaN, so an old coordinate
    // cannot be taken for a current one.
    QVERIFY(qIsNaN(cleared.latitude));
    QVERIFY(!h.protocol->forwardsRtcm());
}

void QuectelProtocolTest::statusGoesStale()
{
    QuectelHarness h;
    GPSBaseStationConfig base;
    base.mode = GPSBaseSurveyIn{2.5, 60};
    QVERIFY(h.protocol->assumeConfigured(base, h.sink()));
    const double x = -4646093.5671, y = 2553229.5852, z = -3534404.7797;
    h.feed(QuectelScriptedReceiver::surveyStatus(1000, 2, 60, 60, x, y, z, 0.8));
    QVERIFY(h.protocol->forwardsRtcm());
    const int before = h.events<GPSSurveyReport>().size();

    h.link.nowUs += 5'000'000;
    // Feeding nothing still makes the protocol check the age of the last status, so corrections
    // stop even when the receiver has gone silent.
    h.feed({});
    QVERIFY(h.protocol->forwardsRtcm()); // exactly 5 s old is still fresh
    // One microsecond takes the age to 5,000,001, past the limit of 5,000,000, which itself still
    // counts as fresh.
    h.link.nowUs += 1;
    h.feed({});
    QVERIFY(!h.protocol->forwardsRtcm());
    // Going stale is announced once, by a single report that is no longer valid.
    QCOMPARE(h.events<GPSSurveyReport>().size(), before + 1);
    QVERIFY(!h.events<GPSSurveyReport>().last().valid);
}

void QuectelProtocolTest::badInputDoesNotCrash_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("role with too many commas") << QByteArray("PQTMCFGRCVRMODE") << QByteArray("PQTMCFGRCVRMODE,OK,2,,,,,,,,,,,,,,,,");
    QTest::newRow("role as text") << QByteArray("PQTMCFGRCVRMODE") << QByteArray("PQTMCFGRCVRMODE,OK,base");
    QTest::newRow("fix rate as text") << QByteArray("PQTMCFGFIXRATE") << QByteArray("PQTMCFGFIXRATE,OK,1000ms");
    // The name, OK and five values make seven fields; a usable answer has eight, or nine with the
    // extra value.
    QTest::newRow("base with seven fields") << QByteArray("PQTMCFGSVIN") << QByteArray("PQTMCFGSVIN,OK,1,60,2.5,0,0");
    // The value equals the requested 2.5, so it is the notation that makes the reply unusable.
    QTest::newRow("base with exponent") << QByteArray("PQTMCFGSVIN") << QByteArray("PQTMCFGSVIN,OK,1,60,2.5e0,0,0,0");
    QTest::newRow("base accuracy negative") << QByteArray("PQTMCFGSVIN") << QByteArray("PQTMCFGSVIN,OK,1,60,-2.5,0,0,0");
    QTest::newRow("over-long line") << QByteArray("PQTMCFGSVIN") << QByteArray("PQTMCFGSVIN,OK,1,60," + QByteArray(4000, '9'));
}

void QuectelProtocolTest::badInputDoesNotCrash()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    QuectelHarness h;
    h.receiver.running = {2, kSurveySaved};
    // The receiver gives this answer in place of its correct one, while its real settings match
    // the request, so only the reply can make the run fail.
    h.receiver.wrongReply.insert(command, reply);
    QVERIFY(!h.configure(surveyIn(2.5, 60, false)));
    // An answer that cannot be read is a protocol failure and not a request for consent, since no
    // mismatch has been established.
    QCOMPARE(h.channel().failure(), Failure::ProtocolFailed);
    QVERIFY(h.channel().failureText().startsWith(QStringLiteral("LG290P ")));
    QVERIFY(h.receiver.changingCommands().isEmpty());

    // Broken sentences after configuration: bad checksums, bad survey statuses, a restart banner of
    // another module; nothing is decoded and nothing fails.
    QuectelHarness ready;
    ready.receiver.running = {2, kSurveySaved};
    QVERIFY(ready.configure(surveyIn(2.5, 60, false)));
    // Apart from its checksum this line reports a finished survey of 60 observations. The ones
    // below have a correct checksum and break one thing each: the coordinates, the sentence
    // version and the time.
    ready.feed("$PQTMSVINSTATUS,1,1000,2,,01,60,60,1,2,3,0.5*00\r\n");
    ready.feed(QuectelScriptedReceiver::sentence("PQTMSVINSTATUS,1,1000,2,,01,60,60,x,y,z,0.5"));
    ready.feed(QuectelScriptedReceiver::sentence("PQTMSVINSTATUS,2,1000,2,,01,60,60,1,2,3,0.5"));
    // The week has 604,800,000 ms, counted from 0, so this value is one past the last valid time.
    ready.feed(QuectelScriptedReceiver::sentence("PQTMSVINSTATUS,1,604800000,2,,01,60,60,1,2,3,0.5"));
    // A restart banner of the configured module would end the ready state, as
    // unaskedRestartBannerIsAProtocolError shows; one that names another module must not.
    ready.feed(QuectelScriptedReceiver::sentence("PQTMVER,1,MODULE,LC29HDA,2024/05/06,12:00:00"));
    // Three thousand start characters without a line end: each could open a sentence, and none of
    // them ever completes one.
    ready.feed(QByteArray(3000, '$'));
    QVERIFY(!ready.channel().hasFailed());
    QVERIFY(ready.protocol->isReady());
}

QTEST_GUILESS_MAIN(QuectelProtocolTest)
#include "tst_QuectelProtocol.moc"
