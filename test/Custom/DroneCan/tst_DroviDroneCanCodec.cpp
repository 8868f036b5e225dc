/*
 * Feeds values and fixed byte strings to the GetSet and GetNodeInfo codec functions and compares
 * the results with expected ones, then does the same for value equality and for the text form of
 * byte strings. Qt Test runs the function ending in _data first to fill a table, then calls the
 * slot of the same name once per row, which fetches its columns by name. Request rows spell out
 * their bytes, while many decoder rows are assembled by small builders. Malformed input has to
 * come back as an empty optional.
 */
#include <QtTest/QTest>

#include "DroviDroneCanCodec.h"

#include <cmath>
#include <limits>

using namespace DroviDroneCan;

namespace {

// Vectors may hold 00 bytes, which would end a plain C string literal. QByteArray::fromHex skips
// characters that are not hex digits without reporting them, so a typing slip silently changes the
// vector.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

Value integer(qint64 v) { return {KindInteger, v}; }
Value real(float v) { return {KindReal, v}; }
// Takes an int so that rows can carry values other than 0 and 1, such as 2 and -1.
Value boolean(int v) { return {KindBoolean, v}; }
Value string(const QByteArray &v) { return {KindString, v}; }

// One union as a response carries it: the tag byte, then its payload.
QByteArray unionBytes(const Value &value)
{
    // The tag fills a whole byte with its upper bits zero. KindEmpty matches no case below and so
    // stays this single byte.
    QByteArray out(1, char(value.kind));
    switch (value.kind) {
    case KindInteger: {
        const qint64 v = value.value.toLongLong();
        // Least significant byte first: -7 becomes f9 followed by seven ff bytes. Shifting as
        // quint64 brings in zero bits whatever the sign.
        for (int i = 0; i < 8; ++i) {
            out.append(char((quint64(v) >> (8 * i)) & 0xFF));
        }
        break;
    }
    case KindReal: {
        const float f = value.value.toFloat();
        quint32 bits = 0;
        // Takes over the bit pattern without converting the number: 0.25f is 3e800000 and goes out
        // as 00 00 80 3e.
        memcpy(&bits, &f, 4);
        for (int i = 0; i < 4; ++i) {
            out.append(char((bits >> (8 * i)) & 0xFF));
        }
        break;
    }
    case KindBoolean:
        out.append(char(value.value.toInt()));
        break;
    case KindString:
        out.append(char(value.value.toByteArray().size()));
        out.append(value.value.toByteArray());
        break;
    }
    return out;
}

// The fixed part is 24 + 16 + 1 = 41 bytes. The name has no length byte, since whatever follows
// the certificate is the name, so extra bytes lengthen it.
QByteArray nodeInfoPayload(int certificateLength, int nameLength, int extra = 0)
{
    QByteArray out(24, '\x11');                     // status, software and hardware version
    out.append(hex("000102030405060708090a0b0c0d0e0f")); // unique id
    out.append(char(certificateLength));
    out.append(QByteArray(certificateLength, '\x22'));
    out.append(QByteArray(nameLength, 'n'));
    out.append(QByteArray(extra, 'x'));
    return out;
}

} // namespace

// Lets a Value travel through QVariant, which addColumn and QFETCH need. The macro has to stand at
// global scope, hence the full name.
Q_DECLARE_METATYPE(DroviDroneCan::Value)

// The GetSet and GetNodeInfo payload codec against hand-derived vectors of the published layouts.
class DroviDroneCanCodecTest : public QObject
{
    Q_OBJECT

private slots:
    void requests_data();
    void requests();
    void responses_data();
    void responses();
    void largestResponse();
    void nodeInfo_data();
    void nodeInfo();
    void sameValue_data();
    void sameValue();
    void texts_data();
    void texts();
};

