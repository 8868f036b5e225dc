/*
 * Pins down how a Fact stores a value, converts between its raw and cooked forms, turns it into
 * text and announces changes. Values arrive in two ways: the user setters convert their input and
 * refuse text the type cannot take, while containerSetRawValue stores the variant as given and
 * ends with vehicleUpdated. Helpers record the signals over direct connections, so a recorded list
 * shows the order of emission. Metadata supplies type, limits, enums and translators, and some
 * tests check which facts share it. Some effects appear only after the event loop has run, so the
 * steps around it must keep their order.
 */
#include <QtCore/QRegularExpression>
#include <QtTest/QtTest>

#include <cmath>
#include <limits>

#include "Fact.h"
#include "SettingsProviders.h"

namespace {

// Records the names of a fact's signals in emission order.
class SignalRecorder : public QObject
{
public:
    // The recorder is the context object of its connections, so they end with it. Create it after
    // the fact has its starting value, or the setup's own signals are recorded as well.
    explicit SignalRecorder(Fact *fact)
    {
        connect(fact, &Fact::bitmaskStringsChanged, this, [this] { names << QStringLiteral("bitmaskStringsChanged"); });
        connect(fact, &Fact::cookedValuesChanged, this, [this] { names << QStringLiteral("cookedValuesChanged"); });
        connect(fact, &Fact::enumsChanged, this, [this] { names << QStringLiteral("enumsChanged"); });
        connect(fact, &Fact::sendValueChangedSignalsChanged, this, [this] { names << QStringLiteral("sendValueChangedSignalsChanged"); });
        connect(fact, &Fact::valueChanged, this, [this] { names << QStringLiteral("valueChanged"); });
        connect(fact, &Fact::rawValueChanged, this, [this] { names << QStringLiteral("rawValueChanged"); });
        connect(fact, &Fact::vehicleUpdated, this, [this] { names << QStringLiteral("vehicleUpdated"); });
        connect(fact, &Fact::containerRawValueChanged, this, [this] { names << QStringLiteral("containerRawValueChanged"); });
    }
    // Grows until a test clears it; a test with several steps clears it between them or expects
    // the sum.
    QStringList names;
};

// Serves as the raw-to-cooked translator and halveIt as its inverse: raw 5 shows as cooked 10, and
// cooked 10 is stored as raw 5. Both return a double whatever kind comes in.
QVariant doubleIt(const QVariant &value)
{
    return QVariant(value.toDouble() * 2.0);
}

QVariant halveIt(const QVariant &value)
{
    return QVariant(value.toDouble() / 2.0);
}


// The variant an argument of type T became when setRawValue took only a QVariant: small integers
// were promoted to int, every other arithmetic type has a QVariant constructor of its own.
template<typename T>
QVariant asPlainVariant(T value)
{
    // bool is smaller than int and counts as integral, so it has to be excluded by name to stay a
    // bool. A uint8_t of 200 becomes an int of 200, while a quint64 or a float keeps its own kind.
    if constexpr (!std::is_same_v<T, bool> && std::is_integral_v<T> && (sizeof(T) < sizeof(int))) {
        return QVariant(static_cast<int>(value));
    } else {
        return QVariant(value);
    }
}

// What a fact shows of one change: its stored value and every signal with its argument.
struct FactTrace {
    QStringList events;
    // The connections hold a pointer to this trace, so it must stay in place while the fact can
    // still emit.
    void record(Fact *fact, QObject *context)
    {
        const auto note = [this](const char *name, const QVariant &value) {
            // The type name is part of the text, so an int 0 and a uint 0 differ in the trace
            // although both print "0". Comparing text also makes two NaN values equal, which
            // comparing the numbers would not.
            events << QStringLiteral("%1(%2:%3)").arg(QLatin1String(name), QLatin1String(value.typeName()), value.toString());
        };
        QObject::connect(fact, &Fact::valueChanged, context, [note](const QVariant &v) { note("valueChanged", v); });
        QObject::connect(fact, &Fact::rawValueChanged, context, [note](const QVariant &v) { note("rawValueChanged", v); });
        QObject::connect(fact, &Fact::containerRawValueChanged, context, [note](const QVariant &v) { note("containerRawValueChanged", v); });
        QObject::connect(fact, &Fact::vehicleUpdated, context, [note](const QVariant &v) { note("vehicleUpdated", v); });
    }
    // Called after each set, so that a difference in what is stored shows even when neither fact
    // emitted a signal.
    void snapshot(const Fact &fact)
    {
        const QVariant raw = fact.rawValue();
        events << QStringLiteral("stored %1:%2 deferred %3").arg(QLatin1String(raw.typeName()), raw.toString()).arg(fact.deferredValueChangeSignal());
    }
};

// Sets first, first again and second through the typed setter on one fact and through the
// QVariant setter on another of the same type; both must store and announce the same.
template<typename T>
void compareSetters(FactMetaData::ValueType_t type, bool deferred, T first, T second)
{
    QObject context;
    Fact typed(0, QStringLiteral("typed"), type);
    Fact plain(0, QStringLiteral("plain"), type);
    // With sending switched off, valueChanged does not appear as an event; the pending flag in the
    // snapshot shows that it was noted.
    typed.setSendValueChangedSignals(!deferred);
    plain.setSendValueChangedSignals(!deferred);
    // The translators make cooked and raw values differ, so a setter that announced one in place
    // of the other would show up in the trace.
    typed.metaData()->setTranslators(doubleIt, halveIt);
    plain.metaData()->setTranslators(doubleIt, halveIt);
    FactTrace typedTrace;
    FactTrace plainTrace;
    typedTrace.record(&typed, &context);
    plainTrace.record(&plain, &context);
    // Each value is set twice in a row: the first time is a change unless the fact already holds
    // that number, the second is a repeat. Both setters must agree in either case.
    for (const T value : {first, first, second, second}) {
        // Overload resolution picks the setter for T here, while the next line goes through the
        // QVariant overload.
        typed.setRawValue(value);
        plain.setRawValue(asPlainVariant(value));
        typedTrace.snapshot(typed);
        plainTrace.snapshot(plain);
    }
    // A failure returns from this helper alone, so the caller goes on to its next pair of values.
    QCOMPARE(typedTrace.events, plainTrace.events);
}

} // namespace

