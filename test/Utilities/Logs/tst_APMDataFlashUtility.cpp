// DataFlash logs built by a small writer from the format table.

#include "APMDataFlashUtility.h"

#include <QtCore/QtEndian>
#include <QtTest/QTest>

#include <cstring>

namespace {

using namespace APMDataFlashUtility;

// Cuts the text to the width, then pads it with zeros. Text that fills the width gets no
// terminator: "TEST" in 4 bytes stays "TEST", while "BAD" becomes "BAD" and one zero.
QByteArray fixedText(const QByteArray &text, int width)
{
    QByteArray out = text.left(width);
    out.append(QByteArray(width - out.size(), '\0'));
    return out;
}

// Builds 3 header bytes, type, length and 4 + 16 + 64 bytes of text, 89 bytes in all, which is the
// length the FMT record states for itself. The length argument covers the whole described message
// with its header: 21 payload bytes make 24 for TEST.
QByteArray fmtRecord(uint8_t type, uint8_t length, const QByteArray &name, const QByteArray &format, const QByteArray &columns)
{
    QByteArray r;
    r.append(char(0xA3)).append(char(0x95)).append(char(0x80));
    r.append(char(type)).append(char(length));
    r.append(fixedText(name, 4)).append(fixedText(format, 16)).append(fixedText(columns, 64));
    return r;
}

// Copies the value's memory as it stands, so the output is little-endian on a little-endian host.
// The argument's type sets the width, which is why callers cast: quint64(1) adds 8 bytes.
template<typename T>
void appendLE(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

// The payload is not checked against any format, which lets the tests build unknown and truncated
// messages.
QByteArray message(uint8_t type, const QByteArray &payload)
{
    QByteArray r;
    r.append(char(0xA3)).append(char(0x95)).append(char(type));
    return r + payload;
}

// TEST: "QBIHhf" -> TimeUS, I, V, X, Y, F (21 payload bytes)
QByteArray testPayload(quint64 time, uint8_t instance, uint32_t v, uint16_t x, int16_t y, float f)
{
    QByteArray p;
    appendLE(p, time);
    appendLE(p, instance);
    appendLE(p, v);
    appendLE(p, x);
    appendLE(p, y);
    appendLE(p, f);
    return p;
}

// FMTU: "QBNN" -> TimeUS, FmtType, UnitIds, MultIds
QByteArray fmtuPayload(uint8_t fmtType, const QByteArray &units)
{
    // 8 + 1 + 16 + 16 bytes plus the header give the 44 in the FMTU format record. The units text
    // has one character per column of the described format, and '#' marks the instance column.
    QByteArray p;
    appendLE(p, quint64(1));
    appendLE(p, fmtType);
    p.append(fixedText(units, 16)).append(fixedText("", 16));
    return p;
}

QByteArray sampleLog()
{
    QByteArray log;
    log += fmtRecord(0x80, 89, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
    log += fmtRecord(10, 24, "TEST", "QBIHhf", "TimeUS,I,V,X,Y,F");
    log += fmtRecord(11, 44, "FMTU", "QBNN", "TimeUS,FmtType,UnitIds,MultIds");
    // A length of 2 is shorter than the 3 header bytes, so this format must be refused with a
    // warning.
    log += fmtRecord(12, 2, "BAD", "", "");
    log += message(11, fmtuPayload(10, "s#----"));
    log += message(10, testPayload(1000, 0, 7, 8, -9, 1.5f));
    log += QByteArray("\x00\x11\x22", 3);                 // garbage
    // The filler bytes hold no header byte, so a reader searching for the next message cannot stop
    // inside them by mistake.
    log += message(0x55, QByteArray(20, '\x01'));          // a type without a format
    log += message(12, QByteArray(10, '\x02'));            // the ignored FMT's type
    log += message(10, testPayload(2000, 1, 70, 80, -90, -2.5f));
    log += message(10, testPayload(3000, 0, 1, 2, 3, 4.0f).left(10)); // truncated last message
    return log;
}

} // namespace

class TestAPMDataFlashUtility : public QObject
{
    Q_OBJECT

private slots:
    void noFormats();
    void formatsAndInstanceColumn();
    void iterate();
    void decodeFields();
    void truncatedMessage();
    void textFields();
    void progress();
};

void TestAPMDataFlashUtility::noFormats()
{
    QMap<uint8_t, MessageFormat> formats;
    // Two header bytes alone are too short to hold a record.
    QVERIFY(!parseFmtMessages("\xA3\x95", 2, formats));
    // One byte in front of a valid record is enough to refuse the buffer, whereas garbage further
    // inside the sample log is skipped.
    const QByteArray wrongStart = QByteArray("x") + fmtRecord(10, 24, "TEST", "Q", "T");
    QVERIFY(!parseFmtMessages(wrongStart.constData(), wrongStart.size(), formats));
    QVERIFY(formats.isEmpty());
}

void TestAPMDataFlashUtility::formatsAndInstanceColumn()
{
    const QByteArray log = sampleLog();
    QMap<uint8_t, MessageFormat> formats;
    // Besides silencing the warning, ignoreMessage() makes the test fail if the warning does not
    // come.
    QTest::ignoreMessage(QtWarningMsg, "Ignoring FMT with invalid length: \"BAD\" 2");
    QVERIFY(parseFmtMessages(log.constData(), log.size(), formats));
    // Types 0x80, 10 and 11 are kept; type 12 was refused.
    QCOMPARE(formats.size(), 3);
    const MessageFormat test = formats.value(10);
    QCOMPARE(test.name, QStringLiteral("TEST"));
    QCOMPARE(test.length, uint8_t(24));
    QCOMPARE(test.columns, QStringList({"TimeUS", "I", "V", "X", "Y", "F"}));
    // In "s#----" the '#' is at index 1, and column 1 is "I".
    QCOMPARE(test.instanceColumn, QStringLiteral("I"));
    QVERIFY(formats.value(11).instanceColumn.isEmpty());

    // '#' past the last column leaves the instance column empty
    QByteArray other = fmtRecord(10, 24, "TEST", "QBIHhf", "TimeUS,I") + fmtRecord(11, 44, "FMTU", "QBNN", "TimeUS,FmtType,UnitIds,MultIds")
        + message(11, fmtuPayload(10, "--#"));
    // The map still holds the first log's formats, with "I" for type 10, so this also shows that
    // the old entry does not survive. Here '#' is at index 2 and the format has just two columns.
    QVERIFY(parseFmtMessages(other.constData(), other.size(), formats));
    QVERIFY(formats.value(10).instanceColumn.isEmpty());
}

void TestAPMDataFlashUtility::iterate()
{
    const QByteArray log = sampleLog();
    QMap<uint8_t, MessageFormat> formats;
    QTest::ignoreMessage(QtWarningMsg, "Ignoring FMT with invalid length: \"BAD\" 2");
    QVERIFY(parseFmtMessages(log.constData(), log.size(), formats));

    QList<QMap<QString, QVariant>> tests;
    QList<uint8_t> types;
    const int count = iterateMessages(log.constData(), log.size(), formats, [&](uint8_t type, const char *payload, int length, const MessageFormat &format) {
        types.append(type);
        if (format.name == QLatin1String("TEST")) {
            tests.append(parseMessage(payload, length, format));
        }
        return true;
    });
    // 4 FMT records (FMT describes itself), 1 FMTU, 2 TEST; the truncated TEST is not counted
    QCOMPARE(count, 7);
    QCOMPARE(types, QList<uint8_t>({0x80, 0x80, 0x80, 0x80, 11, 10, 10}));
    QCOMPARE(tests.size(), 2);
    QCOMPARE(tests.at(1).value("TimeUS").toULongLong(), 2000ULL);
    QCOMPARE(tests.at(1).value("I").toInt(), 1);
    QCOMPARE(tests.at(1).value("V").toUInt(), 70u);
    QCOMPARE(tests.at(1).value("X").toInt(), 80);
    QCOMPARE(tests.at(1).value("Y").toInt(), -90);
    QCOMPARE(tests.at(1).value("F").toDouble(), -2.5);

    int calls = 0;
    // Returning false ends the iteration, and the message that stopped it is still counted, hence
    // 1.
    QCOMPARE(iterateMessages(log.constData(), log.size(), formats, [&](uint8_t, const char *, int, const MessageFormat &) { ++calls; return false; }), 1);
    QCOMPARE(calls, 1);
}

void TestAPMDataFlashUtility::decodeFields()
{
    QByteArray p;
    appendLE(p, qint32(-353000000));
    appendLE(p, qint16(-150));
    appendLE(p, quint16(0x3C00)); // half-precision 1.0
    // Above the signed 32-bit maximum of 2147483647, so reading it as signed would give a negative
    // number.
    appendLE(p, quint32(4000000000u));
    appendLE(p, qint64(-5));
    appendLE(p, 2.25);
    MessageFormat format;
    // L is a 32-bit integer divided by 1e7, so -353000000 becomes -35.3; c is a 16-bit integer
    // divided by 100, so -150 becomes -1.5. The appended values must follow the order of these
    // letters, as there is no padding or tag between them.
    format.format = QStringLiteral("LcgIqd");
    format.columns = {"Lat", "C", "G", "U", "Q", "D"};
    const QMap<QString, QVariant> values = parseMessage(p.constData(), p.size(), format);
    QCOMPARE(values.value("Lat").toDouble(), -35.3);
    QCOMPARE(values.value("C").toDouble(), -1.5);
    QCOMPARE(values.value("G").toDouble(), 1.0);
    QCOMPARE(values.value("U").toUInt(), 4000000000u);
    QCOMPARE(values.value("Q").toLongLong(), -5LL);
    QCOMPARE(values.value("D").toDouble(), 2.25);

    QTest::ignoreMessage(QtWarningMsg, "Unsupported DataFlash format character: x");
    format.format = QStringLiteral("Lx");
    // L alone could be decoded, but one unknown letter empties the whole result, since the width
    // of that field and the position of later ones are unknown.
    QVERIFY(parseMessage(p.constData(), p.size(), format).isEmpty());
    QTest::ignoreMessage(QtWarningMsg, "Invalid DataFlash message payload");
    // A null payload is refused whatever length is passed with it.
    QVERIFY(parseMessage(nullptr, 4, format).isEmpty());
}

void TestAPMDataFlashUtility::truncatedMessage()
{
    const QByteArray p = testPayload(1, 2, 3, 4, 5, 6.5f);
    QCOMPARE(p.size(), 21);
    MessageFormat format;
    format.format = QStringLiteral("QBIHhf");
    format.columns = {"TimeUS", "I", "V", "X", "Y", "F"};
    QCOMPARE(parseMessage(p.constData(), 21, format).size(), 6);
    QTest::ignoreMessage(QtWarningMsg, "Missing or truncated DataFlash value for format: f");
    // With 20 bytes the last float has 3 of its 4 bytes. The five complete fields before it are
    // given up as well, so a caller gets a full message or an empty map.
    QVERIFY(parseMessage(p.constData(), 20, format).isEmpty());
}

void TestAPMDataFlashUtility::textFields()
{
    MessageFormat format;
    format.format = QStringLiteral("nN");
    format.columns = {"Short", "Long"};
    // n takes 4 bytes and N takes 16. The first text ends at its zero byte; the second fills its
    // field exactly and has no terminator.
    QByteArray p = QByteArray("ABC\0", 4) + fixedText("sixteen chars!!!", 16);
    QMap<QString, QVariant> values = parseMessage(p.constData(), p.size(), format);
    QCOMPARE(values.value("Short").toString(), QStringLiteral("ABC"));
    QCOMPARE(values.value("Long").toString(), QStringLiteral("sixteen chars!!!"));
    // "ABCD" is followed directly by the next field, so the reader has to stop at the field width
    // and not look for a zero byte.
    p = QByteArray("ABCD") + fixedText("x", 16);
    values = parseMessage(p.constData(), p.size(), format);
    QCOMPARE(values.value("Short").toString(), QStringLiteral("ABCD"));
}

void TestAPMDataFlashUtility::progress()
{
    QByteArray log = fmtRecord(10, 24, "TEST", "QBIHhf", "TimeUS,I,V,X,Y,F");
    for (int i = 0; i < 2500; ++i) {
        log += message(10, testPayload(i, 0, 0, 0, 0, 0));
    }
    QMap<uint8_t, MessageFormat> formats;
    QVERIFY(parseFmtMessages(log.constData(), log.size(), formats));
    QList<float> fractions;
    // The FMT record itself is not counted, because this log has no format entry for type 0x80.
    QCOMPARE(iterateMessages(log.constData(), log.size(), formats, [](uint8_t, const char *, int, const MessageFormat &) { return true; },
                             [&](float f) { fractions.append(f); }),
             2500);
    // Two calls for 2500 messages fit one report per 1000. The log has 89 + 2500 * 24 = 60089
    // bytes, and the first 1000 messages end at 24089, a fraction of about 0.40.
    QCOMPARE(fractions.size(), 2);
    QVERIFY(fractions.at(0) > 0.39f && fractions.at(0) < 0.41f);
}

QTEST_GUILESS_MAIN(TestAPMDataFlashUtility)
#include "tst_APMDataFlashUtility.moc"
