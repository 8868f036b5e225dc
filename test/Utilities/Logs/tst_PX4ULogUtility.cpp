// ULog files built by a small writer that follows the published ULog layout.

#include "PX4ULogUtility.h"

#include <QtCore/QRegularExpression>
#include <QtTest/QTest>

#include <cstring>
#include <limits>

namespace {

// The template type sets the field width, so a wrong argument type would shift all later fields.
// The bytes are copied in host order, which is little-endian on a little-endian host.
template<typename T>
void appendULogLE(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

// Appends messages to log in call order, with the file header and flag message written on
// construction. Formats and info belong before the first subscribe(), which begins the data
// section; one test breaks that order on purpose. log is public so that tests can cut it or add
// damage.
class ULogWriter
{
public:
    ULogWriter()
    {
        // The file header has 16 bytes: 7 of magic, 1 version byte and an 8-byte start time.
        log.append(reinterpret_cast<const char *>(ULogReader::fileMagic), 7);
        log.append(char(1));
        appendULogLE(log, quint64(123456));
        // The flag message has 40 bytes; all zero means no flags and no appended data.
        QByteArray flags(40, '\0');
        message('B', flags);
    }
    // The 16-bit size counts the payload alone, without the 3 bytes of size and type, so a payload
    // is limited to 65535 bytes.
    void message(char type, const QByteArray &payload)
    {
        appendULogLE(log, quint16(payload.size()));
        log.append(type);
        log.append(payload);
    }
    void format(const QByteArray &text) { message('F', text); }
    // The key is preceded by its length in one byte. The value takes the rest of the message,
    // without a terminator.
    void info(const QByteArray &key, const QByteArray &value) { message('I', QByteArray(1, char(key.size())) + key + value); }
    void subscribe(uint16_t msgId, const QByteArray &name)
    {
        // The leading byte is the instance number, here 0 in every subscription; two subscriptions
        // to one name differ by their message id.
        QByteArray p(1, '\0');
        appendULogLE(p, msgId);
        message('A', p + name);
    }
    // The fields must already be packed in the order of the subscribed format, as nothing here
    // checks them.
    void data(uint16_t msgId, const QByteArray &fields)
    {
        QByteArray p;
        appendULogLE(p, msgId);
        message('D', p + fields);
    }
    // A fixed byte pattern a reader can search for to pick up the log again after damage.
    void sync() { message('S', QByteArray(reinterpret_cast<const char *>(ULogReader::syncMagic), 8)); }

    QByteArray log;
};

const QByteArray kCaptureFormat = "camera_capture:uint64_t timestamp;uint32_t seq;double lat;double lon;float alt;char[8] tag";

// Packs the fields in the order of kCaptureFormat: 8 + 4 + 8 + 8 + 4 bytes and an 8-byte tag, 40
// in all. The two must be changed together. The tag is filled up with zeros, which the reader has
// to drop to give "cam".
QByteArray capture(quint64 timestamp, quint32 seq, double lat, double lon, float alt)
{
    QByteArray p;
    appendULogLE(p, timestamp);
    appendULogLE(p, seq);
    appendULogLE(p, lat);
    appendULogLE(p, lon);
    appendULogLE(p, alt);
    p.append("cam\0\0\0\0\0", 8);
    return p;
}

struct Sample
{
    quint64 timestamp;
    quint32 seq;
    double lat;
    QString tag;
};

// Parses the log for camera_capture and copies some fields of each delivered record. The parse
// result and error text go back through the references. A non-empty extraField is read as well,
// before the sample is stored, so a callback cut short by that read would leave its sample out.
QList<Sample> collect(const QByteArray &log, bool &ok, QString &error, const QString &extraField = QString())
{
    QList<Sample> samples;
    ok = PX4ULogUtility::parseULog(log.constData(), log.size(), QStringLiteral("camera_capture"), [&](const ULogTypedDataView &view) {
        Sample s{view.valueUInt64(QStringLiteral("timestamp")), view.value<quint32>(QStringLiteral("seq")), view.value<double>(QStringLiteral("lat")),
                 view.text(QStringLiteral("tag"))};
        if (!extraField.isEmpty()) {
            (void)view.value<double>(extraField);
        }
        samples.append(s);
        return true;
    }, error);
    return samples;
}

} // namespace

class TestPX4ULogUtility : public QObject
{
    Q_OBJECT

private slots:
    void unusableBuffers();
    void deliversAllSubscriptions();
    void subscriptionBeforeFormatIgnored();
    void recoverableErrorsAreListed();
    void missingFieldLosesOnlyThatMessage();
    void craftedFormatsAreRefused_data();
    void craftedFormatsAreRefused();
    void nestedFormatsResolveAgainstTheWholeLog();
    void nestingIsBounded();
    void valuesOutOfRangeAreClamped();
};

void TestPX4ULogUtility::unusableBuffers()
{
    bool ok = true;
    QString error;
    collect(QByteArray(), ok, error);
    QVERIFY(!ok);
    QCOMPARE(error, QStringLiteral("Could not parse ULog header"));

    // Long enough for a header but with the wrong magic, which gives a different error from a
    // buffer that ends too early.
    collect(QByteArray("NotAULogFileAtAll, really"), ok, error);
    QVERIFY(!ok);
    QCOMPARE(error, QStringLiteral("Could not parse ULog"));

    // Cut inside the definitions: the header never completes.
    ULogWriter writer;
    writer.format(kCaptureFormat);
    writer.info("char[5] sys_name", "PX4ab");
    // Dropping 3 bytes cuts into the info message, so the definitions end in the middle of a
    // message.
    collect(writer.log.left(writer.log.size() - 3), ok, error);
    QVERIFY(!ok);
    QCOMPARE(error, QStringLiteral("Could not parse ULog header"));
}

void TestPX4ULogUtility::deliversAllSubscriptions()
{
    ULogWriter writer;
    writer.format("other:uint64_t timestamp;int16_t x");
    writer.format(kCaptureFormat);
    writer.subscribe(3, "other");
    writer.subscribe(5, "camera_capture");
    writer.subscribe(9, "camera_capture"); // second instance under another id
    // 10 bytes match the 8 + 2 of the "other" format, so this is a valid record that must be left
    // out by name alone.
    writer.data(3, QByteArray(10, '\x01'));
    writer.data(5, capture(1000, 1, 47.1, 8.1, 500));
    writer.data(9, capture(2000, 2, 47.2, 8.2, 510));
    writer.data(7, capture(3000, 3, 47.3, 8.3, 520)); // never subscribed
    writer.data(5, capture(4000, 4, 47.4, 8.4, 530));

    bool ok = false;
    QString error;
    const QList<Sample> samples = collect(writer.log, ok, error);
    QVERIFY(ok);
    QVERIFY(error.isEmpty());
    // Two records under id 5 and one under id 9 arrive in log order, not grouped by id.
    QCOMPARE(samples.size(), 3);
    QCOMPARE(samples.at(0).timestamp, 1000ULL);
    QCOMPARE(samples.at(1).seq, 2u);
    QCOMPARE(samples.at(2).lat, 47.4);
    QCOMPARE(samples.at(0).tag, QStringLiteral("cam"));

    // A log without the message is fine and calls nothing.
    int calls = 0;
    QVERIFY(PX4ULogUtility::parseULog(writer.log.constData(), writer.log.size(), QStringLiteral("vehicle_gps_position"),
                                      [&](const ULogTypedDataView &) { ++calls; return true; }, error));
    QCOMPARE(calls, 0);
}

void TestPX4ULogUtility::subscriptionBeforeFormatIgnored()
{
    // The format arrives (as a late definition) only after the subscription.
    ULogWriter writer;
    writer.subscribe(5, "camera_capture");
    writer.format(kCaptureFormat);
    writer.data(5, capture(1000, 1, 47.1, 8.1, 500));
    bool ok = false;
    QString error;
    // A subscription is matched with the formats known when it is read; a format that follows does
    // not revive it. Its records are skipped, and the parse still succeeds.
    QVERIFY(collect(writer.log, ok, error).isEmpty());
    QVERIFY(ok);
}

void TestPX4ULogUtility::recoverableErrorsAreListed()
{
    ULogWriter writer;
    writer.format(kCaptureFormat);
    writer.subscribe(5, "camera_capture");
    writer.data(5, capture(1000, 1, 47.1, 8.1, 500));
    // The size before appending is the offset of the first damaged byte, which the error text has
    // to name.
    const qsizetype firstDamage = writer.log.size();
    // The size field claims 5 bytes but 4 follow, so skipping by it would land inside the sync
    // message. The reader has to search for the sync pattern instead.
    writer.log.append("\x05\x00Zjunk", 7); // an unknown message type: damage
    writer.sync();
    writer.data(5, capture(2000, 2, 47.2, 8.2, 510));
    const qsizetype secondDamage = writer.log.size();
    writer.log.append("\x03\x00?abc", 6);
    writer.sync();
    writer.data(5, capture(3000, 3, 47.3, 8.3, 520));

    bool ok = false;
    QString error;
    const QList<Sample> samples = collect(writer.log, ok, error);
    QVERIFY(ok);
    QCOMPARE(samples.size(), 3);
    // Both errors are joined with a comma, although the parse succeeded and delivered all three
    // records.
    QCOMPARE(error, QStringLiteral("Message corruption detected at offset %1, Message corruption detected at offset %2").arg(firstDamage).arg(secondDamage));
}

void TestPX4ULogUtility::missingFieldLosesOnlyThatMessage()
{
    ULogWriter writer;
    writer.format(kCaptureFormat);
    writer.subscribe(5, "camera_capture");
    writer.data(5, capture(1000, 1, 47.1, 8.1, 500));
    writer.data(5, capture(2000, 2, 47.2, 8.2, 510));
    // Registered twice because each of the two records gives one warning, and an expected message
    // that does not come fails the test.
    QTest::ignoreMessage(QtWarningMsg, "Failed to parse \"camera_capture\" : \"Field not found: heading\"");
    QTest::ignoreMessage(QtWarningMsg, "Failed to parse \"camera_capture\" : \"Field not found: heading\"");
    bool ok = false;
    QString error;
    const QList<Sample> samples = collect(writer.log, ok, error, QStringLiteral("heading"));
    QVERIFY(ok);
    // Reading an unknown field does not leave the callback, so it reaches the append for both
    // records, and the parse goes on after each warning.
    QCOMPARE(samples.size(), 2);
}

void TestPX4ULogUtility::craftedFormatsAreRefused_data()
{
    QTest::addColumn<QList<QByteArray>>("formats");
    QTest::newRow("two formats naming each other")
        << QList<QByteArray>{"ring_a:uint64_t timestamp;camera_capture inner", "camera_capture:uint64_t timestamp;ring_a outer"};
    QTest::newRow("format naming itself") << QList<QByteArray>{"camera_capture:uint64_t timestamp;camera_capture again"};
    // Field sizes whose sum passes every integer width a reader might use.
    QTest::newRow("array larger than a message") << QList<QByteArray>{"camera_capture:uint8_t[2147483647] pad;uint64_t timestamp"};
    // Each array takes 2^30 * 8 = 2^33 bytes. In 32 bits both sizes wrap to 0, which would put
    // timestamp at offset 0, seemingly inside the message.
    QTest::newRow("offsets that wrap") << QList<QByteArray>{"camera_capture:uint64_t[1073741824] pad;uint64_t[1073741824] more;uint64_t timestamp"};
    // big takes 2^28 * 8 = 2^31 bytes and sixteen of them 2^35, which also wraps to 0 in 32 bits.
    // Here the overflow arises from multiplying a nested size.
    QTest::newRow("nested format of huge size")
        << QList<QByteArray>{"big:uint64_t[268435456] a", "camera_capture:big[16] blocks;uint64_t timestamp"};
}

void TestPX4ULogUtility::craftedFormatsAreRefused()
{
    // Formats are outside bytes: none of these may recurse without end or read outside the
    // message. Records of a format that cannot be resolved never reach the caller, and the
    // parse fails naming the format.
    QFETCH(QList<QByteArray>, formats);
    ULogWriter writer;
    for (const QByteArray &format : formats) {
        writer.format(format);
    }
    writer.subscribe(5, "camera_capture");
    writer.data(5, capture(1000, 1, 47.1, 8.1, 500));

    int calls = 0;
    QString error;
    // A pattern is used because the reason that follows differs from row to row, as does the end
    // of the error text below.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to resolve format"));
    const bool ok = PX4ULogUtility::parseULog(writer.log.constData(), writer.log.size(), QStringLiteral("camera_capture"),
                                              [&](const ULogTypedDataView &) {
                                                  ++calls;
                                                  return true;
                                              }, error);
    QVERIFY(!ok);
    QCOMPARE(calls, 0);
    QVERIFY2(error.startsWith(QStringLiteral("Format camera_capture cannot be resolved: ")), qPrintable(error));
}

void TestPX4ULogUtility::nestedFormatsResolveAgainstTheWholeLog()
{
    // A format built of another one of the log is read through it.
    ULogWriter writer;
    // A position takes 8 + 8 + 4 = 20 bytes, so a camera_capture record has 8 + 4 + 20 = 32.
    writer.format("position:double lat;double lon;float alt");
    writer.format("camera_capture:uint64_t timestamp;uint32_t seq;position where");
    writer.subscribe(5, "camera_capture");
    QByteArray record;
    const quint64 timestamp = 5000000;
    const quint32 seq = 7;
    const double lat = 47.5;
    const double lon = 8.5;
    const float alt = 420.0f;
    // Appended field by field because the log has no padding; copying a struct could bring in
    // alignment gaps.
    record.append(reinterpret_cast<const char *>(&timestamp), 8).append(reinterpret_cast<const char *>(&seq), 4);
    record.append(reinterpret_cast<const char *>(&lat), 8).append(reinterpret_cast<const char *>(&lon), 8).append(reinterpret_cast<const char *>(&alt), 4);
    writer.data(5, record);
    int calls = 0;
    quint32 readSeq = 0;
    QString error;
    QVERIFY2(PX4ULogUtility::parseULog(writer.log.constData(), writer.log.size(), QStringLiteral("camera_capture"),
                                       [&](const ULogTypedDataView &view) {
                                           ++calls;
                                           readSeq = view.value<quint32>(QStringLiteral("seq"));
                                           return true;
                                       }, error),
             qPrintable(error));
    QCOMPARE(calls, 1);
    QCOMPARE(readSeq, seq);
}

void TestPX4ULogUtility::nestingIsBounded()
{
    // Resolving against a table of every format: a cycle, and a chain deeper than any real log
    // nests, end with an error instead of exhausting the stack.
    QString error;
    QHash<QString, ULogMessageFormatPtr> cycle;
    // a holds b, b holds c and c holds a again. Each text parses on its own, since nested names
    // are looked up in resolve() and not in parse().
    for (const QByteArray &text : {QByteArray("a:uint8_t x;b next"), QByteArray("b:uint8_t y;c next"), QByteArray("c:a back")}) {
        const ULogMessageFormatPtr format = ULogMessageFormat::parse(text, error);
        QVERIFY(format);
        cycle.insert(format->name(), format);
    }
    QVERIFY(!cycle.value("a")->resolve(cycle, error));
    QVERIFY2(error.contains("nest"), qPrintable(error));

    QHash<QString, ULogMessageFormatPtr> chain;
    // No format repeats in this chain, so looking for cycles would not stop it; the depth itself
    // has to be limited.
    constexpr int depth = 200000;
    for (int i = 0; i < depth; ++i) {
        // Gives "f0:uint8_t v;f1 n" and so on; the last format has no nested field, so the chain
        // does end.
        const QByteArray text = "f" + QByteArray::number(i) + ":uint8_t v" + (i + 1 < depth ? ";f" + QByteArray::number(i + 1) + " n" : QByteArray());
        const ULogMessageFormatPtr format = ULogMessageFormat::parse(text, error);
        chain.insert(format->name(), format);
    }
    QVERIFY(!chain.value("f0")->resolve(chain, error));

    // A short chain resolves, with the nested size counted.
    QHash<QString, ULogMessageFormatPtr> shallow;
    // outer comes before the inner format it uses: the order does not matter, because resolve()
    // runs once the table is complete.
    for (const QByteArray &text : {QByteArray("outer:uint8_t x;inner[2] items"), QByteArray("inner:uint16_t a;float b")}) {
        const ULogMessageFormatPtr format = ULogMessageFormat::parse(text, error);
        shallow.insert(format->name(), format);
    }
    QVERIFY2(shallow.value("outer")->resolve(shallow, error), qPrintable(error));
    // inner takes 2 + 4 = 6 bytes without alignment padding, so the total is 1 + 2 * 6 = 13.
    QCOMPARE(shallow.value("outer")->size(), 1 + 2 * 6);
}

void TestPX4ULogUtility::valuesOutOfRangeAreClamped()
{
    // A number read as a narrower type is brought into that type's range (found by fuzzing:
    // converting 1e300 to an integer is undefined behaviour).
    ULogWriter writer;
    writer.format(kCaptureFormat);
    writer.subscribe(5, "camera_capture");
    // Each extreme value suits its own field and gets out of range when read as a narrower type
    // below.
    writer.data(5, capture(1000, 4000000000u, 1e300, -std::numeric_limits<double>::infinity(), 3e38f));
    int asInt = 0;
    qint64 asInt64 = 0;
    float asFloat = 0;
    quint8 seqAsByte = 0;
    QString error;
    QVERIFY(PX4ULogUtility::parseULog(writer.log.constData(), writer.log.size(), QStringLiteral("camera_capture"),
                                      [&](const ULogTypedDataView &view) {
                                          asInt = view.value<int>(QStringLiteral("lat"));
                                          asInt64 = view.value<qint64>(QStringLiteral("lon"));
                                          asFloat = view.value<float>(QStringLiteral("lat"));
                                          seqAsByte = view.value<quint8>(QStringLiteral("seq"));
                                          return true;
                                      }, error));
    QCOMPARE(asInt, std::numeric_limits<int>::max());
    QCOMPARE(asInt64, std::numeric_limits<qint64>::min());
    // The result is the largest finite float, not infinity.
    QCOMPARE(asFloat, std::numeric_limits<float>::max());
    // Clamped and not cut to the low byte: 4000000000 is 0xEE6B2800, whose low byte would give 0.
    QCOMPARE(seqAsByte, quint8(255));
}

QTEST_GUILESS_MAIN(TestPX4ULogUtility)
#include "tst_PX4ULogUtility.moc"
