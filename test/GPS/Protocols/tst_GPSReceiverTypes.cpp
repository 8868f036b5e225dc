/*
 * Checks which settings each receiver type accepts, what is said when they do not fit, and the
 * names, capabilities and presentation flags of the types. The sessionWith() overloads turn one
 * base station mode into a whole session, and the data functions combine such sessions with a type
 * for validate() and describeMismatch(). Types travel through the tables as plain integers, so
 * that 9, which is no receiver type, can be tested too. The tests share no state.
 */
#include "GPSReceiverTypes.h"

#include <QtTest/QTest>

#include <cmath>

using Base = GPSBaseStationConfig;

namespace {

// The type of the argument selects the overload and thereby the mode; everything not set here
// keeps its default. A rate of 0 means that none is given, which passes for Trimble but not for
// the passive type.
GPSSessionConfig sessionWith(Base::SurveyIn survey, quint32 baud = 0)
{
    GPSSessionConfig config;
    config.baseStation.mode = survey;
    config.baudRate = baud;
    return config;
}

GPSSessionConfig sessionWith(Base::FixedBase fixed)
{
    GPSSessionConfig config;
    config.baseStation.mode = fixed;
    return config;
}

GPSSessionConfig sessionWith(Base::ReceiverAveraging averaging)
{
    GPSSessionConfig config;
    config.baseStation.mode = averaging;
    return config;
}

} // namespace

Q_DECLARE_METATYPE(GPSSessionConfig)

class GPSReceiverTypesTest : public QObject
{
    Q_OBJECT

private slots:
    void validate_data();
    void validate();
    void describeMismatch_data();
    void describeMismatch();
    void presentation();
    void namesAndCapabilities();
};

void GPSReceiverTypesTest::validate_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<GPSSessionConfig>("config");
    // Codes as the rows use them: 0 valid, 1 unknown type, 2 survey-in values, 3 fixed position, 4
    // mode not supported, 5 averaging time, 6 baud rate, 7 persistent configuration, 8 compact
    // RTCM.
    QTest::addColumn<int>("code");

    // These values are valid in themselves, so a row that uses them and fails does so for its
    // type, rate or other setting.
    const Base::SurveyIn goodSurvey{2.0, 60};
    GPSSessionConfig persistent = sessionWith(goodSurvey);
    persistent.persistentConfiguration = true;
    GPSSessionConfig compact = sessionWith(goodSurvey);
    compact.baseStation.compactRtcm = true;
    GPSSessionConfig passiveWithRate;
    passiveWithRate.baudRate = 4800;

    QTest::newRow("passive, no rate") << int(GPSType::passive) << GPSSessionConfig() << 6;
    QTest::newRow("passive, 4800") << int(GPSType::passive) << passiveWithRate << 0;
    // This session also lacks the rate the passive type needs, yet the result is 4 and not 6: the
    // mode is judged before the rate.
    QTest::newRow("passive with a fixed base") << int(GPSType::passive) << sessionWith(Base::FixedBase{47.0, 8.0, 400.0, 1.0f}) << 4;
    QTest::newRow("unicore survey-in") << int(GPSType::unicore) << sessionWith(goodSurvey) << 4;
    QTest::newRow("unicore averaging 3600 s") << int(GPSType::unicore) << sessionWith(Base::ReceiverAveraging{3600}) << 0;
    // Averaging time is limited to 3600 s inclusive, and 0 is rejected as well.
    QTest::newRow("unicore averaging 3601 s") << int(GPSType::unicore) << sessionWith(Base::ReceiverAveraging{3601}) << 5;
    QTest::newRow("unicore averaging 0 s") << int(GPSType::unicore) << sessionWith(Base::ReceiverAveraging{0}) << 5;
    QTest::newRow("trimble accuracy below a tenth of a mm") << int(GPSType::trimble) << sessionWith(Base::SurveyIn{0.00001, 60}) << 2;
    QTest::newRow("trimble duration 0") << int(GPSType::trimble) << sessionWith(Base::SurveyIn{2.0, 0}) << 2;
    QTest::newRow("trimble 2 m, 60 s") << int(GPSType::trimble) << sessionWith(goodSurvey) << 0;
    // Ordered comparisons with NaN are false, so a check written only as accuracy below minimum
    // would let it through.
    QTest::newRow("trimble NaN accuracy") << int(GPSType::trimble) << sessionWith(Base::SurveyIn{qQNaN(), 60}) << 2;
    QTest::newRow("trimble negative accuracy") << int(GPSType::trimble) << sessionWith(Base::SurveyIn{-1.0, 60}) << 2;
    QTest::newRow("ublox latitude 90.0001") << int(GPSType::ublox) << sessionWith(Base::FixedBase{90.0001, 8.0, 400.0, 1.0f}) << 3;
    // 21474836.48 m is 2147483648 cm, one more than a signed 32-bit integer holds.
    QTest::newRow("ublox altitude 21474836.48 m") << int(GPSType::ublox) << sessionWith(Base::FixedBase{47.0, 8.0, 21474836.48, 1.0f}) << 3;
    QTest::newRow("ublox accuracy 0") << int(GPSType::ublox) << sessionWith(Base::FixedBase{47.0, 8.0, 400.0, 0.0f}) << 0;
    QTest::newRow("ublox infinite longitude") << int(GPSType::ublox) << sessionWith(Base::FixedBase{47.0, qInf(), 400.0, 1.0f}) << 3;
    QTest::newRow("septentrio compact") << int(GPSType::septentrio) << compact << 8;
    QTest::newRow("ublox compact") << int(GPSType::ublox) << compact << 0;
    QTest::newRow("quectel persistent") << int(GPSType::quectel) << persistent << 0;
    QTest::newRow("ublox persistent") << int(GPSType::ublox) << persistent << 7;
    // With the automatic type the receiver is not known yet, so settings pass that some families
    // refuse; u-blox rejects the same persistent session with 7.
    QTest::newRow("automatic persistent") << int(GPSType::automatic) << persistent << 0;
    QTest::newRow("automatic averaging") << int(GPSType::automatic) << sessionWith(Base::ReceiverAveraging{60}) << 0;
    QTest::newRow("automatic compact") << int(GPSType::automatic) << compact << 0;
    // The limits 1200 and 4000000 are themselves valid.
    QTest::newRow("rate 1199") << int(GPSType::ublox) << sessionWith(goodSurvey, 1199) << 6;
    QTest::newRow("rate 1200") << int(GPSType::ublox) << sessionWith(goodSurvey, 1200) << 0;
    QTest::newRow("rate 4000000") << int(GPSType::ublox) << sessionWith(goodSurvey, 4000000) << 0;
    QTest::newRow("rate 4000001") << int(GPSType::ublox) << sessionWith(goodSurvey, 4000001) << 6;
    QTest::newRow("unknown type") << 9 << sessionWith(goodSurvey) << 1;
}