// Tests build their own facts and so do not depend on each other's order. The exception to watch
// is the restart message hook, which is process-wide and has to be put back by the test that sets
// it.
class FactTest : public QObject
{
    Q_OBJECT

private slots:
    void signalOrder_data();
    void signalOrder();
    void deferredValueChanged();
    void conversionsOnSet();
    void cookedValueUsesTranslators();
    void textForms_data();
    void textForms();
    void fullPrecisionText_data();
    void fullPrecisionText();
    void unknownEnumValueStaysLocalToTheFact();
    void floatEnumMatchesWithinTolerance();
    void selectedBitmaskStrings();
    void labelFallsBack();
    void copyHasNoMetaData();
    void plainFactsNeverShareChangedMetaData();
    void restartMessageOnlyForUserChanges();
    void validateAndClamp();
    void textBeyondTheTypeIsRefused_data();
    void textBeyondTheTypeIsRefused();
    void numberSettersMatchVariantSetter_data();
    void numberSettersMatchVariantSetter();
    void unknownSetAgainIsNoChange_data();
    void unknownSetAgainIsNoChange();
    void sameNumberIsKeptInTheFactsKind();
    void everyReceiverStillHearsAChange();
};

void FactTest::signalOrder_data()
{
    // An operation is the method name, then a space and its argument as text, if it has one. The
    // fact starts at 1, so a row that sets 1 is an unchanged one.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("expected");

    // The order in which a change by the user is announced: valueChanged first, then the signal
    // for the container, then rawValueChanged.
    const QStringList userChange = { QStringLiteral("valueChanged"), QStringLiteral("containerRawValueChanged"), QStringLiteral("rawValueChanged") };
    QTest::newRow("setRawValue changed") << QStringLiteral("setRawValue 5") << userChange;
    QTest::newRow("setRawValue unchanged") << QStringLiteral("setRawValue 1") << QStringList();
    QTest::newRow("setRawValue unconvertible") << QStringLiteral("setRawValue abc") << QStringList();
    QTest::newRow("setCookedValue changed") << QStringLiteral("setCookedValue 4") << userChange;
    // Forcing skips the comparison with the stored value and announces 1 although the fact already
    // holds 1.
    QTest::newRow("forceSetRawValue unchanged") << QStringLiteral("forceSetRawValue 1") << userChange;
    // The argument is an index, not a value: index 2 of the values 1, 2, 3 stores 3.
    QTest::newRow("setEnumIndex") << QStringLiteral("setEnumIndex 2") << userChange;
    QTest::newRow("setEnumStringValue") << QStringLiteral("setEnumStringValue two") << userChange;
    QTest::newRow("setEnumStringValue unknown text") << QStringLiteral("setEnumStringValue nine") << QStringList();
    // A value from the container is not announced back to it, so containerRawValueChanged is
    // absent. vehicleUpdated ends the list and, as the next row shows, comes even when nothing
    // changed.
    QTest::newRow("containerSetRawValue changed") << QStringLiteral("containerSetRawValue 7")
                                                  << QStringList({ QStringLiteral("valueChanged"), QStringLiteral("rawValueChanged"), QStringLiteral("vehicleUpdated") });
    QTest::newRow("containerSetRawValue unchanged") << QStringLiteral("containerSetRawValue 1") << QStringList({ QStringLiteral("vehicleUpdated") });
    // Two announcements in a row: the default of 9 replaces the 1 and is announced like a user's
    // change, then the new metadata adds cookedValuesChanged and a second valueChanged.
    QTest::newRow("setMetaData with default") << QStringLiteral("setMetaData")
                                              << QStringList({ QStringLiteral("valueChanged"), QStringLiteral("containerRawValueChanged"), QStringLiteral("rawValueChanged"),
                                                               QStringLiteral("cookedValuesChanged"), QStringLiteral("valueChanged") });
    QTest::newRow("setEnumInfo") << QStringLiteral("setEnumInfo") << QStringList({ QStringLiteral("enumsChanged") });
    // The operation sets the same flag twice, but one signal is expected, because the second call
    // changes nothing.
    QTest::newRow("setSendValueChangedSignals") << QStringLiteral("setSendValueChangedSignals") << QStringList({ QStringLiteral("sendValueChangedSignalsChanged") });
}

