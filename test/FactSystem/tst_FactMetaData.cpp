/*
 * Checks how a FactMetaData object holds a value's type, limits, default, units, enum lists and
 * decimal places, and how it converts and validates input. Qt Test runs each private slot as a
 * test, and a slot whose name ends in _data fills the table that its partner slot then runs
 * through row by row. The tests build their own FactMetaData objects, so no state passes from one
 * test or row to the next. Where a call is meant to warn, the expected message is registered just
 * before it, because Qt Test fails the test if that message does not arrive.
 */
#include <QtCore/QRegularExpression>
#include <QtTest/QtTest>

#include <cmath>
#include <limits>

#include "FactMetaData.h"

namespace {
// Negation is its own inverse, so this one function can serve as both the raw-to-cooked and the
// cooked-to-raw translator. It also reverses order: the larger of two inputs gives the smaller
// result.
QVariant negateTranslator(const QVariant &value)
{
    return QVariant(-value.toDouble());
}
} // namespace

class FactMetaDataTest : public QObject
{
    Q_OBJECT

private slots:
    void parentOnlyConstructorDefaults();
    void unavailableDefaultWarnsAndGivesZero();
    void defaultOutsideLimitsIsRefused();
    void minAndMaxLimits();
    void userLimitsFollowLimits();
    void convertAndValidateRaw_data();
    void convertAndValidateRaw();
    void convertAndValidateCooked_data();
    void convertAndValidateCooked();
    void customValidatorRunsFirst();
    void clampUsesCookedLimits_data();
    void clampUsesCookedLimits();
    void negatingTranslatorOrdersCookedLimits();
    void decimalPlaces_data();
    void decimalPlaces();
    void typeFunctions();
    void enumAndBitmaskLists();
    void assignmentCopiesAllButLabelAndValidator();
    void negativeMaxStringLengthIsRefused();
};

void FactMetaDataTest::parentOnlyConstructorDefaults()
{
    // The cast picks the constructor that takes just a parent. No value type is passed, so the
    // checks below show what the object falls back to: int32 with that type's full range.
    FactMetaData metaData(static_cast<QObject *>(nullptr));
    QCOMPARE(metaData.type(), FactMetaData::valueTypeInt32);
    QCOMPARE(metaData.rawMin().toLongLong(), -2147483648LL);
    QCOMPARE(metaData.rawMax().toLongLong(), 2147483647LL);
    QCOMPARE(metaData.category(), QStringLiteral("Other"));
    QCOMPARE(metaData.group(), QStringLiteral("Misc"));
    QVERIFY(!metaData.defaultValueAvailable());
    QCOMPARE(metaData.decimalPlaces(), 3);
    QVERIFY(!metaData.rawUserMin().isValid());
    // NaN stands for "no increment set". NaN is unequal even to itself, so the test asks isnan
    // instead of comparing values.
    QVERIFY(std::isnan(metaData.rawIncrement()));
    QVERIFY(metaData.hasControl());
}

void FactMetaDataTest::unavailableDefaultWarnsAndGivesZero()
{
    FactMetaData metaData(FactMetaData::valueTypeDouble);
    // The pattern is anchored at the start but open at the end, so text after the fixed part of
    // the warning may vary.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Attempt to access unavailable default value")));
    QCOMPARE(metaData.rawDefaultValue(), QVariant(0));
}

