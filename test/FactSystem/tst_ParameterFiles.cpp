// The readers of parameter files: the parameter pack from the vehicle (round trip and damaged
// packs) and the text file in its two forms (comments, separators, broken lines).

#include "ParameterPackFile.h"
#include "ParameterTextFile.h"

#include <QtTest/QTest>

// The pack tests start from samplePack() and change copies of it, so the byte offsets they use
// depend on its first record.
class tst_ParameterFiles : public QObject
{
    Q_OBJECT

private slots:
    void packRoundTrip();
    void damagedPack_data();
    void damagedPack();
    void textFile();

private:
    static QByteArray samplePack();
};

// Builds a pack with defaults from four records, one per type. The defaults cover three cases:
// equal to the value, different from it, and absent, which is an invalid QVariant.
QByteArray tst_ParameterFiles::samplePack()
{
    using ParameterPackFile::Record;
    QList<Record> records;
    records.append(Record{QStringLiteral("ARMING_CHECK"), ParameterPackFile::PackTypeInt32, 1, 1});
    records.append(Record{QStringLiteral("ARMING_REQUIRE"), ParameterPackFile::PackTypeInt8, -3, 1});
    records.append(Record{QStringLiteral("RC1_MIN"), ParameterPackFile::PackTypeInt16, 1100, QVariant()});
    records.append(Record{QStringLiteral("WPNAV_SPEED"), ParameterPackFile::PackTypeFloat, 1000.5f, 500.0f});
    return ParameterPackFile::build(records, true);
}

void tst_ParameterFiles::packRoundTrip()
{
    QList<ParameterPackFile::Record> records;
    QString error;
    ParameterPackFile::Header header;
    QVERIFY(ParameterPackFile::parse(samplePack(), [&records](const ParameterPackFile::Record &r) { records.append(r); }, error, &header));
    QCOMPARE(header.magic, ParameterPackFile::magicWithDefaults);
    QCOMPARE(records.count(), 4);
    QCOMPARE(records.at(1).name, QStringLiteral("ARMING_REQUIRE"));  // shares "ARMING_" with the record before
    QCOMPARE(records.at(1).value.toInt(), -3);
    QCOMPARE(records.at(2).value.toInt(), 1100);
    // A missing default must come back as invalid and not as 0 or as a copy of the value.
    QVERIFY(!records.at(2).defaultValue.isValid());
    QCOMPARE(records.at(3).value.toFloat(), 1000.5f);
    QCOMPARE(records.at(3).defaultValue.toFloat(), 500.0f);
    // Zero padding between records is allowed.
    QByteArray padded = samplePack();
    padded.append(QByteArray(5, '\0'));
    // The callback appends to the same list, so without this the count would be 8.
    records.clear();
    QVERIFY(ParameterPackFile::parse(padded, [&records](const ParameterPackFile::Record &r) { records.append(r); }, error));
    QCOMPARE(records.count(), 4);
}

// Each row is a damaged copy of the good pack. Bytes 0 to 5 are the header, with the magic at 0,
// the count in the file at 2 and the total at 4; the first record follows with its type at 6 and
// its name lengths at 7.
void tst_ParameterFiles::damagedPack_data()
{
    QTest::addColumn<QByteArray>("pack");
    const QByteArray good = samplePack();
    QByteArray badMagic = good;
    badMagic[0] = 0x11;
    QByteArray partial = good;
    partial[4] = 9;  // total differs from the count in the file
    QByteArray badType = good;
    badType[6] = 0x07;
    QByteArray longName = good;
    longName[7] = static_cast<char>(0xFF);  // common 15 + name 16
    // Count and total are lowered together to 3; changing one alone would be reported as a partial
    // pack and never reach the fourth record.
    QByteArray moreThanAnnounced = good;
    moreThanAnnounced[2] = 3;
    moreThanAnnounced[4] = 3;
    QTest::newRow("too short for a header") << good.left(4);
    QTest::newRow("wrong magic") << badMagic;
    QTest::newRow("partial pack") << partial;
    QTest::newRow("cut in a value") << good.left(good.size() - 2);
    // Ten bytes are the header, the type, the lengths and the first two letters of "ARMING_CHECK".
    QTest::newRow("cut in a name") << good.left(10);
    QTest::newRow("unknown type") << badType;
    QTest::newRow("name longer than 16") << longName;
    QTest::newRow("more records than announced") << moreThanAnnounced;
    // The header announces four records, but only padding follows.
    QTest::newRow("fewer records than announced") << good.left(6) + QByteArray(3, '\0');
}

// The callback is empty: parse() has to detect the damage and fill in the error text even when
// nobody takes the records.
void tst_ParameterFiles::damagedPack()
{
    QFETCH(QByteArray, pack);
    QString error;
    QVERIFY(!ParameterPackFile::parse(pack, {}, error));
    QVERIFY(!error.isEmpty());
}

void tst_ParameterFiles::textFile()
{
    const QString text = QStringLiteral("# Onboard parameters for Vehicle 1\r\n"
                                        "#\n"
                                        "1\t1\tARMING_CHECK\t1\t6\r\n"
                                        "\n"
                                        "   \n"
                                        "1 154 MNT_TYPE  2 2\n"
                                        "WPNAV_SPEED,1000.5\n"
                                        "only_one_field\n"
                                        "1\t1\tA_NAME_MUCH_TOO_LONG_FOR_MAVLINK\t1\t6\n"
                                        "x\ty\tODD_IDS\t3\tz\n"
                                        "three fields here\n");
    const ParameterTextFile::Result result = ParameterTextFile::parse(text);
    QCOMPARE(result.lines.count(), 4);
    QCOMPARE(result.skippedLines, 3);
    const ParameterTextFile::Line &first = result.lines.at(0);
    // Line numbers start at 1 and include comment lines.
    QCOMPARE(first.lineNumber, 3);
    QCOMPARE(first.fieldCount, 5);
    QCOMPARE(first.vehicleId, 1u);
    QCOMPARE(first.componentId, 1);
    QCOMPARE(first.name, QStringLiteral("ARMING_CHECK"));
    QCOMPARE(first.valueText, QStringLiteral("1"));
    QCOMPARE(first.mavType, 6);
    // The double blank before the value in this line does not create an empty field.
    QCOMPARE(result.lines.at(1).componentId, 154);
    QCOMPARE(result.lines.at(2).fieldCount, 2);
    // The short form has only name and value, so -1 marks the component as not given.
    QCOMPARE(result.lines.at(2).componentId, -1);
    QCOMPARE(result.lines.at(2).valueText, QStringLiteral("1000.5"));
    // Numbers that do not parse read as 0.
    QCOMPARE(result.lines.at(3).vehicleId, 0u);
    QCOMPARE(result.lines.at(3).mavType, 0);
}

// No application object is created; the parsers work on byte arrays and strings in memory.
QTEST_APPLESS_MAIN(tst_ParameterFiles)
#include "tst_ParameterFiles.moc"