void FactTest::signalOrder()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, expected);

    Fact fact(1, QStringLiteral("value"), FactMetaData::valueTypeInt32);
    fact.metaData()->setEnumInfo({ QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three") }, { 1, 2, 3 });
    // Set before the recorder exists, so that this change is not in the recorded list.
    fact.setRawValue(1);
    FactMetaData withDefault(FactMetaData::valueTypeInt32);
    withDefault.setRawDefaultValue(9);

    SignalRecorder recorder(&fact);
    // Takes everything after the first space: "2" from "setEnumIndex 2", and an empty string from
    // an operation without an argument.
    const QString argument = operation.section(QLatin1Char(' '), 1);
    if (operation.startsWith(QLatin1String("setRawValue"))) {
        // The argument stays text, so this also goes through the conversion to the fact's type;
        // "abc" is refused there.
        fact.setRawValue(argument);
    } else if (operation.startsWith(QLatin1String("setCookedValue"))) {
        fact.setCookedValue(argument);
    } else if (operation.startsWith(QLatin1String("forceSetRawValue"))) {
        fact.forceSetRawValue(argument);
    } else if (operation.startsWith(QLatin1String("setEnumIndex"))) {
        fact.setEnumIndex(argument.toInt());
    } else if (operation.startsWith(QLatin1String("setEnumStringValue"))) {
        fact.setEnumStringValue(argument);
    } else if (operation.startsWith(QLatin1String("containerSetRawValue"))) {
        // Converted by hand because this setter stores what it is given: text would leave a string
        // in an int32 fact.
        fact.containerSetRawValue(argument.toInt());
    } else if (operation == QLatin1String("setMetaData")) {
        fact.setMetaData(&withDefault, true);
    } else if (operation == QLatin1String("setEnumInfo")) {
        fact.setEnumInfo({ QStringLiteral("x") }, { 1 });
    } else if (operation == QLatin1String("setSendValueChangedSignals")) {
        fact.setSendValueChangedSignals(false);
        fact.setSendValueChangedSignals(false);
    }
    QCOMPARE(recorder.names, expected);
}

void FactTest::deferredValueChanged()
{
    Fact fact(0, QStringLiteral("speed"), FactMetaData::valueTypeDouble);
    fact.setSendValueChangedSignals(false);
    SignalRecorder recorder(&fact);

    // Two changes by different ways while valueChanged is held back; the other signals still go
    // out at once and in their usual order.
    fact.setRawValue(1.0);
    fact.containerSetRawValue(2.0);
    QCOMPARE(recorder.names, QStringList({ QStringLiteral("containerRawValueChanged"), QStringLiteral("rawValueChanged"),
                                           QStringLiteral("rawValueChanged"), QStringLiteral("vehicleUpdated") }));
    QVERIFY(fact.deferredValueChangeSignal());

    recorder.names.clear();
    QSignalSpy valueSpy(&fact, &Fact::valueChanged);
    fact.sendDeferredValueChangedSignal();
    // The first call clears the pending mark, so the second sends nothing.
    fact.sendDeferredValueChangedSignal();
    QCOMPARE(valueSpy.count(), 1);
    // The two changes end in one signal, and it carries the latest value, 2.0, not the 1.0 that
    // was set first.
    QCOMPARE(valueSpy.at(0).at(0).toDouble(), 2.0);
}

void FactTest::conversionsOnSet()
{
    Fact fact(0, QStringLiteral("count"), FactMetaData::valueTypeInt32);
    fact.setRawValue(QStringLiteral("12"));
    QCOMPARE(fact.rawValue().typeId(), QMetaType::Int);
    QCOMPARE(fact.rawValue().toInt(), 12);
    // Text that is no number leaves the stored value as it was.
    fact.setRawValue(QStringLiteral("abc"));
    QCOMPARE(fact.rawValue().toInt(), 12);

    // Range limits are not enforced by the setters.
    fact.metaData()->setRawMax(10);
    // 50 is stored in spite of the maximum of 10. A caller that wants the limit kept has to use
    // validate or clamp first.
    fact.setRawValue(50);
    QCOMPARE(fact.rawValue().toInt(), 50);

    // containerSetRawValue stores unconverted.
    fact.containerSetRawValue(QStringLiteral("text"));
    // A reader of rawValue() can therefore meet a kind other than the fact's own type after a
    // container update.
    QCOMPARE(fact.rawValue().typeId(), QMetaType::QString);
}

void FactTest::cookedValueUsesTranslators()
{
    Fact fact(0, QStringLiteral("scaled"), FactMetaData::valueTypeDouble);
    fact.metaData()->setTranslators(doubleIt, halveIt);
    // Without integer rounding the way there and back is exact: 10.0 is halved to 5.0 for storage
    // and doubled again for display.
    fact.setCookedValue(10.0);
    QCOMPARE(fact.rawValue().toDouble(), 5.0);
    QCOMPARE(fact.cookedValue().toDouble(), 10.0);
    QCOMPARE(fact.rawToCooked(3.0).toDouble(), 6.0);

    Fact centi(0, QStringLiteral("heading"), FactMetaData::valueTypeInt32);
    // Setting the raw units is enough to get a conversion here: the cooked unit becomes "deg" and
    // the values are scaled by 100.
    centi.metaData()->setRawUnits(QStringLiteral("Centi-Degrees"));
    QCOMPARE(centi.cookedUnits(), QStringLiteral("deg"));
    centi.setCookedValue(12.345);
    // 12.345 degrees are 1234.5 centi-degrees, rounded to 1235. Cutting off the fraction would
    // give 1234.
    QCOMPARE(centi.rawValue().toInt(), 1235);
    centi.setCookedValue(-12.345);
    QCOMPARE(centi.rawValue().toInt(), -1235);
    centi.setCookedValue(-0.005);
    // Halves round away from zero on the negative side too: -0.005 degrees are -0.5 centi-degrees
    // and become -1, not 0.
    QCOMPARE(centi.rawValue().toInt(), -1);
    centi.setRawValue(4500);
    QCOMPARE(centi.cookedValue().toDouble(), 45.0);
}

void FactTest::textForms_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");

    // The en dash takes the place of digits when there is no value to show.
    const QString dash(QChar(0x2013));
    // -0.001 rounds to zero at two decimals, and a zero is shown without its minus sign. The next
    // row keeps the sign, since -0.006 rounds to -0.01.
    QTest::newRow("double negative zero") << int(FactMetaData::valueTypeDouble) << QVariant(-0.001) << 2 << QStringLiteral("0.00");
    QTest::newRow("double negative") << int(FactMetaData::valueTypeDouble) << QVariant(-0.006) << 2 << QStringLiteral("-0.01");
    QTest::newRow("double -0") << int(FactMetaData::valueTypeDouble) << QVariant(-0.2) << 0 << QStringLiteral("0");
    // Guards against dropping the sign too eagerly: "-0.10" starts like a negative zero and "-10"
    // ends in a zero, but neither is zero.
    QTest::newRow("double negative tenth kept") << int(FactMetaData::valueTypeDouble) << QVariant(-0.1) << 2 << QStringLiteral("-0.10");
    QTest::newRow("double negative whole kept") << int(FactMetaData::valueTypeDouble) << QVariant(-10.0) << 0 << QStringLiteral("-10");
    QTest::newRow("float negative zero") << int(FactMetaData::valueTypeFloat) << QVariant(-0.0004f) << 3 << QStringLiteral("0.000");
    // One dash for each digit position, so the text keeps the shape of "0.00" with the decimals in
    // force.
    QTest::newRow("double nan two decimals") << int(FactMetaData::valueTypeDouble) << QVariant(std::nan("")) << 2 << dash + QLatin1Char('.') + dash + dash;
    QTest::newRow("double nan no decimals") << int(FactMetaData::valueTypeDouble) << QVariant(std::nan("")) << 0 << dash;
    QTest::newRow("float fixed") << int(FactMetaData::valueTypeFloat) << QVariant(1.25f) << 3 << QStringLiteral("1.250");
    // 3725.9 seconds are 1 hour, 2 minutes and 5.9 seconds; the fraction is cut off, not rounded
    // up to 06.
    QTest::newRow("elapsed") << int(FactMetaData::valueTypeElapsedTimeInSeconds) << QVariant(3725.9) << 0 << QStringLiteral("01:02:05");
    // 90000 seconds are 25 hours, and the hours start again after 24.
    QTest::newRow("elapsed wraps") << int(FactMetaData::valueTypeElapsedTimeInSeconds) << QVariant(90000.0) << 0 << QStringLiteral("01:00:00");
    QTest::newRow("elapsed nan") << int(FactMetaData::valueTypeElapsedTimeInSeconds) << QVariant(std::nan("")) << 0
                                 << dash + dash + QLatin1Char(':') + dash + dash + QLatin1Char(':') + dash + dash;
    QTest::newRow("bool") << int(FactMetaData::valueTypeBool) << QVariant(true) << 0 << QStringLiteral("true");
    // Decimal places do not apply to integers, and the value lies above the range of a signed
    // 32-bit number.
    QTest::newRow("uint32") << int(FactMetaData::valueTypeUint32) << QVariant(4000000000u) << 3 << QStringLiteral("4000000000");
}