void FactMetaDataTest::defaultOutsideLimitsIsRefused()
{
    FactMetaData intMetaData(FactMetaData::valueTypeInt32, QStringLiteral("limited"));
    // Just the upper limit is narrowed; the lower one stays at the int32 minimum. The limit has to
    // be in place before the default is set, since the default is checked at that moment.
    intMetaData.setRawMax(100);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Attempt to set default value which is outside min/max range. Name: \"limited\"")));
    intMetaData.setRawDefaultValue(150);
    QVERIFY(!intMetaData.defaultValueAvailable());
    // Limits are inclusive: 150 was refused against a maximum of 100 and left no default behind,
    // while 100 itself is accepted.
    intMetaData.setRawDefaultValue(100);
    QVERIFY(intMetaData.defaultValueAvailable());
    QCOMPARE(intMetaData.rawDefaultValue(), QVariant(100));

    // No limits were set for the string type here, and text that is not a number is still accepted
    // as a default.
    FactMetaData textMetaData(FactMetaData::valueTypeString);
    textMetaData.setRawDefaultValue(QStringLiteral("anything"));
    QVERIFY(textMetaData.defaultValueAvailable());

    // A negative default for an unsigned type lies below its minimum.
    FactMetaData unsignedMetaData(FactMetaData::valueTypeUint8);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Attempt to set default value which is outside")));
    unsignedMetaData.setRawDefaultValue(-1);
    QVERIFY(!unsignedMetaData.defaultValueAvailable());
}

void FactMetaDataTest::minAndMaxLimits()
{
    FactMetaData intMetaData(FactMetaData::valueTypeInt32);
    intMetaData.setRawMin(10);
    // A new minimum is checked against the range of the type, not against the previous minimum, so
    // going from 10 back down to 5 is allowed.
    intMetaData.setRawMin(5);
    QCOMPARE(intMetaData.rawMin().toInt(), 5);

    FactMetaData floatMetaData(FactMetaData::valueTypeFloat, QStringLiteral("f"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Attempt to set min below allowable value for fact: \"f\"")));
    // Minus infinity lies below the lowest finite float. The call warns and the minimum ends up at
    // that lowest float, as does the user minimum. The lowest float is written as -max(), because
    // numeric_limits::min() is the smallest positive normal value for floating types.
    floatMetaData.setRawMin(-std::numeric_limits<double>::infinity());
    QCOMPARE(floatMetaData.rawMin().toFloat(), -std::numeric_limits<float>::max());
    QCOMPARE(floatMetaData.rawUserMin().toFloat(), -std::numeric_limits<float>::max());

    FactMetaData int8MetaData(FactMetaData::valueTypeInt8, QStringLiteral("i8"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Attempt to set max above allowable value for fact: \"i8\"")));
    // 200 does not fit in int8, so the maximum is held at 127 instead of wrapping round to -56.
    int8MetaData.setRawMax(200);
    QCOMPARE(int8MetaData.rawMax().toInt(), 127);
    QCOMPARE(int8MetaData.rawUserMax().toInt(), 127);

    // The limits as numbers (what telemetry readings are checked against) follow every change,
    // a refused one and a copy included.
    QCOMPARE(intMetaData.rawMinNumber(), 5.0);
    QCOMPARE(intMetaData.rawMaxNumber(), 2147483647.0);
    QCOMPARE(floatMetaData.rawMinNumber(), double(-std::numeric_limits<float>::max()));
    QCOMPARE(int8MetaData.rawMaxNumber(), 127.0);
    // The maximum is changed after rawMaxNumber() was already read, so a number kept from the
    // earlier read would show up here as 2147483647 instead of 90, in the copy too.
    intMetaData.setRawMax(90);
    FactMetaData copy(intMetaData, nullptr);
    QCOMPARE(copy.rawMinNumber(), 5.0);
    QCOMPARE(copy.rawMaxNumber(), 90.0);
}

void FactMetaDataTest::userLimitsFollowLimits()
{
    FactMetaData metaData(FactMetaData::valueTypeInt32);
    metaData.setRawUserMin(5);
    // The user minimum may not lie below the hard minimum. Raising the hard one to 10 pulls the
    // user minimum up from 5 to 10.
    metaData.setRawMin(10);
    QCOMPARE(metaData.rawUserMin().toInt(), 10);

    metaData.setRawMax(50);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Attempt to set user max above allowable value")));
    // 60 is above the hard maximum of 50, so the user maximum is held at 50 with a warning.
    metaData.setRawUserMax(60);
    QCOMPARE(metaData.rawUserMax().toInt(), 50);
    metaData.setRawUserMax(40);
    // 40 was a valid user maximum under 50. Lowering the hard maximum to 30 leaves it outside, so
    // it is brought down to 30.
    metaData.setRawMax(30);
    QCOMPARE(metaData.rawUserMax().toInt(), 30);
}

