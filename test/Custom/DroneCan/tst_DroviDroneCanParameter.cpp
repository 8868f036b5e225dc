// A DroneCAN module's parameter as the session builds it from one GetSet response: which bounds
// make it writable, how its value reads back as text, and how operator input turns into a value
// of its kind (text and hex forms of strings, range and finiteness of numbers).

#include "DroviDroneCanParameter.h"
#include "FactMetaData.h"

#include <QtTest/QtTest>

#include <limits>

using namespace DroviDroneCan;

// Named for this file: the DroneCAN tests are built together.
namespace DroneCanParameterSupport {

// Accepted and Rejected both require a writable parameter and differ in what parseInput returns.
// For ReadOnly the input is never parsed.
enum class Outcome { Accepted, Rejected, ReadOnly };

// Stands for the error text the parameter's metadata gives for the input (its range text or its
// conversion text), or the finite-number text when the metadata accepts a non-finite real.
const QString kMetaDataError = QStringLiteral("<metadata>");

// These texts are compared in full with what parseInput reports, so a change of wording there has
// to be made here too.
const QString kHexError = QStringLiteral("Use complete hexadecimal byte pairs, at most 128 bytes; spaces are allowed.");
const QString kTooLong = QStringLiteral("The encoded string exceeds 128 bytes.");
const QString kNotPrintable = QStringLiteral("Use printable UTF-8 text. For binary or control bytes, select HEX.");
const QString kNotFinite = QStringLiteral("Enter a finite number in the parameter's range.");

Value integerValue(qint64 v) { return {KindInteger, v}; }
Value realValue(float v) { return {KindReal, v}; }
Value booleanValue(int v) { return {KindBoolean, v}; }
Value stringValue(const QByteArray &v) { return {KindString, v}; }

// Takes the minimum before the maximum, the reverse of the order in a response. A bound left out
// stays an empty Value, meaning that the module reported none, and the default value is left
// unset.
Parameter decodedParameter(const Value &value, const Value &min = {}, const Value &max = {})
{
    Parameter decoded;
    decoded.name = QByteArrayLiteral("TEST_PARAM");
    decoded.value = value;
    decoded.minValue = min;
    decoded.maxValue = max;
    return decoded;
}

// Booleans are held as Uint8 and get their limits of 0 and 1 in metaDataError. Strings would also
// land in the default branch, but no string row asks for a metadata error.
FactMetaData::ValueType_t metaDataTypeOf(uint8_t kind)
{
    switch (kind) {
    case KindInteger:
        return FactMetaData::valueTypeInt64;
    case KindReal:
        return FactMetaData::valueTypeFloat;
    default:
        return FactMetaData::valueTypeUint8;
    }
}

// What a metadata of the parameter's type and bounds, built here on its own, says about the text.
QString metaDataError(const Parameter &decoded, const QString &text)
{
    FactMetaData metaData(metaDataTypeOf(decoded.value.kind));
    if (decoded.value.kind == KindBoolean) {
        metaData.setRawMin(0);
        metaData.setRawMax(1);
    } else if ((decoded.minValue.kind != KindEmpty) && (decoded.maxValue.kind != KindEmpty)) {
        // Bounds are set only as a pair; with either one empty the metadata keeps the limits it
        // has by itself.
        metaData.setRawMin(decoded.minValue.value);
        metaData.setRawMax(decoded.maxValue.value);
    }
    QVariant typed;
    QString error;
    // For the input 3 against bounds of 0 and 2 the conversion works but the range check fails,
    // and the range text is returned. A rejection without any text also counts as the
    // finite-number case, so the result is never empty.
    if (metaData.convertAndValidateRaw(text, false, typed, error) || error.isEmpty()) {
        return kNotFinite;
    }
    return error;
}

} // namespace DroneCanParameterSupport

using namespace DroneCanParameterSupport;

// Parameter and Outcome are columns of the tables below, so QVariant has to be able to hold them.
// The macros belong at global scope, after both types are complete.
Q_DECLARE_METATYPE(DroviDroneCan::Parameter)
Q_DECLARE_METATYPE(DroneCanParameterSupport::Outcome)

class DroviDroneCanParameterTest : public QObject
{
    Q_OBJECT

private slots:
    void parameterRules_data();
    void parameterRules();
    void defaultValue_data();
    void defaultValue();
};