void FactTest::textForms()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);

    Fact fact(0, QStringLiteral("text"), static_cast<FactMetaData::ValueType_t>(type));
    fact.metaData()->setDecimalPlaces(decimals);
    // The container setter keeps the variant exactly as the row gives it, with no conversion in
    // between.
    fact.containerSetRawValue(value);
    // No translators are set, so the cooked and the raw text must be the same.
    QCOMPARE(fact.valueString(), text);
    QCOMPARE(fact.rawValueString(), text);
}

void FactTest::fullPrecisionText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("float 0.1") << int(FactMetaData::valueTypeFloat) << QVariant(0.1f) << QStringLiteral("0.1");
    // The shortest digits that read back as the same float; fewer would name a neighbouring value.
    QTest::newRow("float third") << int(FactMetaData::valueTypeFloat) << QVariant(1.0f / 3.0f) << QStringLiteral("0.33333334");
    // Plain notation: the file's readers take whole numbers only for an integer parameter.
    QTest::newRow("float 100") << int(FactMetaData::valueTypeFloat) << QVariant(100.0f) << QStringLiteral("100");
    QTest::newRow("float 5000") << int(FactMetaData::valueTypeFloat) << QVariant(5000.0f) << QStringLiteral("5000");
    QTest::newRow("float small") << int(FactMetaData::valueTypeFloat) << QVariant(-2.5e-7f) << QStringLiteral("-0.00000025");
    // Large numbers are written out in full as well, without an exponent.
    QTest::newRow("double large") << int(FactMetaData::valueTypeDouble) << QVariant(1.5e20) << QStringLiteral("150000000000000000000");
    QTest::newRow("float -0") << int(FactMetaData::valueTypeFloat) << QVariant(-0.0f) << QStringLiteral("0");
    // A single dash: this form has no fixed number of decimals that more dashes could stand for.
    QTest::newRow("float nan") << int(FactMetaData::valueTypeFloat) << QVariant(std::numeric_limits<float>::quiet_NaN()) << QString(QChar(0x2013));
    QTest::newRow("double 0.1") << int(FactMetaData::valueTypeDouble) << QVariant(0.1) << QStringLiteral("0.1");
    QTest::newRow("double -0") << int(FactMetaData::valueTypeDouble) << QVariant(-0.0) << QStringLiteral("0");
    QTest::newRow("int32") << int(FactMetaData::valueTypeInt32) << QVariant(-42) << QStringLiteral("-42");
}

void FactTest::fullPrecisionText()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QString, text);

    Fact fact(0, QStringLiteral("param"), static_cast<FactMetaData::ValueType_t>(type));
    fact.containerSetRawValue(value);
    QCOMPARE(fact.rawValueStringFullPrecision(), text);
    // The text has to read back as the float it came from. NaN is left out because a dash does not
    // parse as a number.
    if (type == FactMetaData::valueTypeFloat && !std::isnan(value.toFloat())) {
        QCOMPARE(text.toFloat(), value.toFloat());
    }
}

void FactTest::unknownEnumValueStaysLocalToTheFact()
{
    // Declared before the facts so that it outlives them, since both use this one object. Passing
    // false to setMetaData leaves the default value unapplied.
    FactMetaData shared(FactMetaData::valueTypeUint8);
    shared.setEnumInfo({ QStringLiteral("Off"), QStringLiteral("On") }, { 0u, 1u });
    Fact first(1, QStringLiteral("MODE"), FactMetaData::valueTypeUint8);
    Fact second(2, QStringLiteral("MODE"), FactMetaData::valueTypeUint8);
    first.setMetaData(&shared, false);
    second.setMetaData(&shared, false);
    second.containerSetRawValue(1u);

    QSignalSpy enumsSpy(&first, &Fact::enumsChanged);
    first.containerSetRawValue(7u);
    // 7 is not among the values 0 and 1, so the fact gets an extra entry behind the known ones, at
    // index 2.
    QCOMPARE(first.enumIndex(), 2);
    QCOMPARE(first.enumStringValue(), QStringLiteral("Unknown: 7"));
    QCOMPARE(first.enumStrings(), QStringList({ QStringLiteral("Off"), QStringLiteral("On"), QStringLiteral("Unknown: 7") }));
    QCOMPARE(first.enumValues().last().toUInt(), 7u);

    // The shared metadata and the other fact are untouched.
    QCOMPARE(shared.enumStrings().count(), 2);
    QCOMPARE(second.enumStrings().count(), 2);
    QCOMPARE(second.enumStringValue(), QStringLiteral("On"));

    // Announced once, later, from the event loop.
    QCOMPARE(enumsSpy.count(), 0);
    // Asking again for the same unknown value must not queue a second announcement. QTRY_COMPARE
    // then runs the event loop until the first one arrives.
    first.enumIndex();
    QTRY_COMPARE(enumsSpy.count(), 1);

    // Back to a known value: the extra entry goes away and that is announced too.
    first.containerSetRawValue(0u);
    // Reading the index is the step that settles the enum list again: with a known value the list
    // is back to two entries.
    QCOMPARE(first.enumIndex(), 0);
    QCOMPARE(first.enumStrings().count(), 2);
    // The spy was not cleared, so 2 is the sum of the announcements for adding and removing the
    // entry.
    QTRY_COMPARE(enumsSpy.count(), 2);
}