void FactMetaDataTest::convertAndValidateRaw_data()
{
    // Each row must stream its values in the order of these columns and with exactly these types.
    // An invalid QVariant in "typed" means that the row makes no claim about the converted value.
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("convertOnly");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QVariant>("typed");

    QTest::newRow("int32 text") << int(FactMetaData::valueTypeInt32) << QVariant(QStringLiteral("abc")) << false << false << QStringLiteral("Invalid number") << QVariant();
    QTest::newRow("int32 numeric text") << int(FactMetaData::valueTypeInt32) << QVariant(QStringLiteral("12")) << false << true << QString() << QVariant(12);
    // The converted value is handed back even when the range check fails. It is held as a 32-bit
    // unsigned integer, so 300 survives intact instead of wrapping to 44.
    QTest::newRow("uint8 above") << int(FactMetaData::valueTypeUint8) << QVariant(300) << false << false << QStringLiteral("Value must be within 0 and 255") << QVariant(300u);
    // With convertOnly the uint8 range is not applied, so the same 300 succeeds with no error
    // text.
    QTest::newRow("uint8 above convert only") << int(FactMetaData::valueTypeUint8) << QVariant(300) << true << true << QString() << QVariant(300u);
    QTest::newRow("int8 below") << int(FactMetaData::valueTypeInt8) << QVariant(-129) << false << false << QStringLiteral("Value must be within -128 and 127") << QVariant(-129);
    // convertOnly does not excuse a value that the result type cannot hold: 4000000000 is above
    // 2147483647, so there is no int32 to return and the range error is given even here.
    QTest::newRow("int32 from a wider integer convert only") << int(FactMetaData::valueTypeInt32) << QVariant(Q_INT64_C(4000000000)) << true << false
                                                             << QStringLiteral("Value must be within -2147483648 and 2147483647") << QVariant();
    QTest::newRow("uint32 from a large double convert only") << int(FactMetaData::valueTypeUint32) << QVariant(5e9) << true << false
                                                             << QStringLiteral("Value must be within 0 and 4294967295") << QVariant();
    // 18446744073709551615 has no exact double; the nearest one is 1 higher and outside uint64.
    // This row therefore breaks if the text is ever parsed by way of a double.
    QTest::newRow("uint64 max") << int(FactMetaData::valueTypeUint64) << QVariant(QStringLiteral("18446744073709551615")) << false << true << QString()
                                << QVariant(std::numeric_limits<quint64>::max());
    QTest::newRow("int64 min") << int(FactMetaData::valueTypeInt64) << QVariant(QStringLiteral("-9223372036854775808")) << false << true << QString()
                               << QVariant(std::numeric_limits<qint64>::min());
    // Every ordered comparison with NaN is false, so a check of the form "below min or above max"
    // would let it through. It has to be refused explicitly. The limits in the message are printed
    // with 17 significant digits.
    QTest::newRow("double nan") << int(FactMetaData::valueTypeDouble) << QVariant(std::nan("")) << false << false
                                << QStringLiteral("Value must be within -1.7976931348623157e+308 and 1.7976931348623157e+308") << QVariant();
    QTest::newRow("double text c locale") << int(FactMetaData::valueTypeDouble) << QVariant(QStringLiteral("1.5")) << false << true << QString() << QVariant(1.5);
    // The result must have float precision: the double 0.1 and 0.1f widened to double are
    // different numbers.
    QTest::newRow("float") << int(FactMetaData::valueTypeFloat) << QVariant(0.1) << false << true << QString() << QVariant(0.1f);
    QTest::newRow("bool text") << int(FactMetaData::valueTypeBool) << QVariant(QStringLiteral("true")) << false << true << QString() << QVariant(true);
    QTest::newRow("string from number") << int(FactMetaData::valueTypeString) << QVariant(30003) << false << true << QString() << QVariant(QStringLiteral("30003"));
    QTest::newRow("elapsed") << int(FactMetaData::valueTypeElapsedTimeInSeconds) << QVariant(12.5) << false << true << QString() << QVariant(12.5);
}

