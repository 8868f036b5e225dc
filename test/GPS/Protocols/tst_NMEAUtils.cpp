/*
 * Tests the NMEAUtils functions that parse sentences and compose GGA sentences. Most inputs are
 * bodies without a frame: withChecksum() adds the dollar sign, checksum and line ending,
 * parseSentence() checks that frame, and a parser for the sentence type reads the fields. The
 * tests separate a sentence that is refused from one that is accepted with some fields absent.
 * Composed sentences are checked as text, by the parser here, and by a Node script that runs as a
 * child process.
 */
#include "NMEAUtils.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtTest/QTest>

#include <cmath>

// Lets GGAInput be a column type for QTest::addColumn and QFETCH. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(NMEAUtils::GGAInput)

using namespace NMEAUtils;

namespace {

// The view does not own its bytes. A temporary QByteArray lives until the end of the full
// expression, so view(withChecksum(...)) may be passed on in one statement, but a view or a parsed
// sentence that refers to it should not be kept longer.
std::string_view view(const QByteArray &bytes)
{
    return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

// finalizeSentence() ends its result with CR LF. Those two bytes are cut off so that the given
// ending can take their place.
QByteArray withChecksum(const QByteArray &body, const QByteArray &ending = "\r\n")
{
    return finalizeSentence(view(body)).chopped(2) + ending;
}

// Gives an empty result both when the frame is refused and when the GGA rules refuse the fields,
// so a test that needs to know which must call the two parsers itself.
std::optional<NMEAGGA> ggaOf(const QByteArray &sentence)
{
    const std::optional<NMEASentence> parsed = parseSentence(view(sentence));
    return parsed ? parseGGA(*parsed) : std::nullopt;
}

const QByteArray kMunichBody = "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";

} // namespace

class NMEAUtilsTest : public QObject
{
    Q_OBJECT

private slots:
    void ggaDecodesEveryField();
    void sentenceEnvelope_data();
    void sentenceEnvelope();
    void ggaRules_data();
    void ggaRules();
    void ggaQualityCodes();
    void timeOfDay_data();
    void timeOfDay();
    void otherSentences();
    void composeFormatsFields_data();
    void composeFormatsFields();
    void composeRefusesBadInput_data();
    void composeRefusesBadInput();
    void composedSentencesParseAlikeInAnIndependentParser();
};

void NMEAUtilsTest::ggaDecodesEveryField()
{
    // 4807.038 N is 48 + 7.038 / 60 = 48.1173, and 01131.000 E is 11 + 31 / 60, about 11.516667.
    const std::optional<NMEAGGA> gga = ggaOf(withChecksum(kMunichBody));
    QVERIFY(gga);
    QCOMPARE(gga->latitude, 48.1173);
    // The expected value is rounded to six decimals, so an exact comparison would fail.
    QVERIFY(std::abs(gga->longitude - 11.516667) < 1e-6);
    QCOMPARE(gga->fixQuality, 1);
    QCOMPARE(gga->satellites, std::optional<int>(8));
    QCOMPARE(gga->hdop, 0.9);
    QCOMPARE(gga->altitudeMsl, 545.4);
    QCOMPARE(gga->geoidSeparation, 46.9);
}

// Covers only the frame: dollar sign, characters, address, field count and checksum. The fields
// themselves are not judged here.
void NMEAUtilsTest::sentenceEnvelope_data()
{
    QTest::addColumn<QByteArray>("sentence");
    QTest::addColumn<bool>("accepted");

    const QByteArray good = withChecksum(kMunichBody);
    QTest::newRow("with CR LF") << good << true;
    QTest::newRow("without CR LF") << good.chopped(2) << true;
    QTest::newRow("LF only") << (good.chopped(2) + "\n") << true;
    // The checksum of the Munich sentence is 47 and has no letter. Changing the time to 123520
    // makes it 4D, so that upper and lower case can be compared.
    QTest::newRow("lower-case checksum") << QByteArray("$GPGGA,123520,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*4d\r\n") << true;
    QTest::newRow("upper-case checksum") << QByteArray("$GPGGA,123520,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*4D") << true;
    QByteArray wrong = good;
    // Size minus 3 is the last checksum digit, before CR and LF. Choosing '1' only when it is '0'
    // makes sure that the digit really changes.
    wrong[wrong.size() - 3] = (wrong[wrong.size() - 3] == '0') ? '1' : '0';
    QTest::newRow("wrong checksum") << wrong << false;
    QTest::newRow("no checksum") << ("$" + kMunichBody) << false;
    // Cutting three bytes removes CR LF and one checksum digit, and the line ending is then put
    // back.
    QTest::newRow("one checksum digit") << (good.chopped(3) + "\r\n") << false;
    QTest::newRow("no dollar") << good.mid(1) << false;
    QTest::newRow("control byte in body") << withChecksum("GPGGA,1\x01") << false;
    QTest::newRow("four-character address") << withChecksum("GPGG,1,2") << false;
    // The address counts as a field: GPGGA and 32 commas make 33 fields, one over the limit.
    // Without the last comma there are 32, which is accepted although all the fields after the
    // address are empty.
    QByteArray thirtyThree = "GPGGA";
    for (int i = 1; i < 33; ++i) {
        thirtyThree += ",";
    }
    QTest::newRow("33 fields") << withChecksum(thirtyThree) << false;
    QTest::newRow("32 fields") << withChecksum(thirtyThree.chopped(1)) << true;
}

void NMEAUtilsTest::sentenceEnvelope()
{
    QFETCH(QByteArray, sentence);
    QFETCH(bool, accepted);
    QCOMPARE(parseSentence(view(sentence)).has_value(), accepted);
}

// Separates faults that only blank one value from those that refuse the sentence. In rows with
// accepted set to false the remaining columns are placeholders.
void NMEAUtilsTest::ggaRules_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("latitude");   // NaN: expected NaN
    QTest::addColumn<int>("satellites");    // -1: absent
    QTest::addColumn<double>("hdop");
    QTest::addColumn<double>("altitude");