void DroviDroneCanParameterTest::parameterRules_data()
{
    QTest::addColumn<Parameter>("decoded");
    QTest::addColumn<QString>("observed"); // the value as the module reported it, as text
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QVariant>("expected"); // Accepted: the parsed value, of the parameter's kind
    QTest::addColumn<QString>("error");  // Rejected: the error text

    // The two string parameters differ in how they read back: abc is printable and shown as it is,
    // while 00 ff is shown as 0x00ff.
    const Parameter printable = decodedParameter(stringValue("abc"));
    const Parameter binary = decodedParameter(stringValue(QByteArray::fromHex("00ff")));
    // 256 digits are 128 pairs of aa, exactly the longest string allowed.
    const QString digits256 = QString(256, u'a');
    const QVariant noValue;

    // Strings in hex: byte pairs with blanks anywhere, at most 128 bytes.
    QTest::newRow("hex two bytes") << binary << "0x00ff" << "00 ff" << true << Outcome::Accepted << QVariant(QByteArray::fromHex("00ff")) << QString();
    QTest::newRow("hex blanks and upper case") << binary << "0x00ff" << "\tCA fe\r\n" << true << Outcome::Accepted
                                               << QVariant(QByteArray::fromHex("cafe")) << QString();
    QTest::newRow("hex 128 bytes") << binary << "0x00ff" << digits256 << true << Outcome::Accepted << QVariant(QByteArray(128, char(0xaa))) << QString();
    // With the blank removed no digits remain, and that is a valid empty string, not an error.
    QTest::newRow("hex empty") << binary << "0x00ff" << " " << true << Outcome::Accepted << QVariant(QByteArray()) << QString();
    // QByteArray::fromHex reports neither an odd count nor foreign characters, so these rejections
    // need checks of their own.
    QTest::newRow("hex odd count") << binary << "0x00ff" << "0ff" << true << Outcome::Rejected << noValue << kHexError;
    QTest::newRow("hex 257 digits") << binary << "0x00ff" << QString(digits256 + u'a') << true << Outcome::Rejected << noValue << kHexError;
    // 257 digits fail by being odd as well as too long. 258 digits form 129 complete pairs, so
    // this row tests the size limit alone.
    QTest::newRow("hex 258 digits") << binary << "0x00ff" << QString(digits256 + QStringLiteral("aa")) << true << Outcome::Rejected << noValue << kHexError;
    QTest::newRow("hex not a digit") << binary << "0x00ff" << "zz" << true << Outcome::Rejected << noValue << kHexError;

    // Strings as text: printable UTF-8 of at most 128 bytes.
    QTest::newRow("text") << printable << "abc" << "héllo" << false << Outcome::Accepted << QVariant(QStringLiteral("héllo").toUtf8()) << QString();
    QTest::newRow("text empty") << printable << "abc" << "" << false << Outcome::Accepted << QVariant(QByteArray()) << QString();
    // Each é takes two bytes in UTF-8, so 64 of them fill the 128 bytes exactly.
    QTest::newRow("text 128 bytes") << printable << "abc" << QString(64, u'é') << false << Outcome::Accepted
                                    << QVariant(QString(64, u'é').toUtf8()) << QString();
    QTest::newRow("text tab") << printable << "abc" << "a\tb" << false << Outcome::Rejected << noValue << kNotPrintable;
    QTest::newRow("text line separator") << printable << "abc" << QStringLiteral("a\u2028b") << false << Outcome::Rejected << noValue << kNotPrintable;
    // Half of a surrogate pair has no UTF-8 form, so it must be refused and not replaced by
    // another character.
    QTest::newRow("text lone surrogate") << printable << "abc" << QString(QChar(0xd800)) << false << Outcome::Rejected << noValue << kNotPrintable;
    QTest::newRow("text 129 UTF-16 units") << printable << "abc" << QString(129, u'a') << false << Outcome::Rejected << noValue << kTooLong;
    // Only 65 UTF-16 units, but 130 bytes once encoded: the limit counts bytes, not characters.
    QTest::newRow("text 130 UTF-8 bytes") << printable << "abc" << QString(65, u'é') << false << Outcome::Rejected << noValue << kTooLong;

    // Integers: both bounds of the kind and ordered, or none; anything else is read-only.
    const Parameter ranged = decodedParameter(integerValue(50), integerValue(0), integerValue(100));
    // The input equals the maximum, so the bounds are inclusive.
    QTest::newRow("integer in range") << ranged << "50" << "100" << false << Outcome::Accepted << QVariant(100) << QString();
    QTest::newRow("integer above maximum") << ranged << "50" << "150" << false << Outcome::Rejected << noValue
                                           << QStringLiteral("Value must be within 0 and 100");
    QTest::newRow("integer not a number") << ranged << "50" << "12a" << false << Outcome::Rejected << noValue << kMetaDataError;
    // 10 would be a valid decimal number here. The hex flag is meant for strings, and on a number
    // it leads to a rejection, not to another reading of the digits.
    QTest::newRow("integer with hex flag") << ranged << "50" << "10" << true << Outcome::Rejected << noValue << kNotFinite;
    // -9000000000 does not fit in 32 bits, so the value must stay 64 bits wide all the way from
    // the text.
    QTest::newRow("integer unbounded") << decodedParameter(integerValue(-42)) << "-42" << "-9000000000" << false << Outcome::Accepted
                                       << QVariant(qlonglong(-9000000000LL)) << QString();
    // In the read-only rows the input, expected value and error are fillers, because
    // parameterRules returns before it uses them.
    QTest::newRow("integer reversed bounds") << decodedParameter(integerValue(7), integerValue(10), integerValue(5)) << "7" << "" << false << Outcome::ReadOnly << noValue << QString();
    QTest::newRow("integer maximum only") << decodedParameter(integerValue(7), Value{}, integerValue(100)) << "7" << "" << false << Outcome::ReadOnly << noValue << QString();
    // Bounds of another kind are not converted, even though 0 and 100 would fit an integer.
    QTest::newRow("integer real bounds") << decodedParameter(integerValue(7), realValue(0), realValue(100)) << "7" << "" << false << Outcome::ReadOnly << noValue << QString();
    QTest::newRow("empty value") << decodedParameter(Value{}) << "" << "" << false << Outcome::ReadOnly << noValue << QString();

    // Booleans: the digits 0 and 1 only.
    const Parameter flag = decodedParameter(booleanValue(0));
    QTest::newRow("boolean 1") << flag << "0" << "1" << false << Outcome::Accepted << QVariant(1) << QString();
    QTest::newRow("boolean 2") << flag << "0" << "2" << false << Outcome::Rejected << noValue << kMetaDataError;
    QTest::newRow("boolean word") << flag << "0" << "true" << false << Outcome::Rejected << noValue << kMetaDataError;

    // Reals: finite and in range; shown with nine significant digits, in plain notation.
    const Parameter gain = decodedParameter(realValue(0.1f), realValue(0), realValue(2));
    const float infinity = std::numeric_limits<float>::infinity();
    QTest::newRow("real in range") << gain << "0.100000001" << "1.5" << false << Outcome::Accepted << QVariant(1.5f) << QString();
    QTest::newRow("real above maximum") << gain << "0.100000001" << "3" << false << Outcome::Rejected << noValue << kMetaDataError;
    QTest::newRow("real inf") << decodedParameter(realValue(1e10f)) << "10000000000" << "inf" << false << Outcome::Rejected << noValue << kMetaDataError;
    // The float nearest to 2.5e-7 lies slightly below it, hence the nines. The text is written out
    // in full, without an exponent.
    QTest::newRow("real small") << decodedParameter(realValue(2.5e-7f)) << "0.000000249999999" << "0.0000001" << false << Outcome::Accepted
                                << QVariant(1e-7f) << QString();
    // Ordered comparisons with NaN are false, so a test for below the minimum or above the maximum
    // does not catch it by itself.
    QTest::newRow("real nan") << decodedParameter(realValue(-2.5f)) << "-2.5" << "nan" << false << Outcome::Rejected << noValue << kMetaDataError;
    // An infinite bound makes the whole parameter read-only; it is not taken to mean that there is
    // no limit on that side.
    QTest::newRow("real infinite bound") << decodedParameter(realValue(1), realValue(0), realValue(infinity)) << "1" << "" << false << Outcome::ReadOnly << noValue << QString();
}