void GPSReceiverTypesTest::validate()
{
    QFETCH(int, type);
    QFETCH(GPSSessionConfig, config);
    QFETCH(int, code);
    QCOMPARE(GPSReceiverConfig::validate(GPSType(type), config), code);
}

void GPSReceiverTypesTest::describeMismatch_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<GPSSessionConfig>("config");
    QTest::addColumn<QString>("text");
    GPSSessionConfig passiveWithRate;
    passiveWithRate.baudRate = 4800;
    QTest::newRow("fits") << int(GPSType::passive) << passiveWithRate << QString();
    // An unsupported mode, code 4, gets a sentence of its own for each of the three modes; the
    // other codes tested here put the general error text after the receiver name.
    QTest::newRow("survey-in") << int(GPSType::unicore) << sessionWith(Base::SurveyIn{2.0, 60})
                               << "Detected Unicore receiver does not support survey-in";
    QTest::newRow("fixed base") << int(GPSType::passive) << sessionWith(Base::FixedBase{47.0, 8.0, 400.0, 1.0f})
                                << "Detected passive NMEA receiver does not support a fixed base position";
    QTest::newRow("averaging") << int(GPSType::ublox) << sessionWith(Base::ReceiverAveraging{60})
                               << "Detected u-blox receiver does not support receiver-managed averaging";
    QTest::newRow("other code") << int(GPSType::trimble) << sessionWith(Base::SurveyIn{2.0, 0})
                                << "Detected Trimble receiver: Enter a valid survey-in accuracy and duration";
    QTest::newRow("unknown family") << 9 << GPSSessionConfig() << "Detected unknown receiver: Unsupported GPS receiver type";
}

void GPSReceiverTypesTest::describeMismatch()
{
    QFETCH(int, type);
    QFETCH(GPSSessionConfig, config);
    QFETCH(QString, text);
    QCOMPARE(GPSReceiverConfig::describeMismatch(GPSType(type), config), text);
    // Independent of the row: a code without a text of its own falls back to the general one.
    QCOMPARE(GPSReceiverConfig::errorText(42), QStringLiteral("Invalid GPS receiver configuration"));
}