void FactTest::floatEnumMatchesWithinTolerance()
{
    Fact fact(0, QStringLiteral("ratio"), FactMetaData::valueTypeFloat);
    fact.metaData()->setEnumInfo({ QStringLiteral("tenth"), QStringLiteral("half") }, { 0.1f, 0.5f });
    // This float is several steps away from 0.1f, so an exact comparison would miss the entry and
    // report an unknown value.
    fact.containerSetRawValue(0.1000001f);
    QCOMPARE(fact.enumIndex(), 0);
    QCOMPARE(fact.enumOrValueString(), QStringLiteral("tenth"));
}

void FactTest::selectedBitmaskStrings()
{
    Fact fact(0, QStringLiteral("flags"), FactMetaData::valueTypeUint16);
    fact.metaData()->setBitmaskInfo({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }, { 1u, 2u, 4u });
    // With no bit set the list holds this one placeholder text and is not empty, so a caller
    // cannot use an empty list to detect zero.
    QCOMPARE(fact.selectedBitmaskStrings(), QStringList({ QStringLiteral("Not value selected") }));
    fact.setRawValue(5);
    // 5 is 1 + 4, so the first and third names are chosen and the second, with value 2, is not.
    QCOMPARE(fact.selectedBitmaskStrings(), QStringList({ QStringLiteral("a"), QStringLiteral("c") }));
}

void FactTest::labelFallsBack()
{
    Fact fact(0, QStringLiteral("name"), FactMetaData::valueTypeInt32);
    // With neither a label nor a short description set, the name is used; the later steps show
    // that a short description goes before the name and a label before both.
    QCOMPARE(fact.label(), QStringLiteral("name"));
    fact.metaData()->setShortDescription(QStringLiteral("short"));
    QCOMPARE(fact.label(), QStringLiteral("short"));
    fact.metaData()->setLabel(QStringLiteral("label"));
    QCOMPARE(fact.label(), QStringLiteral("label"));
}

void FactTest::plainFactsNeverShareChangedMetaData()
{
    // Facts made without metadata start from common defaults; whatever one of them changes,
    // through its metadata, its enums or an assignment, stays its own.
    Fact first(0, QStringLiteral("first"), FactMetaData::valueTypeDouble);
    Fact second(0, QStringLiteral("second"), FactMetaData::valueTypeDouble);
    // Calling metaData() to change something must give this fact an object of its own; writing
    // into the common defaults would reach every plain fact of the type.
    first.metaData()->setRawUnits(QStringLiteral("m"));
    first.metaData()->setDecimalPlaces(1);
    first.setEnumInfo({QStringLiteral("One")}, {QVariant(1.0)});
    QCOMPARE(second.metaData()->rawUnits(), QString());
    QVERIFY(second.metaData()->decimalPlaces() != 1);
    QVERIFY(second.enumStrings().isEmpty());

    Fact assigned(0, QStringLiteral("assigned"), FactMetaData::valueTypeDouble);
    // Assignment brings the metadata along, unlike the copy constructor, which leaves the copy
    // without any.
    assigned = first;
    QCOMPARE(assigned.metaData()->rawUnits(), QStringLiteral("m"));
    // Built after all the changes, so it shows whether the common defaults themselves were
    // altered, which a fact made earlier might not reveal.
    Fact later(0, QStringLiteral("later"), FactMetaData::valueTypeDouble);
    QCOMPARE(later.metaData()->rawUnits(), QString());
    QVERIFY(later.enumStrings().isEmpty());
    QCOMPARE(later.metaData()->type(), FactMetaData::valueTypeDouble);
}

void FactTest::copyHasNoMetaData()
{
    Fact original(3, QStringLiteral("altitude"), FactMetaData::valueTypeDouble);
    original.setRawValue(12.5);
    // The copy takes name, component and value but no metadata, and metaData() returns null, so a
    // caller has to set metadata before using the copy in full.
    Fact copy(original);
    QCOMPARE(copy.name(), QStringLiteral("altitude"));
    QCOMPARE(copy.componentId(), 3);
    QCOMPARE(copy.rawValue().toDouble(), 12.5);
    QVERIFY(!copy.metaData());

    const QRegularExpression missing(QStringLiteral("^Meta data pointer missing"));
    // Each ignoreMessage accounts for one message, and valueString() warns twice, hence two calls.
    // An expected warning that does not come fails the test.
    QTest::ignoreMessage(QtWarningMsg, missing);
    QTest::ignoreMessage(QtWarningMsg, missing);
    // Without metadata the text falls back to three decimals.
    QCOMPARE(copy.valueString(), QStringLiteral("12.500"));
    QTest::ignoreMessage(QtWarningMsg, missing);
    QCOMPARE(copy.validate(QStringLiteral("1"), false), QStringLiteral("Internal error: Meta data pointer missing"));
    QTest::ignoreMessage(QtWarningMsg, missing);
    QCOMPARE(copy.enumIndex(), -1);
    QTest::ignoreMessage(QtWarningMsg, missing);
    copy.setRawValue(1.0);
    // The setter needs metadata to convert its input, so without it the new value is refused and
    // 12.5 stays.
    QCOMPARE(copy.rawValue().toDouble(), 12.5);
}