void DroviDroneCanCodecTest::requests_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<DroviDroneCan::Value>("value");
    QTest::addColumn<QByteArray>("expected"); // empty: not encodable

    // The first byte holds the low eight index bits, the second the upper five above a three-bit
    // tag. 300 is 0x12c, which gives 2c, then 1 shifted left by 3, which is 08.
    QTest::newRow("read index 300") << 300 << QByteArray() << Value{} << hex("2c08");
    QTest::newRow("read index 0") << 0 << QByteArray() << Value{} << hex("0000");
    QTest::newRow("index 8191") << 8191 << QByteArray() << Value{} << hex("fff8");
    // The upper index bits give f8 and string tag 4 makes it fc, followed by the length 02 and the
    // two characters.
    QTest::newRow("index 8191 with a string tag") << 8191 << QByteArray() << string("ab") << hex("fffc026162");
    // 8192 is one past what 13 bits hold. Cutting it down to size would address index 0 instead,
    // so it has to be refused.
    QTest::newRow("index 8192") << 8192 << QByteArray() << Value{} << QByteArray();
    // The name comes last and carries no length byte; it runs to the end of the payload.
    QTest::newRow("read by name") << 0 << QByteArray("GPS_TYPE") << Value{} << (hex("0000") + "GPS_TYPE");
    QTest::newRow("write integer -2") << 0 << QByteArray("X") << integer(-2) << (hex("0001feffffffffffffff") + "X");
    QTest::newRow("write real 1.5") << 0 << QByteArray("R") << real(1.5f) << (hex("00020000c03f") + "R");
    QTest::newRow("write boolean 1") << 0 << QByteArray("B") << boolean(1) << (hex("000301") + "B");
    QTest::newRow("write empty string") << 0 << QByteArray("S") << string({}) << (hex("000400") + "S");
    QTest::newRow("write string 00 ff") << 0 << QByteArray("S") << string(hex("00ff")) << (hex("00040200ff") + "S");
    QTest::newRow("name of 92 bytes") << 0 << QByteArray(92, 'N') << Value{} << (hex("0000") + QByteArray(92, 'N'));
    // 2 bytes of index and tag, 1 of length, 128 of string and 92 of name make 223.
    QTest::newRow("largest write") << 0 << QByteArray(92, 'N') << string(QByteArray(128, 's'))
                                   << (hex("000480") + QByteArray(128, 's') + QByteArray(92, 'N'));
    QTest::newRow("name of 93 bytes") << 0 << QByteArray(93, 'N') << Value{} << QByteArray();
    // NaN and infinity have bit patterns that would fit the four bytes, so refusing them takes a
    // check of its own.
    QTest::newRow("real NaN") << 0 << QByteArray("R") << real(std::numeric_limits<float>::quiet_NaN()) << QByteArray();
    QTest::newRow("real infinity") << 0 << QByteArray("R") << real(std::numeric_limits<float>::infinity()) << QByteArray();
    // Writing is stricter than reading: 2 is refused here, while responses_data expects a boolean
    // byte of 7 to be kept.
    QTest::newRow("boolean 2") << 0 << QByteArray("B") << boolean(2) << QByteArray();
    QTest::newRow("boolean -1") << 0 << QByteArray("B") << boolean(-1) << QByteArray();
    QTest::newRow("string of 129 bytes") << 0 << QByteArray("S") << string(QByteArray(129, 's')) << QByteArray();
    QTest::newRow("unknown kind") << 0 << QByteArray("S") << Value{5, 1} << QByteArray();
}

void DroviDroneCanCodecTest::requests()
{
    QFETCH(int, index);
    QFETCH(QByteArray, name);
    QFETCH(DroviDroneCan::Value, value);
    QFETCH(QByteArray, expected);

    const std::optional<QByteArray> out = encodeGetSetRequest(quint16(index), name, value);
    // An empty array can mark a refusal because every request that can be encoded has at least the
    // two bytes of index and tag.
    QCOMPARE(out.has_value(), !expected.isEmpty());
    if (out) {
        QCOMPARE(out->toHex(), expected.toHex());
    }
}