    const double nan = qQNaN();
    QTest::newRow("empty HDOP") << QByteArray("GPGGA,123519,4807.038,N,01131.000,E,1,08,,545.4,M,46.9,M,,") << true << 48.1173 << 8 << nan << 545.4;
    // A negative HDOP is treated like an empty one: the value becomes NaN and the rest of the
    // sentence stays usable.
    QTest::newRow("negative HDOP") << QByteArray("GPGGA,123519,4807.038,N,01131.000,E,1,08,-1,545.4,M,46.9,M,,") << true << 48.1173 << 8 << nan << 545.4;
    // With quality 0 the position may be missing. The next row has the same empty position with
    // quality 1 and is refused, because a fix must say where it is. The count 00 is a real 0, not
    // an absent value.
    QTest::newRow("no fix, no position") << QByteArray("GPGGA,123519,,,,,0,00,,,M,,M,,") << true << nan << 0 << nan << nan;
    QTest::newRow("fix without position") << QByteArray("GPGGA,123519,,,,,1,08,0.9,545.4,M,46.9,M,,") << false << nan << -1 << nan << nan;
    // Text in the satellite field only makes the count absent, whereas the number 300 in the next
    // row refuses the sentence. S and W turn the signs.
    QTest::newRow("satellites not a number") << QByteArray("GPGGA,123519,4807.038,S,01131.000,W,1,xx,0.9,545.4,M,46.9,M,,") << true << -48.1173 << -1 << 0.9 << 545.4;
    QTest::newRow("300 satellites") << QByteArray("GPGGA,123519,4807.038,N,01131.000,E,1,300,0.9,545.4,M,46.9,M,,") << false << nan << -1 << nan << nan;
    QTest::newRow("12 fields") << QByteArray("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9") << false << nan << -1 << nan << nan;
    // An altitude is used only with the unit M. Feet are not converted: the altitude becomes NaN.
    QTest::newRow("altitude in feet") << QByteArray("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,F,46.9,M,,") << true << 48.1173 << 8 << 0.9 << nan;
    // 60 minutes are refused and not carried into the next degree.
    QTest::newRow("minutes 60") << QByteArray("GPGGA,123519,4860.000,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") << false << nan << -1 << nan << nan;
    QTest::newRow("latitude over 90") << QByteArray("GPGGA,123519,9100.000,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") << false << nan << -1 << nan << nan;
    // Codes 0 to 8 are accepted, as ggaQualityCodes() shows, and 9 is the first one refused.
    QTest::newRow("quality 9") << QByteArray("GPGGA,123519,4807.038,N,01131.000,E,9,08,0.9,545.4,M,46.9,M,,") << false << nan << -1 << nan << nan;
    QTest::newRow("plus-minus sign") << QByteArray("GPGGA,123519,+-4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") << false << nan << -1 << nan << nan;
    QTest::newRow("other talker") << QByteArray("GNGGA,123519,4807.038,N,01131.000,E,4,12,0.5,545.4,M,46.9,M,,") << true << 48.1173 << 12 << 0.5 << 545.4;
}