void FactMetaDataTest::convertAndValidateRaw()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(bool, convertOnly);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(QVariant, typed);

    FactMetaData metaData(static_cast<FactMetaData::ValueType_t>(type));
    QVariant typedValue;
    QString errorString;
    QCOMPARE(metaData.convertAndValidateRaw(value, convertOnly, typedValue, errorString), ok);
    // The error text is compared on success as well, so a passing conversion must leave it empty.
    QCOMPARE(errorString, error);
    if (typed.isValid()) {
        QCOMPARE(typedValue, typed);
    }
}

void FactMetaDataTest::convertAndValidateCooked_data()
{
    // An invalid min leaves the limits as the type sets them. A maxStringLength of 0 means no
    // length limit. There is no column for the expected result, because an empty error stands for
    // success.
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("min");
    QTest::addColumn<QVariant>("max");
    QTest::addColumn<int>("maxStringLength");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("error");

    QTest::newRow("string too long") << int(FactMetaData::valueTypeString) << QVariant() << QVariant() << 5 << QVariant(QStringLiteral("sixsix"))
                                     << QStringLiteral("Value must be 5 characters or less");
    QTest::newRow("string limit exactly") << int(FactMetaData::valueTypeString) << QVariant() << QVariant() << 5 << QVariant(QStringLiteral("fives")) << QString();
    QTest::newRow("string unlimited") << int(FactMetaData::valueTypeString) << QVariant() << QVariant() << 0 << QVariant(QString(500, QLatin1Char('x'))) << QString();
    // 0.1f widened to double is about 0.100000001490116. The expected message says 0.1, so the
    // limits must be formatted at float precision.
    QTest::newRow("float limits rounded to float") << int(FactMetaData::valueTypeFloat) << QVariant(0.1f) << QVariant(1.5f) << 0 << QVariant(2.0)
                                                   << QStringLiteral("Value must be within 0.1 and 1.5");
    QTest::newRow("double inside") << int(FactMetaData::valueTypeDouble) << QVariant(1.0) << QVariant(30.0) << 0 << QVariant(QStringLiteral("30")) << QString();
    QTest::newRow("uint32 below") << int(FactMetaData::valueTypeUint32) << QVariant(1u) << QVariant(65535u) << 0 << QVariant(0) << QStringLiteral("Value must be within 1 and 65535");
    QTest::newRow("uint64 full range") << int(FactMetaData::valueTypeUint64) << QVariant() << QVariant() << 0 << QVariant(QStringLiteral("18446744073709551615")) << QString();
    // A comma is not taken as a decimal separator, so "1,5" is not a number, whereas "1.5" in the
    // raw table is.
    QTest::newRow("not a number") << int(FactMetaData::valueTypeDouble) << QVariant() << QVariant() << 0 << QVariant(QStringLiteral("1,5")) << QStringLiteral("Invalid number");
}

void FactMetaDataTest::convertAndValidateCooked()
{
    QFETCH(int, type);
    QFETCH(QVariant, min);
    QFETCH(QVariant, max);
    QFETCH(int, maxStringLength);
    QFETCH(QVariant, value);
    QFETCH(QString, error);

    FactMetaData metaData(static_cast<FactMetaData::ValueType_t>(type));
    // Rows give min and max together, so testing min alone is enough to decide whether both are
    // set.
    if (min.isValid()) {
        metaData.setRawMin(min);
        metaData.setRawMax(max);
    }
    metaData.setMaxStringLength(maxStringLength);
    QVariant typedValue;
    QString errorString;
    QCOMPARE(metaData.convertAndValidateCooked(value, false, typedValue, errorString), error.isEmpty());
    QCOMPARE(errorString, error);
}