void DroviDroneCanCodecTest::responses_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("name");

    // On the wire the order is value, default, maximum, minimum, so the 100 has to come before the
    // 0.
    const QByteArray bounds = unionBytes(integer(100)) + unionBytes(integer(0));
    QTest::newRow("integer with bounds") << unionBytes(integer(5)) + unionBytes(integer(3)) + bounds + "NAME"
                                         << true << int(KindInteger) << QVariant(qint64(5)) << QByteArray("NAME");
    QTest::newRow("negative integer") << unionBytes(integer(-7)) + hex("000000") + "N" << true << int(KindInteger)
                                      << QVariant(qint64(-7)) << QByteArray("N");
    QTest::newRow("real") << unionBytes(real(0.25f)) + unionBytes(real(1)) + unionBytes(real(2)) + unionBytes(real(-2)) + "R"
                          << true << int(KindReal) << QVariant(0.25f) << QByteArray("R");
    QTest::newRow("boolean byte kept as read") << hex("0307000000") + "B" << true << int(KindBoolean) << QVariant(7)
                                               << QByteArray("B");
    QTest::newRow("string 00 ff") << hex("040200ff000000") + "S" << true << int(KindString) << QVariant(hex("00ff"))
                                  << QByteArray("S");
    // Four empty tags are the shortest valid response; a decoder must not take the missing name
    // for an error.
    QTest::newRow("end of list: all empty") << hex("00000000") << true << int(KindEmpty) << QVariant() << QByteArray();
    QTest::newRow("name of 92 bytes") << hex("00000000") + QByteArray(92, 'n') << true << int(KindEmpty) << QVariant()
                                      << QByteArray(92, 'n');
    QTest::newRow("name of 93 bytes") << hex("00000000") + QByteArray(93, 'n') << false << 0 << QVariant() << QByteArray();
    QTest::newRow("tag 4 with a void bit") << hex("0c00") << false << 0 << QVariant() << QByteArray();
    QTest::newRow("Value tag 5") << hex("05") << false << 0 << QVariant() << QByteArray();
    // Tag 3 is a boolean in the value and the default, but the maximum and minimum do not allow
    // it.
    QTest::newRow("NumericValue tag 3") << hex("000003") + QByteArray(8, 0) + hex("00") << false << 0 << QVariant() << QByteArray();
    // The third byte, 04, sets a bit above the two-bit tag, whose own bits read as empty. A
    // decoder that ignored this bit would see four empty unions and accept the payload.
    QTest::newRow("NumericValue void bit") << hex("00000400") << false << 0 << QVariant() << QByteArray();
    QTest::newRow("string length 129") << hex("0481") + QByteArray(129, 's') + hex("000000") << false << 0 << QVariant()
                                       << QByteArray();
    QTest::newRow("string cut short") << hex("0405616263") << false << 0 << QVariant() << QByteArray();
    QTest::newRow("integer cut short") << hex("01010203") << false << 0 << QVariant() << QByteArray();
    QTest::newRow("missing minimum") << hex("000000") << false << 0 << QVariant() << QByteArray();
    QTest::newRow("empty payload") << QByteArray() << false << 0 << QVariant() << QByteArray();
}

void DroviDroneCanCodecTest::responses()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, valid);
    QFETCH(int, kind);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, name);

    const std::optional<Parameter> parameter = decodeGetSetResponse(payload);
    QCOMPARE(parameter.has_value(), valid);
    if (parameter) {
        QCOMPARE(int(parameter->value.kind), kind);
        // The namespace has to be written out: inside this class a plain sameValue finds the test
        // slot, which takes no arguments.
        QVERIFY(DroviDroneCan::sameValue(parameter->value, Value{uint8_t(kind), value}));
        QCOMPARE(parameter->name, name);
    }
}

void DroviDroneCanCodecTest::largestResponse()
{
    // 2 × (1 + 1 + 128) + 2 × (1 + 8) + 92 = 370, the largest response the layout allows.
    const QByteArray largest = unionBytes(string(QByteArray(128, 'v'))) + unionBytes(string(QByteArray(128, 'd')))
        + unionBytes(integer(1000)) + unionBytes(integer(-1000)) + QByteArray(92, 'n');
    // Checks the vector itself, so that a slip in its assembly is not blamed on the decoder.
    QCOMPARE(largest.size(), 370);
    const std::optional<Parameter> parameter = decodeGetSetResponse(largest);
    // QVERIFY leaves the function on failure, so the lines below do not dereference an empty
    // optional.
    QVERIFY(parameter);
    QCOMPARE(parameter->defaultValue.value.toByteArray(), QByteArray(128, 'd'));
    QCOMPARE(parameter->maxValue.value.toLongLong(), 1000);
    QCOMPARE(parameter->minValue.value.toLongLong(), -1000);
    // One more byte makes the name 93 bytes long, past its limit of 92.
    QVERIFY(!decodeGetSetResponse(largest + "n"));
}

void DroviDroneCanCodecTest::nodeInfo_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("nameLength"); // -1: malformed

    QTest::newRow("smallest: 42 bytes") << nodeInfoPayload(0, 1) << 1;
    // 41 fixed bytes, 255 of certificate and 80 of name make 376. The length byte is ff and has to
    // be read as unsigned.
    QTest::newRow("largest: 376 bytes") << nodeInfoPayload(255, 80) << 80;
    QTest::newRow("41 bytes") << nodeInfoPayload(0, 0) << -1;
    QTest::newRow("377 bytes") << nodeInfoPayload(255, 80, 1) << -1;
    // At 51 bytes this lies within the valid total sizes, so only the empty name can give it away.
    QTest::newRow("no name after the certificate") << nodeInfoPayload(10, 0) << -1;
    QTest::newRow("shorter name") << nodeInfoPayload(0, 5).left(44) << 3;
    // Byte 40, after 24 + 16 bytes, is the certificate length. It claims 10 bytes where 5 remain,
    // and a decoder that trusted it would read past the end.
    QTest::newRow("certificate length past the end") << [] {
        QByteArray p = nodeInfoPayload(0, 5);
        p[40] = char(10);
        return p;
    }() << -1;
    // The total is only 122 bytes, so the name needs its own limit besides the one on the whole
    // payload.
    QTest::newRow("name of 81 bytes") << nodeInfoPayload(0, 81) << -1;
}