void NMEAUtilsTest::ggaRules()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, accepted);
    QFETCH(double, latitude);
    QFETCH(int, satellites);
    QFETCH(double, hdop);
    QFETCH(double, altitude);

    const std::optional<NMEAGGA> gga = ggaOf(withChecksum(body));
    QCOMPARE(gga.has_value(), accepted);
    // A refused row is finished here, and there is no value to read below.
    if (!gga) {
        return;
    }
    // NaN is not equal to itself, so two NaNs have to be matched explicitly. If only one side is
    // NaN, the difference is NaN and the comparison is false, as it should be.
    const auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || (std::abs(a - b) < 1e-9); };
    QVERIFY2(same(gga->latitude, latitude), QByteArray::number(gga->latitude));
    // No real count is negative, so -1 can stand for an absent one.
    QCOMPARE(gga->satellites.value_or(-1), satellites);
    QVERIFY(same(gga->hdop, hdop));
    QVERIFY(same(gga->altitudeMsl, altitude));
}

// Checks the raw code, its mapping to GPSFixQuality and the fix status for the same sentence.
void NMEAUtilsTest::ggaQualityCodes()
{
    // The position in the list is the GGA code. Codes 3 and 8 map to Unknown but do not make the
    // sentence invalid, and code 7 counts as a 3D fix.
    const QList<GPSFixQuality> expected = {GPSFixQuality::NoFix,    GPSFixQuality::Fix3D,    GPSFixQuality::Differential,
                                           GPSFixQuality::Unknown,  GPSFixQuality::RTKFixed, GPSFixQuality::RTKFloat,
                                           GPSFixQuality::Extrapolated, GPSFixQuality::Fix3D, GPSFixQuality::Unknown};
    for (int code = 0; code <= 8; ++code) {
        const QByteArray body = "GPGGA,123519,4807.038,N,01131.000,E," + QByteArray::number(code) + ",08,0.9,545.4,M,46.9,M,,";
        const std::optional<NMEAGGA> gga = ggaOf(withChecksum(body));
        QVERIFY(gga);
        QCOMPARE(gga->fixQuality, code);
        QCOMPARE(fixQualityFromGGA(code), expected[code]);
        // The optional may be dereferenced without a check because ggaOf() has just parsed the
        // same sentence.
        const std::optional<NMEAFixStatus> status = parseFixStatus(*parseSentence(view(withChecksum(body))));
        QVERIFY(status);
        // Any code other than 0 counts as a fix here, also those whose quality is Unknown.
        QCOMPARE(status->hasFix, code != 0);
        QCOMPARE(status->timeOfDayMs, std::optional<int>(12 * 3600000 + 35 * 60000 + 19000));
    }
    // The mapping accepts any number and answers Unknown, although parseGGA() refuses code 9
    // before it gets that far.
    QCOMPARE(fixQualityFromGGA(9), GPSFixQuality::Unknown);
}

// The result is in milliseconds since midnight. Digits after the third decimal are cut off, not
// rounded, and shorter fractions are scaled, so .5 means 500 ms.
void NMEAUtilsTest::timeOfDay_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<int>("ms"); // -1: refused
    QTest::newRow("fraction truncated to ms") << QByteArray("123519.12345") << 45319123;
    QTest::newRow("whole seconds") << QByteArray("000000") << 0;
    QTest::newRow("one fractional digit") << QByteArray("235959.5") << 86399500;
    QTest::newRow("dot without digits") << QByteArray("123519.") << -1;
    // Second 60 is refused, so the largest result stays below 86400000.
    QTest::newRow("leap second") << QByteArray("235960") << -1;
    QTest::newRow("hour 24") << QByteArray("240000") << -1;
    QTest::newRow("five digits") << QByteArray("12351") << -1;
    QTest::newRow("letter in fraction") << QByteArray("123519.1a") << -1;
}