void FactMetaDataTest::customValidatorRunsFirst()
{
    FactMetaData metaData(FactMetaData::valueTypeString);
    // The validator returns an empty string to accept a value. Any other text refuses it and is
    // passed on as the error string.
    metaData.setCustomCookedValidator([](const QVariant &value) { return value.toString() == QLatin1String("bad") ? QStringLiteral("no") : QString(); });
    QVariant typedValue;
    QString errorString;
    QVERIFY(!metaData.convertAndValidateCooked(QStringLiteral("bad"), false, typedValue, errorString));
    QCOMPARE(errorString, QStringLiteral("no"));
    // convertOnly skips the custom validator too, so the value refused a moment ago now passes.
    QVERIFY(metaData.convertAndValidateCooked(QStringLiteral("bad"), true, typedValue, errorString));
    QVERIFY(metaData.convertAndValidateCooked(QStringLiteral("good"), false, typedValue, errorString));
}

void FactMetaDataTest::clampUsesCookedLimits_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<double>("expected");
    // Values are given as text, so these rows cover conversion as well as clamping to the limits
    // -2 and 4: "-5" becomes -2 and "7" becomes 4.
    QTest::newRow("below") << QVariant(QStringLiteral("-5")) << -2.0;
    QTest::newRow("above") << QVariant(QStringLiteral("7")) << 4.0;
    QTest::newRow("inside") << QVariant(QStringLiteral("1.25")) << 1.25;
}

void FactMetaDataTest::clampUsesCookedLimits()
{
    QFETCH(QVariant, value);
    QFETCH(double, expected);
    FactMetaData metaData(FactMetaData::valueTypeDouble);
    metaData.setRawMin(-2.0);
    metaData.setRawMax(4.0);
    QVariant typedValue;
    // No units are set, so raw and cooked limits are the same numbers. clampValue reports true
    // even when it had to move the value; false means that the input could not be converted, as
    // with "abc" below.
    QVERIFY(metaData.clampValue(value, typedValue));
    QCOMPARE(typedValue.toDouble(), expected);
    QVERIFY(!metaData.clampValue(QStringLiteral("abc"), typedValue));
}

void FactMetaDataTest::negatingTranslatorOrdersCookedLimits()
{
    FactMetaData metaData(FactMetaData::valueTypeDouble);
    metaData.setRawMin(-10.0);
    metaData.setRawMax(20.0);
    metaData.setTranslators(negateTranslator, negateTranslator);
    // Negating the raw limits -10 and 20 gives 10 and -20, which is the wrong way round. The
    // cooked minimum must therefore come from the raw maximum, and the cooked maximum from the raw
    // minimum.
    QCOMPARE(metaData.cookedMin().toDouble(), -20.0);
    QCOMPARE(metaData.cookedMax().toDouble(), 10.0);

    // The built-in "gimbal-degrees" row negates as well.
    FactMetaData gimbal(FactMetaData::valueTypeDouble);
    gimbal.setRawMin(-90.0);
    gimbal.setRawMax(30.0);
    // The units are set after the limits, so the cooked limits must reflect a later change of
    // translator: raw -90 and 30 become 90 and -30, then swap places.
    gimbal.setRawUnits(QStringLiteral("gimbal-degrees"));
    QCOMPARE(gimbal.cookedUnits(), QStringLiteral("deg"));
    QCOMPARE(gimbal.cookedMin().toDouble(), -30.0);
    QCOMPARE(gimbal.cookedMax().toDouble(), 90.0);
}

