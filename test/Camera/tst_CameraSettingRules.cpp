// The rules of a camera's settings without a camera: conditions (numbers compared as numbers,
// AND / OR left to right with short-cut evaluation, malformed tests), exclusions and option
// ranges (narrowing, the later of two matching ranges winning, restoring the full list).

#include "CameraDefinition.h"
#include "CameraSettingFacts.h"
#include "CameraSettingRules.h"
#include "Fact.h"
#include "FactMetaData.h"
#include "TestLogCapture.h"

#include <QtTest/QtTest>

#include <memory>

namespace {

// One small camera definition drives every test here. CAM_EXPMODE carries the rules: Auto (0, the
// default) excludes shutter and ISO, Manual (1) has two ranges for CAM_SHUTTERSPD, the first only
// while CAM_MODE is 0, and Shutter priority (2) has one that needs CAM_ISO above 100. CAM_EV and
// CAM_LABEL serve the float and text comparisons. The expected lists and counts below depend on
// these defaults and on the order of the parameters.
const QByteArray kDefinition = R"XML(<?xml version="1.0"?>
<mavlinkcamera>
  <definition version="1"><model>M</model><vendor>V</vendor></definition>
  <parameters>
    <parameter name="CAM_MODE" type="uint32" default="0" control="0"><description>Mode</description>
      <options><option name="Photo" value="0"/><option name="Video" value="1"/></options></parameter>
    <parameter name="CAM_EXPMODE" type="uint32" default="0"><description>Exposure</description>
      <options>
        <option name="Auto" value="0"><exclusions><exclude>CAM_SHUTTERSPD</exclude><exclude>CAM_ISO</exclude></exclusions></option>
        <option name="Manual" value="1">
          <parameterranges>
            <parameterrange parameter="CAM_SHUTTERSPD" condition="CAM_MODE=0">
              <roption name="1/100" value="0.01"/><roption name="1/50" value="0.02"/>
            </parameterrange>
            <parameterrange parameter="CAM_SHUTTERSPD">
              <roption name="1/50" value="0.02"/>
            </parameterrange>
          </parameterranges>
        </option>
        <option name="Shutter priority" value="2">
          <parameterranges>
            <parameterrange parameter="CAM_SHUTTERSPD" condition="CAM_ISO>100">
              <roption name="1/25" value="0.04"/>
            </parameterrange>
          </parameterranges>
        </option>
      </options></parameter>
    <parameter name="CAM_SHUTTERSPD" type="float" default="0.02"><description>Shutter</description>
      <options><option name="1/100" value="0.01"/><option name="1/50" value="0.02"/><option name="1/25" value="0.04"/></options></parameter>
    <parameter name="CAM_ISO" type="uint32" default="100"><description>ISO</description></parameter>
    <parameter name="CAM_EV" type="float" default="0" decimalPlaces="2"><description>EV</description></parameter>
    <parameter name="CAM_LABEL" type="string" default="b"><description>Label</description></parameter>
  </parameters>
</mavlinkcamera>
)XML";

// The settings of a definition as facts, and its rules.
struct RulesFixture
{
    // Passed as owner to the metadata and facts made in load(). Declared first, so it is destroyed
    // last, after the rules and the hash of raw pointers that refer to those facts.
    QObject owner;
    QHash<QString, Fact *> facts;
    CameraSettingRules rules;
    CameraDefinition definition;

    // Returns false if the XML does not parse, before any fact exists, so callers check it before
    // using set() or the rules.
    bool load()
    {
        if (!definition.parse(kDefinition)) {
            return false;
        }
        for (const CameraDefinition::Parameter &parameter : definition.parameters()) {
            FactMetaData *metaData = CameraSettingFacts::makeMetaData(parameter, &owner);
            // The fact has to be in the hash before set() runs, because set() finds it by name.
            facts.insert(parameter.name, CameraSettingFacts::makeFact(100, parameter.name, metaData, &owner));
            set(parameter.name, parameter.defaultValue);
        }
        // Comes last so that the rules receive the complete hash, with a fact at its default for
        // each parameter.
        rules.load(definition.parameters(), facts);
        return true;
    }

    // Takes values as text, as the definition and the test rows write them. The name must be a key
    // of facts: value() gives a null pointer for an unknown one, and it is dereferenced at once.
    // Ranges are not recalculated here; a test calls updateRanges() itself.
    void set(const QString &name, const QString &text)
    {
        Fact *fact = facts.value(name);
        QVariant typed;
        QString error;
        (void) fact->metaData()->convertAndValidateRaw(text, true, typed, error);
        // Stores the value converted by the fact's own metadata, so "0.5" for CAM_EV arrives as a
        // number rather than as text.
        fact->containerSetRawValue(typed);
    }
};

} // namespace