void GPSReceiverTypesTest::presentation()
{
    // Each row: the manufacturer setting value and the properties that are true, in property order.
    const QList<QPair<int, QStringList>> table = {
        {0, {"automatic", "rtkBase", "surveyIn", "receiverAveraging", "compactObservations", "surveyAccuracy", "surveyDuration",
             "fixedBaseAccuracy", "persistentConfiguration", "restartOnConnect", "surveyMaySavePosition"}},
        {1, {"specificReceiver", "rtkBase", "surveyIn", "surveyDuration", "reportsSurveyDuration"}},
        {4, {"specificReceiver", "rtkBase", "surveyIn", "compactObservations", "surveyAccuracy", "surveyDuration", "fixedBaseAccuracy",
             "reportsSurveyDuration"}},
        {5, {"specificReceiver", "rtkBase", "receiverAveraging"}},
        {6, {"specificReceiver", "rtkBase", "surveyIn", "surveyAccuracy", "surveyDuration", "observationAccuracyFilter",
             "acceptedObservationTime", "reportsSurveyDuration", "persistentConfiguration", "restartOnConnect", "surveyMaySavePosition"}},
        {7, {"specificReceiver", "passive"}},
        {9, {}},
    };
    // Reading the flags through the meta object checks their names and declaration order along
    // with their values, and a flag missing from a row must be false.
    const QMetaObject &meta = GPSReceiverPresentation::staticMetaObject;
    // The rows together name all 16 properties. A new property changes the count and fails here
    // until the table and this number are revised.
    QCOMPARE(meta.propertyCount(), 16);
    for (const auto &[value, trueProperties] : table) {
        const GPSReceiverPresentation built = GPSReceiverPresentation::build(value);
        QCOMPARE(GPSReceiverPresentation::forManufacturer(value), built);
        QStringList actual;
        for (int i = 0; i < meta.propertyCount(); ++i) {
            if (meta.property(i).readOnGadget(&built).toBool()) {
                actual.append(QString::fromLatin1(meta.property(i).name()));
            }
        }
        QCOMPARE(actual, trueProperties);
    }
}

void GPSReceiverTypesTest::namesAndCapabilities()
{
    QCOMPARE(GPSTypes::displayName(GPSType::ublox), QStringLiteral("u-blox (UBX)"));
    QCOMPARE(GPSTypes::displayName(GPSType::septentrio), QStringLiteral("Septentrio (SBF)"));
    QCOMPARE(GPSTypes::displayName(GPSType::passive), QStringLiteral("NMEA"));
    // An empty name is a valid answer: Trimble is in the family list below but has no display
    // name.
    QCOMPARE(GPSTypes::displayName(GPSType::trimble), QString());
    QCOMPARE(GPSTypes::manufacturerName(GPSType::femto), QStringLiteral("Femtomes"));
    QCOMPARE(GPSTypes::manufacturerName(GPSType::automatic), QString());

    const GPSReceiverCapabilities automatic = GPSTypes::capabilities(GPSType::automatic);
    // The values are matched to the fields by position, so reordering the struct's fields changes
    // what this line checks.
    QCOMPARE(automatic, (GPSReceiverCapabilities{true, true, true, true, false, true, true}));
    QCOMPARE(GPSTypes::capabilities(GPSType::passive), (GPSReceiverCapabilities{true, false, false, false, true, false, false}));
    QCOMPARE(GPSTypes::capabilities(GPSType(9)), GPSReceiverCapabilities());

    QList<GPSType> order;
    for (const GPSReceiverFamily &family : GPSTypes::kFamilies) {
        order.append(family.type);
    }
    // The order matters because entries are also reached by index, as below, where 1 has to be
    // Trimble and the last the passive family.
    QCOMPARE(order, (QList<GPSType>{GPSType::ublox, GPSType::trimble, GPSType::septentrio, GPSType::femto, GPSType::unicore,
                                    GPSType::quectel, GPSType::passive}));
    QCOMPARE(GPSTypes::kFamilies.at(1).defaultBaudRate, 115200u);
    // With no rates to probe, a sweep gains nothing from the passive family, which fits validate()
    // asking for an explicit rate.
    QVERIFY(GPSTypes::kFamilies.last().probeBaudRates.isEmpty());
}

// Runs without an application object, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(GPSReceiverTypesTest)
#include "tst_GPSReceiverTypes.moc"