void FactTest::restartMessageOnlyForUserChanges()
{
    int shown = 0;
    // Replaces the process-wide hook that shows the message, so the test can count calls without a
    // user interface.
    SettingsProviders::setRebootAppMessage([&shown](const QString &message, const QString &title) {
        QCOMPARE(message, QStringLiteral("Restart application for changes to take effect."));
        QVERIFY(title.isEmpty());
        shown++;
    });
    Fact fact(0, QStringLiteral("needsRestart"), FactMetaData::valueTypeBool);
    fact.metaData()->setMoxRebootRequired(true);
    // The first of these is a change from the container and the second a repeat; neither may ask
    // the user to restart.
    fact.containerSetRawValue(true);
    fact.containerSetRawValue(true);
    QCOMPARE(shown, 0);
    // The same fact changed through the user setter, from true to false, asks exactly once.
    fact.setRawValue(false);
    QCOMPARE(shown, 1);
    // The hook refers to the local counter, so it has to be taken out before this function ends.
    SettingsProviders::setRebootAppMessage(nullptr);
}

void FactTest::validateAndClamp()
{
    Fact fact(0, QStringLiteral("percent"), FactMetaData::valueTypeUint8);
    fact.metaData()->setRawMax(100);
    // 150 fits into a uint8 but not under the maximum of 100; the lower limit of 0 comes from the
    // type.
    QCOMPARE(fact.validate(QStringLiteral("150"), false), QStringLiteral("Value must be within 0 and 100"));
    // With true as second argument only the conversion is checked and not the limits, so 150
    // passes.
    QVERIFY(fact.validate(QStringLiteral("150"), true).isEmpty());
    QCOMPARE(fact.clamp(QStringLiteral("150")).toDouble(), 100.0);
    fact.setRawValue(42);
    // Text that cannot be converted has no nearest limit, so clamp gives back the value the fact
    // holds.
    QCOMPARE(fact.clamp(QStringLiteral("many")).toInt(), 42);
}

void FactTest::textBeyondTheTypeIsRefused_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    // No limits are set on these facts, so the range in the message is that of the type itself.
    const QString int32Range = QStringLiteral("Value must be within -2147483648 and 2147483647");
    QTest::newRow("int32 above") << int(FactMetaData::valueTypeInt32) << QStringLiteral("4000000000") << int32Range;
    QTest::newRow("int32 below") << int(FactMetaData::valueTypeInt32) << QStringLiteral("-2147483649") << int32Range;
    // 4294967321 is 2^32 + 25. Cut down to 8 bits it would become 25, a valid int8, so the check
    // has to be made before narrowing.
    QTest::newRow("int8 wrapping to a valid value") << int(FactMetaData::valueTypeInt8) << QStringLiteral("4294967321")
                                                    << QStringLiteral("Value must be within -128 and 127");
    QTest::newRow("uint32 negative") << int(FactMetaData::valueTypeUint32) << QStringLiteral("-1") << QStringLiteral("Value must be within 0 and 4294967295");
    // Too large for any 64-bit integer, yet it must still be reported as out of range and not as
    // text that is no number.
    QTest::newRow("uint16 beyond 64 bits") << int(FactMetaData::valueTypeUint16) << QStringLiteral("99999999999999999999999")
                                           << QStringLiteral("Value must be within 0 and 65535");
    // One more than the largest int64, where a detour through a signed 64-bit number would already
    // overflow.
    QTest::newRow("int64 above") << int(FactMetaData::valueTypeInt64) << QStringLiteral("9223372036854775808")
                                 << QStringLiteral("Value must be within -9223372036854775808 and 9223372036854775807");
}

// What a text field does with the text typed: validate it, and store it only when valid. A
// number beyond what the type holds is refused with the range, never wrapped into it.
void FactTest::textBeyondTheTypeIsRefused()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QString, error);
    Fact fact(0, QStringLiteral("param"), static_cast<FactMetaData::ValueType_t>(type));
    // 7 is valid for every type in the table, so a later change away from it can only come from
    // the refused text.
    fact.setRawValue(7);
    QCOMPARE(fact.validate(text, false), error);
    fact.setCookedValue(text);
    QCOMPARE(fact.rawValue().toLongLong(), 7);
    fact.setRawValue(text);
    QCOMPARE(fact.rawValue().toLongLong(), 7);
}

void FactTest::numberSettersMatchVariantSetter_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("deferred");
    const QList<QPair<const char *, FactMetaData::ValueType_t>> types = {
        {"uint8", FactMetaData::valueTypeUint8},   {"int8", FactMetaData::valueTypeInt8},     {"uint16", FactMetaData::valueTypeUint16},
        {"int16", FactMetaData::valueTypeInt16},   {"uint32", FactMetaData::valueTypeUint32}, {"int32", FactMetaData::valueTypeInt32},
        {"uint64", FactMetaData::valueTypeUint64}, {"int64", FactMetaData::valueTypeInt64},   {"float", FactMetaData::valueTypeFloat},
        {"double", FactMetaData::valueTypeDouble}, {"string", FactMetaData::valueTypeString}, {"bool", FactMetaData::valueTypeBool},
        {"elapsed", FactMetaData::valueTypeElapsedTimeInSeconds},
    };
    // Thirteen types with two modes each give 26 rows, and each row runs the whole list of value
    // pairs.
    for (const auto &[name, type] : types) {
        QTest::addRow("%s live", name) << int(type) << false;
        QTest::addRow("%s deferred", name) << int(type) << true;
    }
}