// Qt Test runs each slot, and a slot with a matching _data function once per row. Each run builds
// its own RulesFixture, so a value set in one row cannot leak into the next.
class CameraSettingRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void conditions_data();
    void conditions();
    void shortCutEvaluation_data();
    void shortCutEvaluation();
    void malformedTests_data();
    void malformedTests();
    void exclusionsFollowExposureMode();
    void optionRanges();
};

void CameraSettingRulesTest::conditions_data()
{
    // The column names and types must match the QFETCH calls in conditions(). Each row changes one
    // setting; the others keep their defaults (CAM_MODE 0, CAM_ISO 100, CAM_EV 0).
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("result");

    QTest::newRow("empty") << "" << "CAM_ISO" << "100" << true;
    QTest::newRow("equal") << "CAM_ISO=100" << "CAM_ISO" << "100" << true;
    QTest::newRow("not equal") << "CAM_ISO!=100" << "CAM_ISO" << "200" << true;
    // Numbers compare as numbers: 50 is below 100 although "5" sorts after "1".
    QTest::newRow("greater, numeric") << "CAM_ISO>100" << "CAM_ISO" << "50" << false;
    // Compared as text this would be false, since "50" sorts after "100".
    QTest::newRow("less, numeric") << "CAM_ISO<100" << "CAM_ISO" << "50" << true;
    QTest::newRow("greater, large") << "CAM_ISO>100" << "CAM_ISO" << "1600" << true;
    // A float shown with two decimals ("1.00") equals the condition's "1".
    QTest::newRow("float decimals") << "CAM_EV=1" << "CAM_EV" << "1" << true;
    QTest::newRow("float not equal") << "CAM_EV!=0" << "CAM_EV" << "0.5" << true;
    // Not a number of the setting's type: compared as text.
    QTest::newRow("text setting") << "CAM_LABEL>a" << "CAM_LABEL" << "b" << true;
    // "abc" cannot become a uint32, so the texts "100" and "abc" are compared and differ.
    QTest::newRow("text against a number") << "CAM_ISO=abc" << "CAM_ISO" << "100" << false;
    QTest::newRow("lower-case and") << "CAM_ISO=100 and CAM_EV=0" << "CAM_ISO" << "100" << true;
    QTest::newRow("lower-case and, second false") << "CAM_ISO=100 and CAM_EV=1" << "CAM_ISO" << "100" << false;
    QTest::newRow("or") << "CAM_ISO=200 OR CAM_EV=0" << "CAM_ISO" << "100" << true;
    // Traced from the left: CAM_ISO=200 is false, OR CAM_EV=0 makes it true, AND CAM_MODE=1 makes
    // it false again, as CAM_MODE is 0.
    QTest::newRow("left to right") << "CAM_ISO=200 OR CAM_EV=0 AND CAM_MODE=1" << "CAM_ISO" << "100" << false;
}

void CameraSettingRulesTest::conditions()
{
    QFETCH(QString, condition);
    QFETCH(QString, setting);
    QFETCH(QString, value);
    QFETCH(bool, result);

    RulesFixture fixture;
    QVERIFY(fixture.load());
    fixture.set(setting, value);
    QCOMPARE(fixture.rules.processCondition(condition), result);
}

void CameraSettingRulesTest::shortCutEvaluation_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("secondEvaluated");
    // CAM_MODE is 0: AND stops after a false test, OR goes on.
    QTest::newRow("and stops") << "CAM_MODE=1 AND NO_SUCH=1" << false;
    QTest::newRow("or goes on") << "CAM_MODE=1 OR NO_SUCH=1" << true;
    // CAM_MODE=0 already holds, so the unknown NO_SUCH is not looked at.
    QTest::newRow("or stops once true") << "CAM_MODE=0 OR NO_SUCH=1" << false;
}

void CameraSettingRulesTest::shortCutEvaluation()
{
    QFETCH(QString, condition);
    QFETCH(bool, secondEvaluated);

    RulesFixture fixture;
    QVERIFY(fixture.load());
    // Created after load(), so the capture spans just the evaluation of the condition.
    TestLogCapture log;
    (void) fixture.rules.processCondition(condition);
    // NO_SUCH names no setting, so evaluating its test logs this warning. The warning's presence
    // therefore shows whether the second test was reached, which the result alone would not
    // reveal.
    QCOMPARE(log.contains(QStringLiteral("Invalid condition parameter:")), secondEvaluated);
}

void CameraSettingRulesTest::malformedTests_data()
{
    QTest::addColumn<QString>("test");
    QTest::addColumn<QString>("warning");
    QTest::newRow("no operator") << "CAM_ISO" << "Invalid condition";
    // The operator is there but nothing follows it.
    QTest::newRow("no value") << "CAM_ISO=" << "Invalid condition";
    QTest::newRow("two operators") << "CAM_ISO=1=2" << "Invalid condition";
    QTest::newRow("unknown setting") << "CAM_NOPE=1" << "Invalid condition parameter:";
}