void NMEAUtilsTest::timeOfDay()
{
    QFETCH(QByteArray, field);
    QFETCH(int, ms);
    QCOMPARE(parseTimeOfDay(view(field)).value_or(-1), ms);
}

// One or two cases for each of the remaining parsers, with the rules that are easy to break.
void NMEAUtilsTest::otherSentences()
{
    // ZDA: 29 February exists in 2000 and 2024, not in 2100.
    QVERIFY(parseZDA(*parseSentence(view(withChecksum("GPZDA,201530.00,29,02,2000,00,00")))));
    // 2100 can be divided by 100 but not by 400, so it is no leap year. 2000 can be divided by
    // 400, so the same day is valid above.
    QVERIFY(!parseZDA(*parseSentence(view(withChecksum("GPZDA,201530.00,29,02,2100,00,00")))));
    const std::optional<NMEAZDA> zda = parseZDA(*parseSentence(view(withChecksum("GPZDA,201530.00,04,07,2024,00,00"))));
    QVERIFY(zda);
    QCOMPARE(zda->year, 2024);
    QCOMPARE(zda->timeOfDayMs, std::optional<int>(20 * 3600000 + 15 * 60000 + 30000));

    const std::optional<NMEARMC> rmc =
        parseRMC(*parseSentence(view(withChecksum("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"))));
    QVERIFY(rmc);
    // The sentence has knots, the result has metres per second: 22.4 knots are about 11.52.
    QVERIFY(std::abs(rmc->speedMps - 22.4 * 0.5144444444444445) < 1e-9);
    QCOMPARE(rmc->courseDeg, 84.4);
    // Status V refuses the whole RMC, even though its position and speed are well formed.
    QVERIFY(!parseRMC(*parseSentence(view(withChecksum("GPRMC,123519,V,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W")))));

    QVERIFY(parseGLL(*parseSentence(view(withChecksum("GPGLL,4916.45,N,12311.12,W,225444,A")))));
    const std::optional<NMEAGST> gst = parseGST(*parseSentence(view(withChecksum("GPGST,024603.00,3.2,6.6,4.7,47.3,3.0,4.0,5.8"))));
    QVERIFY(gst);
    // Deviations of 3.0 and 4.0 in latitude and longitude give 5.0, the root of 9 + 16.
    QCOMPARE(gst->horizontalAccuracy, 5.0);
    QCOMPARE(gst->verticalAccuracy, 5.8);
    // Mode 1 is no fix. parseFixStatus() still returns a value, so "no fix" and "not readable"
    // stay distinct.
    const std::optional<NMEAFixStatus> gsa = parseFixStatus(*parseSentence(view(withChecksum("GPGSA,A,1,,,,,,,,,,,,,,,"))));
    QVERIFY(gsa && !gsa->hasFix);

    QVERIFY(std::isnan(parseDegreesMinutes(4860.0)));
    // The sign belongs to the whole value: 48 degrees and 30 minutes give 48.5, then negated.
    // Applying the minutes to -48 with their own sign would give -47.5.
    QCOMPARE(parseDegreesMinutes(-4830.0), -48.5);
    // The order is day, month and two-digit year. 2023 has no 29 February, while the year 24 is
    // read as 2024.
    QVERIFY(!parseDate("290223"));
    QCOMPARE(parseDate("290224"), std::optional<QDate>(QDate(2024, 2, 29)));
}