void FactTest::numberSettersMatchVariantSetter()
{
    QFETCH(int, type);
    QFETCH(bool, deferred);
    const auto factType = static_cast<FactMetaData::ValueType_t>(type);
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();

    // No expected results are listed: whether a fact converts, rounds or refuses a number is left
    // open, as long as both setters do the same.
    compareSetters<double>(factType, deferred, 1.5, -2.25);
    // The two zeros compare equal but differ in sign, so both setters must judge alike whether
    // this is a change.
    compareSetters<double>(factType, deferred, 0.0, -0.0);
    compareSetters<double>(factType, deferred, nan, 3.0);
    compareSetters<double>(factType, deferred, inf, -inf);
    compareSetters<double>(factType, deferred, 1e300, -1e-300);
    // 4294967296 is 2^32, one past the largest uint32, and -1 lies below every unsigned range.
    compareSetters<double>(factType, deferred, 4294967296.0, -1.0);
    // Both numbers lie next to the upper limit of a uint8, 255, with fractions, so differences in
    // rounding or in the range check would show here.
    compareSetters<double>(factType, deferred, 255.6, 256.4);
    compareSetters<float>(factType, deferred, 0.1f, std::numeric_limits<float>::quiet_NaN());
    // 3.0e38 is close to the largest float. Doubling it leaves the float range, which the
    // translator survives because it works in double.
    compareSetters<float>(factType, deferred, 3.0e38f, -7.5f);
    compareSetters<int>(factType, deferred, 0, 7);
    compareSetters<int>(factType, deferred, -5, std::numeric_limits<int>::max());
    compareSetters<int>(factType, deferred, 300, std::numeric_limits<int>::min());
    compareSetters<uint>(factType, deferred, 4000000000u, 1u);
    compareSetters<qint64>(factType, deferred, Q_INT64_C(-9000000000), Q_INT64_C(42));
    // Larger than the greatest qint64, about 9.2e18, so a setter that went through a signed number
    // would store something else.
    compareSetters<quint64>(factType, deferred, Q_UINT64_C(18000000000000000000), Q_UINT64_C(3));
    // From here to the last pair but one the types are narrower than int, where the QVariant side
    // receives an int and the typed side does not.
    compareSetters<int16_t>(factType, deferred, int16_t(-3), int16_t(1200));
    compareSetters<uint8_t>(factType, deferred, uint8_t(200), uint8_t(0));
    compareSetters<uint16_t>(factType, deferred, uint16_t(65535), uint16_t(1));
    compareSetters<bool>(factType, deferred, true, false);
}

// A fact made with a plain 0 holds an int whatever its type. The same number set again in the
// fact's own kind is no change and announces nothing, but is kept in that kind from then on, so
// that telemetry that repeats it takes the typed setters' direct path; a real change is
// announced once, as before.
void FactTest::sameNumberIsKeptInTheFactsKind()
{
    Fact fact(0, QStringLiteral("clipCount"), FactMetaData::valueTypeUint32);
    // The starting point: the constructor's plain 0 is an int even though the fact's type is
    // uint32.
    QCOMPARE(fact.rawValue().metaType(), QMetaType::fromType<int>());
    QSignalSpy raw(&fact, &Fact::rawValueChanged);
    fact.setRawValue(uint32_t(0));
    QCOMPARE(raw.count(), 0);
    // The stored kind has changed without a signal: 0 as a uint equals 0 as an int, so no receiver
    // has to know.
    QCOMPARE(fact.rawValue().metaType(), QMetaType::fromType<uint>());
    fact.setRawValue(uint32_t(0));
    QCOMPARE(raw.count(), 0);
    fact.setRawValue(uint32_t(7));
    QCOMPARE(raw.count(), 1);
    QCOMPARE(fact.rawValue(), QVariant(7u));

    // Not between numbers and other kinds: a bool fact keeps the int it was made with.
    Fact flag(0, QStringLiteral("flag"), FactMetaData::valueTypeBool);
    // false and the int 0 count as the same value, so nothing is announced, and here the stored
    // kind stays as well.
    flag.setRawValue(false);
    QCOMPARE(flag.rawValue().metaType(), QMetaType::fromType<int>());
}

void FactTest::unknownSetAgainIsNoChange_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("path");
    const QList<QPair<const char *, FactMetaData::ValueType_t>> types = {
        {"double", FactMetaData::valueTypeDouble},
        {"float", FactMetaData::valueTypeFloat},
        {"elapsed", FactMetaData::valueTypeElapsedTimeInSeconds},
    };
    // Three types times six paths give 18 rows. The names must match the comparisons in the test,
    // where a name that matches none of them takes the container path.
    const QStringList paths = {QStringLiteral("typed double"), QStringLiteral("typed float"), QStringLiteral("variant double"),
                               QStringLiteral("variant float"), QStringLiteral("variant text"), QStringLiteral("container")};
    for (const auto &[name, type] : types) {
        for (const QString &path : paths) {
            QTest::addRow("%s %s", name, qPrintable(path)) << int(type) << path;
        }
    }
}

// NaN marks an unknown value: setting it again changes nothing and announces nothing, on every
// set path; leaving it and coming back are changes as before.
void FactTest::unknownSetAgainIsNoChange()
{
    QFETCH(int, type);
    QFETCH(QString, path);
    Fact fact(0, QStringLiteral("unknown"), static_cast<FactMetaData::ValueType_t>(type));
    // Sends the same number along the path named by the row, so the steps below are written once
    // for all paths.
    const auto set = [&fact, &path](double value) {
        if (path == QLatin1String("typed double")) {
            fact.setRawValue(value);
        } else if (path == QLatin1String("typed float")) {
            fact.setRawValue(static_cast<float>(value));
        } else if (path == QLatin1String("variant double")) {
            fact.setRawValue(QVariant(value));
        } else if (path == QLatin1String("variant float")) {
            fact.setRawValue(QVariant(static_cast<float>(value)));
        } else if (path == QLatin1String("variant text")) {
            fact.setRawValue(QVariant(std::isnan(value) ? QStringLiteral("nan") : QString::number(value)));
        } else {
            // Stores a double even in a float fact, because the container setter does not convert.
            fact.containerSetRawValue(QVariant(value));
        }
    };
    const bool container = path == QLatin1String("container");
    const QStringList changed = container ? QStringList{QStringLiteral("valueChanged"), QStringLiteral("rawValueChanged"), QStringLiteral("vehicleUpdated")}
                                          : QStringList{QStringLiteral("valueChanged"), QStringLiteral("containerRawValueChanged"), QStringLiteral("rawValueChanged")};
    // The container still reports vehicleUpdated for a repeated value, while the user setters stay
    // silent.
    const QStringList unchanged = container ? QStringList{QStringLiteral("vehicleUpdated")} : QStringList();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    SignalRecorder recorder(&fact);
    set(nan);
    // The fact starts at 0, so the first NaN is a real change.
    QCOMPARE(recorder.names, changed);
    QVERIFY(std::isnan(fact.rawValue().toDouble()));

    recorder.names.clear();
    set(nan);
    // NaN is unequal to itself, so a plain comparison would announce this repeat as a change each
    // time.
    QCOMPARE(recorder.names, unchanged);
    set(-nan);
    // The list was not cleared after the step before, so on the container path it holds
    // vehicleUpdated twice. A NaN with the other sign is still the same unknown value.
    QCOMPARE(recorder.names, container ? unchanged + unchanged : unchanged);

    recorder.names.clear();
    set(2.0);
    QCOMPARE(recorder.names, changed);
    recorder.names.clear();
    set(nan);
    QCOMPARE(recorder.names, changed);

    // Forcing still announces.
    recorder.names.clear();
    fact.forceSetRawValue(QVariant(nan));
    // The signals of a user change on every row, the container rows included, because the forcing
    // setter is called directly here.
    QCOMPARE(recorder.names, (QStringList{QStringLiteral("valueChanged"), QStringLiteral("containerRawValueChanged"), QStringLiteral("rawValueChanged")}));
}