void DroviDroneCanParameterTest::parameterRules()
{
    QFETCH(Parameter, decoded);
    QFETCH(QString, observed);
    QFETCH(QString, input);
    QFETCH(bool, hex);
    QFETCH(Outcome, outcome);
    QFETCH(QVariant, expected);
    QFETCH(QString, error);

    DroviDroneCanParameter fact(decoded, 3, nullptr);
    // The shown value and the read-only state are checked for each row, including those that stop
    // here without parsing.
    QCOMPARE(fact.observed(), observed);
    QCOMPARE(fact.readOnly(), outcome == Outcome::ReadOnly);
    if (outcome == Outcome::ReadOnly) {
        return;
    }

    QString parseError;
    const std::optional<Value> parsed = fact.parseInput(input, hex, parseError);
    if (outcome == Outcome::Accepted) {
        QVERIFY2(parsed.has_value(), qPrintable(parseError));
        QCOMPARE(parsed->kind, decoded.value.kind);
        // Wrapping the expected variant in the parameter's kind lets a row give a plain int such
        // as 100 for a 64-bit integer.
        QVERIFY2(sameValue(*parsed, Value{decoded.value.kind, expected}), qPrintable(parsed->value.toString()));
        if (decoded.value.kind == KindString) {
            QCOMPARE(parsed->value.toByteArray(), expected.toByteArray());
        }
        return;
    }
    QVERIFY(!parsed.has_value());
    // The placeholder is exchanged for the text that a separate FactMetaData gives for the same
    // bounds and input, so these rows do not repeat its wording.
    QCOMPARE(parseError, error == kMetaDataError ? metaDataError(decoded, input) : error);
    // Catches a Rejected row that was given no error text, where two empty strings would otherwise
    // compare as equal.
    QVERIFY(!parseError.isEmpty());
}