// The minutes have four decimals and two digits before the point. Example: 0.8688 degrees * 60 =
// 52.128, written 3352.1280 with the degrees.
void NMEAUtilsTest::composeFormatsFields_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<QByteArray>("fields");
    QTest::newRow("sydney") << -33.8688 << 151.2093 << QByteArray(",3352.1280,S,15112.5580,E,");
    // 0.99999999 degrees are 59.9999994 minutes, which round to 60.0000. Without the carry the
    // text would be 4860.0000, a value that the parser refuses.
    QTest::newRow("minutes carry into degrees") << 48.99999999 << -0.5 << QByteArray(",4900.0000,N,00030.0000,W,");
    // 7.038 minutes need a leading zero. Without it, 487.0380 would read as 4 degrees.
    QTest::newRow("small minutes padded") << 48.1173 << 11.516666666 << QByteArray(",4807.0380,N,01131.0000,E,");
}

void NMEAUtilsTest::composeFormatsFields()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(QByteArray, fields);
    GGAInput input;
    input.latitude = latitude;
    input.longitude = longitude;
    input.fixQuality = 1;
    // A time with single digits only shows that hours, minutes and seconds are each padded to two.
    const QByteArray sentence = composeGGA(input, QTime(7, 5, 9));
    QVERIFY2(sentence.contains(fields), sentence.constData());
    QVERIFY(sentence.startsWith("$GPGGA,070509,"));
    // No satellite count, HDOP, altitude or separation: empty fields.
    QVERIFY2(sentence.contains(",1,,,,M,,M,,*"), sentence.constData());
    QVERIFY(sentence.endsWith("\r\n"));
    // The frame and checksum written by composeGGA() must also pass the check used for received
    // sentences.
    QVERIFY(parseSentence(view(sentence)));
}

void NMEAUtilsTest::composeRefusesBadInput_data()
{
    QTest::addColumn<GGAInput>("input");
    QTest::addColumn<bool>("validTime");
    GGAInput good;
    good.latitude = 10;
    good.longitude = 20;
    const double inf = std::numeric_limits<double>::infinity();
    // Applies one change to a copy of the good input, so each row has one fault and a refusal can
    // be traced to it.
    auto with = [good](auto change) { GGAInput copy = good; change(copy); return copy; };
    // The good input is used unchanged here, so the time is the only thing to refuse.
    QTest::newRow("invalid time") << good << false;
    QTest::newRow("latitude NaN") << with([](GGAInput &i) { i.latitude = qQNaN(); }) << true;
    QTest::newRow("latitude 90.1") << with([](GGAInput &i) { i.latitude = 90.1; }) << true;
    QTest::newRow("longitude -180.1") << with([](GGAInput &i) { i.longitude = -180.1; }) << true;
    QTest::newRow("infinite altitude") << with([inf](GGAInput &i) { i.altitude = inf; }) << true;
    QTest::newRow("infinite separation") << with([inf](GGAInput &i) { i.geoidSeparation = -inf; }) << true;
    QTest::newRow("negative HDOP") << with([](GGAInput &i) { i.hdop = -0.1; }) << true;
    QTest::newRow("quality 9") << with([](GGAInput &i) { i.fixQuality = 9; }) << true;
}

// A refusal is an empty byte array, so callers have to test for that before sending. A default
// QTime is invalid.
void NMEAUtilsTest::composeRefusesBadInput()
{
    QFETCH(GGAInput, input);
    QFETCH(bool, validTime);
    QVERIFY(composeGGA(input, validTime ? QTime(1, 2, 3) : QTime()).isEmpty());
}