void FactMetaDataTest::decimalPlaces_data()
{
    QTest::addColumn<QString>("units");
    QTest::addColumn<double>("increment");
    QTest::addColumn<int>("declared");
    QTest::addColumn<int>("expected");

    // NaN in the increment column and -1 in the declared column both mean "not given". With
    // neither, and no units, the result is the default of 3.
    const double noIncrement = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("identity") << QString() << noIncrement << -1 << 3;
    // The fractional increments match -log10(increment) rounded down: 0.25 gives 0.60 and so 0
    // places, 0.05 gives 1.30 and so 1, 0.01 gives 2. For 5.0 the logarithm is negative, and the
    // result stays at 0.
    QTest::newRow("increment 0.5") << QString() << 0.5 << -1 << 0;
    QTest::newRow("increment 0.25") << QString() << 0.25 << -1 << 0;
    QTest::newRow("increment 0.05") << QString() << 0.05 << -1 << 1;
    QTest::newRow("increment 0.1") << QString() << 0.1 << -1 << 1;
    QTest::newRow("increment 0.01") << QString() << 0.01 << -1 << 2;
    QTest::newRow("whole increment") << QString() << 5.0 << -1 << 0;
    // The increment alone would give 1 place, as in the 0.05 row above; the declared 2 takes
    // precedence.
    QTest::newRow("declared wins") << QString() << 0.05 << 2 << 2;
    // These rows give neither an increment nor a declared count, so any difference from the
    // default of 3 comes from the units.
    QTest::newRow("centi-degrees") << QStringLiteral("centi-degrees") << noIncrement << -1 << 5;
    QTest::newRow("radians") << QStringLiteral("radians") << noIncrement << -1 << 1;
    QTest::newRow("rad") << QStringLiteral("rad") << noIncrement << -1 << 1;
    QTest::newRow("gimbal-degrees") << QStringLiteral("gimbal-degrees") << noIncrement << -1 << 0;
    QTest::newRow("norm") << QStringLiteral("norm") << noIncrement << -1 << 1;
    QTest::newRow("centi-celsius") << QStringLiteral("centi-celsius") << noIncrement << -1 << 5;
}

void FactMetaDataTest::decimalPlaces()
{
    QFETCH(QString, units);
    QFETCH(double, increment);
    QFETCH(int, declared);
    QFETCH(int, expected);

    FactMetaData metaData(FactMetaData::valueTypeDouble);
    metaData.setRawUnits(units);
    // The setters are called even for rows that give nothing, so passing NaN or -1 must count as
    // unset and not as a real increment or count.
    metaData.setRawIncrement(increment);
    metaData.setDecimalPlaces(declared);
    QCOMPARE(metaData.decimalPlaces(), expected);
}

void FactMetaDataTest::typeFunctions()
{
    QCOMPARE(FactMetaData::typeToSize(FactMetaData::valueTypeCustom), quint64(128));
    QCOMPARE(FactMetaData::typeToSize(FactMetaData::valueTypeDouble), quint64(8));
    QCOMPARE(FactMetaData::typeToSize(FactMetaData::valueTypeUint16), quint64(2));
    // Bool has no size here: the call warns and returns 0, so a caller must not use the result as
    // a buffer length without checking it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Unsupported fact value type")));
    QCOMPARE(FactMetaData::typeToSize(FactMetaData::valueTypeBool), quint64(0));

    // Starts as true so that the first lookup has to clear it; a lookup that left the flag alone
    // would fail the next check.
    bool unknown = true;
    QCOMPARE(FactMetaData::stringToType(QStringLiteral("uint16"), unknown), FactMetaData::valueTypeUint16);
    QVERIFY(!unknown);
    // Type names are matched without regard to case.
    QCOMPARE(FactMetaData::stringToType(QStringLiteral("ELAPSEDSECONDS"), unknown), FactMetaData::valueTypeElapsedTimeInSeconds);
    // An unrecognised name falls back to double. The flag is what tells this apart from a real
    // request for double.
    QCOMPARE(FactMetaData::stringToType(QStringLiteral("quaternion"), unknown), FactMetaData::valueTypeDouble);
    QVERIFY(unknown);

    QCOMPARE(FactMetaData::typeToString(FactMetaData::valueTypeElapsedTimeInSeconds), QStringLiteral("ElapsedSeconds"));
    QCOMPARE(FactMetaData::typeToString(static_cast<FactMetaData::ValueType_t>(42)), QStringLiteral("UnknownType42"));
}