// A fact announces a change only to receivers it knows of: whatever way receivers come and go,
// one that is still connected must hear every change.
void FactTest::everyReceiverStillHearsAChange()
{
    Fact fact(0, QStringLiteral("speed"), FactMetaData::valueTypeDouble);
    double next = 0.0;
    // Counts up before setting, so each call is a real change and next always holds the value set
    // last.
    const auto change = [&fact, &next]() { fact.setRawValue(++next); };

    QObject kept;
    int keptValues = 0;
    int keptRaw = 0;
    int keptContainer = 0;
    (void) connect(&fact, &Fact::valueChanged, &kept, [&keptValues]() { ++keptValues; });
    (void) connect(&fact, &Fact::rawValueChanged, &kept, [&keptRaw]() { ++keptRaw; });
    (void) connect(&fact, &Fact::containerRawValueChanged, &kept, [&keptContainer]() { ++keptContainer; });
    // The three counters must agree with the expected number, so a change lost on just one of the
    // signals is noticed. The counts run on through the whole test.
    const auto heardAll = [&](int count) { return (keptValues == count) && (keptRaw == count) && (keptContainer == count); };

    // Another receiver destroyed.
    {
        QObject gone;
        (void) connect(&fact, &Fact::valueChanged, &gone, []() {});
        (void) connect(&fact, &Fact::rawValueChanged, &gone, []() {});
        // Heard while both receivers exist; the change after the block comes when the other one
        // has been destroyed. Together they make the 2 checked below.
        change();
    }
    change();
    QVERIFY(heardAll(2));

    // Another receiver's connections all taken at once (with every signal): the count is taken
    // again later; meanwhile and after, the kept receiver hears every change.
    QObject wholesale;
    (void) connect(&fact, &Fact::valueChanged, &wholesale, []() {});
    (void) connect(&fact, &Fact::containerRawValueChanged, &wholesale, []() {});
    (void) QObject::disconnect(&fact, nullptr, &wholesale, nullptr);
    // Deliberately before the events are processed, while the fact has not yet taken its count
    // again; the change after processEvents covers the time when it has.
    change();
    QCoreApplication::processEvents();
    change();
    QVERIFY(heardAll(4));

    // Explicit disconnections, a spy, and a connection made again.
    const QMetaObject::Connection extra = connect(&fact, &Fact::rawValueChanged, []() {});
    (void) QObject::disconnect(extra);
    {
        // The spy is a receiver that comes and goes with this block. The kept receiver must hear
        // the change inside it and the one after it.
        QSignalSpy spy(&fact, &Fact::valueChanged);
        change();
        QCOMPARE(spy.count(), 1);
    }
    change();
    QVERIFY(heardAll(6));

    // The kept receiver gone too, then a new one: it hears the next change.
    (void) QObject::disconnect(&fact, nullptr, &kept, nullptr);
    QCoreApplication::processEvents();
    // Nothing is connected now, so this change reaches no one; the fact must still notice the
    // receiver that comes next.
    change();
    QSignalSpy later(&fact, &Fact::rawValueChanged);
    change();
    QCOMPARE(later.count(), 1);
    // Still 6, which shows that the kept receiver was really disconnected.
    QVERIFY(heardAll(6));

    // The only receiver's connections taken at once and a new receiver connected before the
    // count is taken again: the new one hears the change.
    {
        Fact lone(0, QStringLiteral("lone"), FactMetaData::valueTypeDouble);
        QObject first;
        (void) connect(&lone, &Fact::rawValueChanged, &first, []() {});
        (void) QObject::disconnect(&lone, nullptr, &first, nullptr);
        // Connected before the events are processed, so a count taken late must not overlook it,
        // neither for the change right away nor for the one after the count.
        QSignalSpy second(&lone, &Fact::rawValueChanged);
        lone.setRawValue(7.0);
        QCOMPARE(second.count(), 1);
        QCoreApplication::processEvents();
        lone.setRawValue(8.0);
        QCOMPARE(second.count(), 2);
    }

    // A deferred change noted before anyone listened is still sent to whoever listens when it
    // goes out.
    fact.setSendValueChangedSignals(false);
    QSignalSpy noReceiverYet(&fact, &Fact::rawValueChanged);
    change();
    // Listening to rawValueChanged does not count as listening to valueChanged, yet the pending
    // change must be noted.
    QVERIFY(fact.deferredValueChangeSignal());
    QSignalSpy deferred(&fact, &Fact::valueChanged);
    fact.sendDeferredValueChangedSignal();
    QCOMPARE(deferred.count(), 1);
    // next is 9.0 here, the ninth call of change(), so the late listener gets the current value.
    QCOMPARE(deferred.at(0).at(0).toDouble(), next);
}

// Provides the QCoreApplication whose event loop the queued enum announcements and the
// processEvents calls depend on.
QTEST_GUILESS_MAIN(FactTest)
#include "tst_Fact.moc"