void DroviDroneCanCodecTest::nodeInfo()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, nameLength);

    const std::optional<NodeInfo> info = decodeNodeInfo(payload);
    QCOMPARE(info.has_value(), nameLength >= 0);
    if (info) {
        QCOMPARE(info->uniqueId, hex("000102030405060708090a0b0c0d0e0f"));
        QCOMPARE(info->name, QByteArray(nameLength, 'n'));
    }
}

void DroviDroneCanCodecTest::sameValue_data()
{
    QTest::addColumn<DroviDroneCan::Value>("a");
    QTest::addColumn<DroviDroneCan::Value>("b");
    QTest::addColumn<bool>("same");

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Plain float comparison would call two NaNs different, so equality needs a case for them.
    QTest::newRow("NaN and NaN") << real(nan) << real(nan) << true;
    QTest::newRow("+0 and -0") << real(0.0f) << real(-0.0f) << true;
    QTest::newRow("NaN and 0") << real(nan) << real(0) << false;
    // Kinds are compared as well as numbers, so equal numbers of different kinds do not match.
    QTest::newRow("integer 1 and boolean 1") << integer(1) << boolean(1) << false;
    QTest::newRow("integer 1 and real 1") << integer(1) << real(1) << false;
    QTest::newRow("equal integers") << integer(1LL << 40) << integer(1LL << 40) << true;
    QTest::newRow("clamped integer") << integer(150) << integer(100) << false;
    QTest::newRow("equal strings") << string(hex("00ff")) << string(hex("00ff")) << true;
    QTest::newRow("strings differ") << string("a") << string("b") << false;
    QTest::newRow("empty and empty") << Value{} << Value{} << true;
    QTest::newRow("empty and empty string") << Value{} << string({}) << false;
}

void DroviDroneCanCodecTest::sameValue()
{
    QFETCH(DroviDroneCan::Value, a);
    QFETCH(DroviDroneCan::Value, b);
    QFETCH(bool, same);
    QCOMPARE(DroviDroneCan::sameValue(a, b), same);
    // Swapping the arguments must not change the answer, which catches a check made on one side
    // only.
    QCOMPARE(DroviDroneCan::sameValue(b, a), same);
}

void DroviDroneCanCodecTest::texts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("printable");
    QTest::addColumn<QString>("display");

    QTest::newRow("plain word") << QByteArray("GPS_TYPE") << true << QStringLiteral("GPS_TYPE");
    QTest::newRow("empty") << QByteArray() << true << QString();
    QTest::newRow("ff 41") << hex("ff41") << false << QStringLiteral("0xff41");
    QTest::newRow("00 ff") << hex("00ff") << false << QStringLiteral("0x00ff");
    QTest::newRow("A and tab") << QByteArray("A\t") << false << QStringLiteral("0x4109");
    QTest::newRow("Chinese text") << QStringLiteral("模块").toUtf8() << true << QStringLiteral("模块");
    QTest::newRow("space inside") << QByteArray("a b") << true << QStringLiteral("a b");
    // An encoding of U+0000 in two bytes instead of one is invalid UTF-8 and must not pass as
    // text.
    QTest::newRow("overlong NUL") << hex("c080") << false << QStringLiteral("0xc080");
    QTest::newRow("encoded surrogate") << hex("eda080") << false << QStringLiteral("0xeda080");
    QTest::newRow("line separator") << hex("e280a8") << false << QStringLiteral("0xe280a8");
    QTest::newRow("paragraph separator") << hex("e280a9") << false << QStringLiteral("0xe280a9");
    QTest::newRow("zero-width joiner (format)") << hex("e2808d") << false << QStringLiteral("0xe2808d");
    // These bytes are valid UTF-8 for U+FFFD, so finding that character after decoding does not
    // prove that the input was broken.
    QTest::newRow("replacement character itself") << hex("efbfbd") << true << QStringLiteral("\uFFFD");
    QTest::newRow("cut sequence") << hex("e280") << false << QStringLiteral("0xe280");
}

void DroviDroneCanCodecTest::texts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, printable);
    QFETCH(QString, display);

    const std::optional<QString> text = utf8Text(bytes);
    QCOMPARE(text.has_value(), printable);
    if (text) {
        QCOMPARE(*text, display);
    }
    // Runs for each row: displayText gives the text itself when utf8Text accepts the bytes, and
    // otherwise 0x with their hex digits.
    QCOMPARE(displayText(bytes), display);
}

QTEST_APPLESS_MAIN(DroviDroneCanCodecTest)
#include "tst_DroviDroneCanCodec.moc"