void FactMetaDataTest::enumAndBitmaskLists()
{
    FactMetaData metaData(FactMetaData::valueTypeUint32);
    metaData.setEnumInfo({ QStringLiteral("a"), QStringLiteral("b") }, { 1u, 2u });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Count mismatch strings:values 3 2")));
    // Three strings against two values cannot be paired, so the whole call is refused and the
    // earlier lists stay as they were.
    metaData.setEnumInfo({ QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z") }, { 1u, 2u });
    QCOMPARE(metaData.enumStrings(), QStringList({ QStringLiteral("a"), QStringLiteral("b") }));

    // The entry is found by its value, and the string at the same position goes with it, which
    // keeps the two lists paired. Here 1u is the first value, so "a" is dropped.
    metaData.removeEnumInfo(1u);
    QCOMPARE(metaData.enumStrings(), QStringList({ QStringLiteral("b") }));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Value does not exist in fact:")));
    metaData.removeEnumInfo(7u);

    // Units with an enum keep identity translators and their raw units.
    FactMetaData radians(FactMetaData::valueTypeDouble);
    // The enum is in place before the units are set. The translator must then return 1.0
    // unchanged; a conversion from radians to degrees would give about 57.3.
    radians.setEnumInfo({ QStringLiteral("zero") }, { 0.0 });
    radians.setRawUnits(QStringLiteral("radians"));
    QCOMPARE(radians.cookedUnits(), QStringLiteral("radians"));
    QCOMPARE(radians.rawTranslator()(QVariant(1.0)).toDouble(), 1.0);
}

void FactMetaDataTest::assignmentCopiesAllButLabelAndValidator()
{
    FactMetaData source(FactMetaData::valueTypeDouble, QStringLiteral("source"));
    source.setLabel(QStringLiteral("Source label"));
    source.setShortDescription(QStringLiteral("short"));
    source.setRawMax(10.0);
    source.setRawDefaultValue(5.0);
    source.setRawUnits(QStringLiteral("centi-degrees"));
    // This validator refuses whatever it is given, so a copy that carried it over would reject
    // every value it validates.
    source.setCustomCookedValidator([](const QVariant &) { return QStringLiteral("never"); });

    // The second argument is the parent of the copy. The copied name tells the two text fields
    // apart: name and short description carry over, the label does not.
    FactMetaData copy(source, nullptr);
    QCOMPARE(copy.name(), QStringLiteral("source"));
    QCOMPARE(copy.shortDescription(), QStringLiteral("short"));
    QCOMPARE(copy.rawMax().toDouble(), 10.0);
    QCOMPARE(copy.rawDefaultValue().toDouble(), 5.0);
    // The derived "deg" carries over too, so the copy needs no setRawUnits call of its own.
    QCOMPARE(copy.cookedUnits(), QStringLiteral("deg"));
    QVERIFY(copy.label().isEmpty());
    QVERIFY(!copy.customCookedValidator());
}

void FactMetaDataTest::negativeMaxStringLengthIsRefused()
{
    FactMetaData metaData(FactMetaData::valueTypeString, QStringLiteral("text"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Invalid maxStringLength, must be >= 0, name: \"text\" value: -3")));
    // The refused -3 leaves the earlier value in place, which is 0 for a new object and means no
    // length limit.
    metaData.setMaxStringLength(-3);
    QCOMPARE(metaData.maxStringLength(), 0);
}

// Supplies main() with a QCoreApplication and no GUI, so the test can run without a display. The
// .moc include after it is needed because a class with Q_OBJECT is defined in this .cpp file, and
// its meta-object code must be compiled where the class is visible.
QTEST_GUILESS_MAIN(FactMetaDataTest)
#include "tst_FactMetaData.moc"