void CameraSettingRulesTest::malformedTests()
{
    QFETCH(QString, test);
    QFETCH(QString, warning);

    RulesFixture fixture;
    QVERIFY(fixture.load());
    TestLogCapture log;
    // A test that cannot be evaluated counts as false, so a range depending on it would not apply.
    QVERIFY(!fixture.rules.processConditionTest(test, test));
    QVERIFY(log.contains(warning));
}

void CameraSettingRulesTest::exclusionsFollowExposureMode()
{
    RulesFixture fixture;
    QVERIFY(fixture.load());
    const QStringList settings = fixture.definition.settings();
    // With CAM_EXPMODE at 0, Auto removes CAM_SHUTTERSPD and CAM_ISO. CAM_MODE, declared with
    // control="0", is in neither expected list. The remaining names keep the definition's order.
    QCOMPARE(fixture.rules.activeSettings(settings), (QStringList{"CAM_EXPMODE", "CAM_EV", "CAM_LABEL"}));
    fixture.set(QStringLiteral("CAM_EXPMODE"), QStringLiteral("1"));
    QCOMPARE(fixture.rules.activeSettings(settings), (QStringList{"CAM_EXPMODE", "CAM_SHUTTERSPD", "CAM_ISO", "CAM_EV", "CAM_LABEL"}));
    fixture.set(QStringLiteral("CAM_EXPMODE"), QStringLiteral("0"));
    // Nothing is called between set() and activeSettings(), so exclusions must follow the current
    // values, in both directions.
    QVERIFY(!fixture.rules.activeSettings(settings).contains(QStringLiteral("CAM_SHUTTERSPD")));
}

void CameraSettingRulesTest::optionRanges()
{
    RulesFixture fixture;
    QVERIFY(fixture.load());
    Fact *exposure = fixture.facts.value(QStringLiteral("CAM_EXPMODE"));
    Fact *shutter = fixture.facts.value(QStringLiteral("CAM_SHUTTERSPD"));
    const QStringList full{"1/100", "1/50", "1/25"};
    // Two ranges from Manual and one from Shutter priority.
    QCOMPARE(fixture.rules.ranges().count(), 3);
    // The values are typed as the target setting, a float. The f suffix matters, because 0.01f and
    // the double 0.01 are different numbers.
    QCOMPARE(fixture.rules.ranges().first().typedValues, (QVariantList{0.01f, 0.02f}));

    // Manual with CAM_MODE 0: both ranges of that option match; the later one wins.
    fixture.set(QStringLiteral("CAM_EXPMODE"), QStringLiteral("1"));
    // Attached just before the first update, so the count starts at zero and covers only what
    // updateRanges() announces.
    QSignalSpy enums(shutter, &Fact::enumsChanged);
    fixture.rules.updateRanges(exposure);
    // The first range alone would give 1/100 and 1/50; the later, unconditional one leaves 1/50.
    QCOMPARE(shutter->metaData()->enumStrings(), QStringList{"1/50"});
    QCOMPARE(shutter->metaData()->enumValues(), QVariantList{0.02f});
    QCOMPARE(enums.count(), 1);
    // Unchanged limits are not announced again.
    fixture.rules.updateRanges(exposure);
    QCOMPARE(enums.count(), 1);

    // Shutter priority with the condition CAM_ISO>100: ISO 50 is below 100, so no range holds and
    // the full list comes back; ISO 400 narrows again (the change of CAM_ISO is relevant as it
    // appears in the condition).
    fixture.set(QStringLiteral("CAM_EXPMODE"), QStringLiteral("2"));
    fixture.set(QStringLiteral("CAM_ISO"), QStringLiteral("50"));
    fixture.rules.updateRanges(exposure);
    QCOMPARE(shutter->metaData()->enumStrings(), full);
    fixture.set(QStringLiteral("CAM_ISO"), QStringLiteral("400"));
    fixture.rules.updateRanges(fixture.facts.value(QStringLiteral("CAM_ISO")));
    // CAM_EXPMODE is still 2 and 400 is above 100, so the single range of Shutter priority holds.
    QCOMPARE(shutter->metaData()->enumStrings(), QStringList{"1/25"});

    // A value no range covers restores the full list.
    fixture.set(QStringLiteral("CAM_EXPMODE"), QStringLiteral("0"));
    fixture.rules.updateRanges(exposure);
    // Auto has exclusions but no ranges, so the list grows back from 1/25 to all three, names and
    // values together.
    QCOMPARE(shutter->metaData()->enumStrings(), full);
    QCOMPARE(shutter->metaData()->enumValues(), (QVariantList{0.01f, 0.02f, 0.04f}));
}

// Runs on a QCoreApplication, without a display. The moc include after it is needed because the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(CameraSettingRulesTest)
#include "tst_CameraSettingRules.moc"