// nmea-simple, an independent NMEA implementation, reads the composed sentences to the same
// values as the inputs and as this parser.
void NMEAUtilsTest::composedSentencesParseAlikeInAnIndependentParser()
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    // Without Node the test fails instead of being skipped, so the comparison cannot drop out
    // unnoticed.
    QVERIFY2(!node.isEmpty(), "node is needed (tools/install-deps.sh)");
    const QString source = qEnvironmentVariable("MOX_TEST_SOURCE_DIR");

    struct Case { double lat, lon, alt, sep, hdop; quint32 quality; int satellites; };
    // The cases cover all four sign combinations, values next to zero and to the limits, a count
    // above 12, a count of 0, and a position with quality 0.
    const QList<Case> cases = {
        {-33.8688, 151.2093, 58.3, 22.1, 0.8, 4, 17},
        {48.1173, 11.516667, 545.4, 46.9, 0.9, 1, 8},
        {0.000001, -0.000001, -12.5, -30.2, 12.3, 5, 5},
        {-89.99999, 179.99999, 8848.9, 0.0, 1.0, 2, 0},
        {64.5, -147.25, 130.0, 10.0, 2.5, 0, 3},
    };
    QByteArray input;
    QList<QByteArray> sentences;
    for (const Case &c : cases) {
        GGAInput gga;
        gga.latitude = c.lat;
        gga.longitude = c.lon;
        gga.altitude = c.alt;
        gga.geoidSeparation = c.sep;
        gga.hdop = c.hdop;
        gga.fixQuality = c.quality;
        gga.satellites = c.satellites;
        const QByteArray sentence = composeGGA(gga, QTime(23, 59, 58));
        QVERIFY(!sentence.isEmpty());
        sentences.append(sentence);
        // One sentence per line, without its CR, because the answers are matched to the sentences
        // by line number below.
        input += sentence.trimmed() + '\n';
    }

    QProcess peer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The variable is added to a copy of the system environment, so the child keeps the rest. Node
    // looks in NODE_PATH for modules that it does not find next to the script.
    environment.insert(QStringLiteral("NODE_PATH"), source + QStringLiteral("/test/npm/node_modules"));
    peer.setProcessEnvironment(environment);
    peer.start(node, {source + QStringLiteral("/test/GPS/Protocols/gga_peer.js")});
    QVERIFY(peer.waitForStarted(30000));
    peer.write(input);
    // Closing the channel gives the child the end of its input once the written data is gone. A
    // script that reads to the end would otherwise wait until the timeout.
    peer.closeWriteChannel();
    QVERIFY(peer.waitForFinished(60000));
    // The final newline is trimmed first, as split() would otherwise return an extra empty line.
    const QList<QByteArray> lines = peer.readAllStandardOutput().trimmed().split('\n');
    // This has to come before the loop, which uses one index for lines, sentences and cases. The
    // child's error output becomes the failure message.
    QVERIFY2(lines.size() == cases.size(), peer.readAllStandardError().constData());

    for (int i = 0; i < cases.size(); ++i) {
        const QJsonObject peerValues = QJsonDocument::fromJson(lines[i]).object();
        // Text that is not JSON gives an empty object, in which "ok" reads as false, so it fails
        // here as well.
        QVERIFY2(peerValues.value(QStringLiteral("ok")).toBool(), lines[i].constData());
        const std::optional<NMEAGGA> ours = ggaOf(sentences[i]);
        QVERIFY(ours);
        // Four decimals of minutes: within 1e-6 degrees of the input.
        QVERIFY(std::abs(ours->latitude - cases[i].lat) < 1e-6);
        // One step of 0.0001 minutes is about 1.67e-6 degrees, so rounding is off by at most half
        // of that, 0.83e-6. Example: 0.000001 degrees are 0.00006 minutes, written as 0.0001 and
        // read back as 0.00000167.
        QVERIFY(std::abs(ours->longitude - cases[i].lon) < 1e-6);
        // Both parsers read the same text, so the rounding above plays no part and the tolerance
        // can be much tighter.
        QVERIFY(std::abs(peerValues.value(QStringLiteral("lat")).toDouble() - ours->latitude) < 1e-9);
        QVERIFY(std::abs(peerValues.value(QStringLiteral("lon")).toDouble() - ours->longitude) < 1e-9);
        QCOMPARE(peerValues.value(QStringLiteral("sats")).toInt(), ours->satellites.value_or(-1));
        QCOMPARE(peerValues.value(QStringLiteral("hdop")).toDouble(), ours->hdop);
        QCOMPARE(peerValues.value(QStringLiteral("alt")).toDouble(), ours->altitudeMsl);
        QCOMPARE(peerValues.value(QStringLiteral("sep")).toDouble(), ours->geoidSeparation);
        QCOMPARE(peerValues.value(QStringLiteral("time")).toString(), QStringLiteral("23:59:58"));
    }
}

// QProcess is used only with its blocking wait functions, so the test needs no running event loop.
QTEST_GUILESS_MAIN(NMEAUtilsTest)
#include "tst_NMEAUtils.moc"