void DroviDroneCanParameterTest::defaultValue_data()
{
    QTest::addColumn<Parameter>("decoded");
    QTest::addColumn<QVariant>("expected"); // the raw default, or none when the module's is not taken

    // The parameter is taken by value, so the rows can share ranged without one row's default
    // reaching the next.
    const auto withDefault = [](Parameter decoded, const Value &defaultValue) {
        decoded.defaultValue = defaultValue;
        return decoded;
    };
    const QVariant none;
    const Parameter ranged = decodedParameter(integerValue(50), integerValue(0), integerValue(100));
    QTest::newRow("integer") << withDefault(ranged, integerValue(20)) << QVariant(qlonglong(20));
    // 200 lies above the maximum of 100. The default is dropped as a whole, not clamped to 100.
    QTest::newRow("integer outside the range") << withDefault(ranged, integerValue(200)) << none;
    QTest::newRow("real") << withDefault(decodedParameter(realValue(1)), realValue(0.5f)) << QVariant(0.5f);
    QTest::newRow("real not finite") << withDefault(decodedParameter(realValue(1)), realValue(std::numeric_limits<float>::quiet_NaN())) << none;
    QTest::newRow("boolean") << withDefault(decodedParameter(booleanValue(0)), booleanValue(1)) << QVariant(1);
    QTest::newRow("string") << withDefault(decodedParameter(stringValue("abc")), stringValue(QByteArray::fromHex("00ff"))) << QVariant(QByteArray::fromHex("00ff"));
    // The number is the same, but a real default does not count for an integer parameter.
    QTest::newRow("of another kind") << withDefault(decodedParameter(integerValue(5)), realValue(5)) << none;
    QTest::newRow("none") << decodedParameter(integerValue(5)) << none;
}

// The module's default becomes the Fact's when it is of the value's kind and valid for it.
void DroviDroneCanParameterTest::defaultValue()
{
    QFETCH(Parameter, decoded);
    QFETCH(QVariant, expected);

    DroviDroneCanParameter fact(decoded, 3, nullptr);
    // An invalid QVariant in the row means that no default may be available.
    QCOMPARE(fact.defaultValueAvailable(), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(fact.rawDefaultValue().toString(), expected.toString());
        // Bytes such as 00 ff are not valid UTF-8, so different byte strings can turn into the
        // same text. Comparing the bytes as well closes that gap.
        QCOMPARE(fact.rawDefaultValue().toByteArray(), expected.toByteArray());
    }
    // The default never stands in for the reported value.
    QCOMPARE(fact.value().kind, decoded.value.kind);
    // Holds for rows with a refused default too: refusing it must leave the reported value as it
    // was.
    QVERIFY(sameValue(fact.value(), decoded.value));
}

// Runs the slots under a QCoreApplication, without a GUI, whereas the codec tests get by with no
// application object.
QTEST_GUILESS_MAIN(DroviDroneCanParameterTest)
#include "tst_DroviDroneCanParameter.moc"
