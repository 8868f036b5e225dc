/*
 * Checks how stored settings turn into the records that the GPS parts run on, and how later
 * changes travel in both directions. A function such as correctionsFromSettings() fills a record
 * through a FactReader, which keeps the Facts it read; bindRecord() applies the record once when
 * bound and again when one of those Facts changes. Some tests collect the records in
 * AppliedRecords, others bind a real manager and look at its state or signals. The Facts are
 * shared by the whole process, so cleanup() returns them to their defaults, and several tests rely
 * on starting from these.
 */
#include "CommsTestSupport.h"
#include "Fact.h"
#include "GPSCorrectionSettings.h"
#include "GPSManager.h"
#include "GPSSettingsBindings.h"
#include "ManualRuntimeScheduler.h"
#include "NTRIPSettings.h"
#include "PositionManager.h"
#include "RTKSettings.h"
#include "SettingsManager.h"
#include "TestLogCapture.h"
#include "UdpForwarder.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

RTKSettings *rtk() { return SettingsManager::instance()->rtkSettings(); }
NTRIPSettings *ntripSettings() { return SettingsManager::instance()->ntripSettings(); }
GPSCorrectionSettings *correctionSettings() { return SettingsManager::instance()->gpsCorrectionSettings(); }

/// Every record a binding applied, in order.
template<typename Record>
struct AppliedRecords
{
    // The object the binding is tied to. As a member it goes away together with the list, and the
    // recording ends with it.
    QObject target;
    QList<Record> records;

    // The returned function holds a pointer to this object, so the object must neither move nor be
    // copied in place of the original while the binding lives.
    std::function<void(const Record &)> recorder()
    {
        return [this](const Record &record) { records.append(record); };
    }
};

} // namespace

// A slot ending in _data fills the table for the test of the same name, which then runs once for
// each row, with cleanup() after each run.
class GPSSettingsBindingsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void everyCorrectionSettingReappliesTheWholeRecord();
    void unchangedCorrectionRecordLeavesTheManagerQuiet();
    void outOfRangeValuesFallBack_data();
    void outOfRangeValuesFallBack();
    void baseModesGiveTheirPayload_data();
    void baseModesGiveTheirPayload();
    void everyBaseSettingIsWatched();
    void receiverRecordFromSettings();
    void ntripRecordAndRequestsFromTheClient();
    void logHidesSecretsAndThePosition();
    void positionSourceFollowsItsSetting();
    void fixedBasePositionWritesFourSettings();
    void bindingEndsWithItsTarget();
};

void GPSSettingsBindingsTest::initTestCase()
{
    CommsTestSupport::initApplication("tst_GPSSettingsBindings");
}

// Finds the Facts through the meta-object, so a Fact added to a group as a property is reset
// without a change here.
void GPSSettingsBindingsTest::cleanup()
{
    for (QObject *group : std::initializer_list<QObject *>{rtk(), ntripSettings(), correctionSettings()}) {
        const QMetaObject *meta = group->metaObject();
        // Starting at propertyOffset() skips inherited properties such as objectName.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            // A property that holds something other than a Fact gives null and is passed over.
            if (Fact *fact = meta->property(i).read(group).value<Fact *>()) {
                fact->setRawValue(fact->rawDefaultValue());
            }
        }
    }
}

void GPSSettingsBindingsTest::everyCorrectionSettingReappliesTheWholeRecord()
{
    AppliedRecords<GPSCorrectionManager::Configuration> applied;
    GPSSettingsBindings::bindRecord<GPSCorrectionManager::Configuration>(
        &applied.target, [](GPSSettingsBindings::FactReader &reader) { return GPSSettingsBindings::correctionsFromSettings(correctionSettings(), reader); },
        applied.recorder());
    // Binding applies the first record at once, before any setting changes.
    QCOMPARE(applied.records.size(), 1);
    QCOMPARE(applied.records[0].source, GPSCorrectionSettings::HighestPriority);
    QCOMPARE(applied.records[0].udpInputPort, quint16(13320));

    correctionSettings()->rtcmUdpOutputEnabled()->setRawValue(true);
    // The spaces are there on purpose: the reader trims this address, as the checks below show.
    correctionSettings()->rtcmUdpOutputAddress()->setRawValue(QStringLiteral("  192.0.2.7 "));
    correctionSettings()->rtcmUdpOutputPort()->setRawValue(9000);
    correctionSettings()->correctionSource()->setRawValue(2);
    correctionSettings()->rtcmUdpInputEnabled()->setRawValue(true);
    correctionSettings()->rtcmUdpInputPort()->setRawValue(14000);
    // One record from binding plus one for each of the six writes. Index 0 is the bound state, 1
    // the output switch, 2 the address and 3 the port.
    QCOMPARE(applied.records.size(), 7);
    const GPSCorrectionManager::Configuration last = applied.records.last();
    // The stored number 2 stands for the NTRIP source.
    QCOMPARE(last.source, GPSCorrectionSettings::Ntrip);
    QVERIFY(last.udpInputEnabled);
    QCOMPARE(last.udpInputPort, quint16(14000));
    QVERIFY(last.udpOutput.enabled);
    QCOMPARE(last.udpOutput.address, QStringLiteral("192.0.2.7"));
    QCOMPARE(last.udpOutput.port, quint16(9000));
    // The port change alone re-applied the record with everything read before it.
    QCOMPARE(applied.records[3].udpOutput.address, QStringLiteral("192.0.2.7"));
    QCOMPARE(applied.records[3].udpOutput.port, quint16(9000));
}

void GPSSettingsBindingsTest::unchangedCorrectionRecordLeavesTheManagerQuiet()
{
    // Declared before the manager that is given its address, so it is destroyed after it.
    ManualRuntimeScheduler scheduler;
    GPSCorrectionManager corrections(nullptr, &scheduler);
    // Output aimed at this computer's own input port: refused with an error text.
    const quint16 inputPort = CommsTestSupport::freeUdpPort();
    correctionSettings()->rtcmUdpInputEnabled()->setRawValue(true);
    correctionSettings()->rtcmUdpInputPort()->setRawValue(inputPort);
    correctionSettings()->rtcmUdpOutputEnabled()->setRawValue(true);
    correctionSettings()->rtcmUdpOutputAddress()->setRawValue(QStringLiteral("127.0.0.1"));
    correctionSettings()->rtcmUdpOutputPort()->setRawValue(inputPort);
    // Bound after the five writes, so the manager gets the finished configuration in one step and
    // not a series of half-filled ones.
    GPSSettingsBindings::bindCorrections(correctionSettings(), &corrections);
    QVERIFY(!corrections.udpOutputError().isEmpty());

    // The spies start after binding, so signals from the first record are not counted.
    QSignalSpy output(&corrections, &GPSCorrectionManager::udpOutputChanged);
    QSignalSpy input(&corrections, &GPSCorrectionManager::udpInputChanged);
    QSignalSpy state(&corrections, &GPSCorrectionManager::stateChanged);
    // Only white space around the address: the record is the same, the manager does nothing.
    correctionSettings()->rtcmUdpOutputAddress()->setRawValue(QStringLiteral(" 127.0.0.1  "));
    // Counts cannot be negative, so a sum of 0 means that none of the three signals was emitted.
    QCOMPARE(output.count() + input.count() + state.count(), 0);

    // A real change of the output port reaches the output at once, and only the output.
    const quint16 outputPort = CommsTestSupport::freeUdpPort();
    correctionSettings()->rtcmUdpOutputPort()->setRawValue(outputPort);
    QCOMPARE(output.count(), 1);
    QCOMPARE(input.count(), 0);
    // The output no longer points at the computer's own input port, so the error is cleared along
    // with the change.
    QVERIFY(corrections.udpOutputError().isEmpty());
    QCOMPARE(corrections.udpOutput()->destinationPort(), outputPort);
    corrections.shutdown();
}

// The key is the property name under which the test looks up the Fact. Base modes run from 0 to 2,
// so 3 is the first value past the end.
void GPSSettingsBindingsTest::outOfRangeValuesFallBack_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("warning");

    QTest::newRow("correction source 7") << "GPSCorrection" << "correctionSource" << 7 << "Invalid correction source; using automatic selection";
    QTest::newRow("base mode 3") << "RTK" << "useFixedBasePosition" << 3 << "Invalid base mode; using survey-in";
}

// Values that a settings file can hold but the metadata does not allow: a warning and the
// fallback, whatever stored them.
void GPSSettingsBindingsTest::outOfRangeValuesFallBack()
{
    QFETCH(QString, group);
    QFETCH(QString, key);
    QFETCH(int, value);
    QFETCH(QString, warning);

    // The two groups have different types, so both are cast to QObject to fit one expression and
    // to allow the lookup by name.
    QObject *settings = (group == QLatin1String("RTK")) ? static_cast<QObject *>(rtk()) : static_cast<QObject *>(correctionSettings());
    // Values other than the defaults of 2.0 and 180, so the check below can tell that the fallback
    // to survey-in still uses the stored limits.
    rtk()->surveyInAccuracyLimit()->setRawValue(1.25);
    rtk()->surveyInMinObservationDuration()->setRawValue(90);
    // A valid source other than the fallback. HighestPriority at the end therefore comes from the
    // rejected value and not from the state before it.
    correctionSettings()->correctionSource()->setRawValue(3);

    AppliedRecords<GPSCorrectionManager::Configuration> corrections;
    AppliedRecords<GPSReceiverConfiguration> receiver;
    GPSSettingsBindings::bindRecord<GPSCorrectionManager::Configuration>(
        &corrections.target, [](GPSSettingsBindings::FactReader &reader) { return GPSSettingsBindings::correctionsFromSettings(correctionSettings(), reader); },
        corrections.recorder());
    GPSSettingsBindings::bindReceiver(rtk(), &receiver.target, receiver.recorder());

    // Starts after both bindings are in place, so the warning counted below belongs to the write
    // of the bad value.
    TestLogCapture capture;
    // Stored without a range check, as an edited settings file can hold it.
    Fact *fact = settings->property(key.toLatin1().constData()).value<Fact *>();
    QVERIFY(fact);
    fact->setRawValue(value);
    // The Fact keeps the bad value as it is. The fallback happens when the record is read, and the
    // stored setting is not corrected.
    QCOMPARE(fact->rawValue().toInt(), value);
    QCOMPARE(capture.count(warning, QtWarningMsg), 1);

    if (group == QLatin1String("RTK")) {
        const auto *surveyIn = std::get_if<GPSBaseSurveyIn>(&receiver.records.last().baseStation.mode);
        QVERIFY(surveyIn);
        QCOMPARE(surveyIn->accuracyM, 1.25);
        QCOMPARE(surveyIn->minDurationS, qint64(90));
    } else {
        QCOMPARE(corrections.records.last().source, GPSCorrectionSettings::HighestPriority);
    }
}

// The stored mode number equals the index of the alternative in the variant. Reordering the
// variant's types would break this match.
void GPSSettingsBindingsTest::baseModesGiveTheirPayload_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("alternative");
    QTest::newRow("survey-in") << 0 << 0;
    QTest::newRow("fixed position") << 1 << 1;
    QTest::newRow("receiver averaging") << 2 << 2;
}

// Writes the values of the fixed and the averaging mode in every row, so each row also shows that
// the stored mode alone picks the payload.
void GPSSettingsBindingsTest::baseModesGiveTheirPayload()
{
    QFETCH(int, mode);
    QFETCH(int, alternative);
    rtk()->useFixedBasePosition()->setRawValue(mode);
    rtk()->fixedBasePositionLatitude()->setRawValue(47.1);
    rtk()->fixedBasePositionLongitude()->setRawValue(8.5);
    rtk()->fixedBasePositionAltitude()->setRawValue(480.5);
    rtk()->fixedBasePositionAccuracy()->setRawValue(2.5);
    rtk()->receiverAveragingDuration()->setRawValue(120);
    rtk()->compactRtcmCorrections()->setRawValue(true);

    GPSSettingsBindings::FactReader reader;
    const GPSBaseStationConfig base = GPSSettingsBindings::baseStationFromSettings(rtk(), reader);
    // The index is compared first because the blocks below skip themselves when another
    // alternative is held, so on their own they would pass with the wrong mode.
    QCOMPARE(int(base.mode.index()), alternative);
    QVERIFY(base.compactRtcm);
    // All nine base settings are read whatever the mode.
    QCOMPARE(reader.facts().size(), 9);
    if (const auto *fixed = std::get_if<GPSBaseFixed>(&base.mode)) {
        QCOMPARE(fixed->latitude, 47.1);
        QCOMPARE(fixed->longitude, 8.5);
        QCOMPARE(fixed->altitudeM, 480.5);
        QCOMPARE(fixed->accuracyM, 2.5f);
    }
    if (const auto *averaging = std::get_if<GPSBaseReceiverAveraging>(&base.mode)) {
        QCOMPARE(averaging->durationS, qint64(120));
    }
    // The survey-in limits are not written in this test, so the defaults of 2.0 and 180 are
    // expected.
    if (const auto *surveyIn = std::get_if<GPSBaseSurveyIn>(&base.mode)) {
        QCOMPARE(surveyIn->accuracyM, 2.0);
        QCOMPARE(surveyIn->minDurationS, qint64(180));
    }
}

// In survey-in mode the fixed position is not part of the payload, yet writing it re-applies
// the receiver's record: every base setting is watched.
void GPSSettingsBindingsTest::everyBaseSettingIsWatched()
{
    AppliedRecords<GPSReceiverConfiguration> applied;
    GPSSettingsBindings::bindReceiver(rtk(), &applied.target, applied.recorder());
    QCOMPARE(applied.records.size(), 1);
    rtk()->fixedBasePositionAltitude()->setRawValue(512.0);
    // bindReceiver() passes on a record even when it equals the one before. Whoever receives it
    // has to compare if it wants to ignore repeats.
    QCOMPARE(applied.records.size(), 2);
    QVERIFY(std::holds_alternative<GPSBaseSurveyIn>(applied.records.last().baseStation.mode));
    QCOMPARE(applied.records[0], applied.records[1]);
}

void GPSSettingsBindingsTest::receiverRecordFromSettings()
{
    // The stored defaults are what the receiver gets (not the record's own zero defaults).
    GPSSettingsBindings::FactReader defaultsReader;
    // Read before any write in this test, so it holds the defaults that cleanup() restores and
    // serves as the reference for the comparisons below.
    const GPSReceiverConfiguration defaults = GPSSettingsBindings::receiverFromSettings(rtk(), defaultsReader);
    QCOMPARE(defaults.role, RTKSettings::ConfiguredBase);
    QVERIFY(defaults.forwardReceiverRtcm);
    QCOMPARE(defaults.udpPort, 14401u);
    QCOMPARE(defaults.serialBaudRate, 115200u);
    QVERIFY(defaults.autoConnect);
    // Reading one more setting through the reader changes this number. A setting read past the
    // reader would not be counted, and bindings would not watch it.
    QCOMPARE(defaultsReader.facts().size(), 21);
    QVERIFY(defaults.udpSender.isEmpty() && defaults.udpInterface.isEmpty());
    // Whom a UDP receiver is taken from decides the connection.
    GPSReceiverConfiguration otherSender = defaults;
    // A copy with a single changed field, so the sender alone must be what makes the connection
    // differ.
    otherSender.udpSender = QStringLiteral("192.0.2.7");
    QVERIFY(!otherSender.sameConnection(defaults));

    // Settings hold plain numbers, which the record turns into enum values: role 1 becomes Passive
    // and connection type 1 becomes Tcp.
    rtk()->receiverRole()->setRawValue(1);
    rtk()->baseReceiverManufacturers()->setRawValue(4);
    rtk()->connectionType()->setRawValue(1);
    rtk()->tcpHost()->setRawValue(QStringLiteral("receiver.local"));
    rtk()->tcpPort()->setRawValue(5015);
    rtk()->serialDevice()->setRawValue(QStringLiteral("ttyACM0"));
    rtk()->autoConnect()->setRawValue(false);
    GPSSettingsBindings::FactReader reader;
    const GPSReceiverConfiguration record = GPSSettingsBindings::receiverFromSettings(rtk(), reader);
    QCOMPARE(record.role, RTKSettings::Passive);
    QCOMPARE(record.manufacturer, 4);
    QCOMPARE(record.connectionType, RTKSettings::Tcp);
    QCOMPARE(record.tcpHost, QStringLiteral("receiver.local"));
    QCOMPARE(record.tcpPort, 5015u);
    // The serial device is carried over although the connection type is Tcp: the record keeps the
    // values of the types not in use.
    QCOMPARE(record.serialDevice, QStringLiteral("ttyACM0"));
    QVERIFY(!record.autoConnect);
    QVERIFY(!record.sameConnection(defaults));

    // Values the connection does not depend on.
    GPSReceiverConfiguration other = record;
    other.forwardReceiverRtcm = !record.forwardReceiverRtcm;
    // An accuracy of 0.5 and a duration of 60, in the order of the struct's fields.
    other.baseStation.mode = GPSBaseSurveyIn{0.5, 60};
    QVERIFY(other != record);
    // The records differ, yet the connection is the same. New base station values or RTCM
    // forwarding alone do not make it another connection.
    QVERIFY(other.sameConnection(record));
    // The number 5 is not a known connection type. The field keeps it, and
    // effectiveConnectionType() answers Serial in its place.
    other.connectionType = static_cast<RTKSettings::ConnectionType>(5);
    QCOMPARE(other.effectiveConnectionType(), RTKSettings::Serial);
}

// Covers both directions: settings read into the client's record, then the client's signals
// written back to the settings, from where they reach its configuration again.
void GPSSettingsBindingsTest::ntripRecordAndRequestsFromTheClient()
{
    ntripSettings()->ntripServerHostAddress()->setRawValue(QStringLiteral(" caster.example "));
    ntripSettings()->ntripGgaIntervalSec()->setRawValue(7);
    ntripSettings()->ntripWhitelist()->setRawValue(QStringLiteral("1005,1077"));
    ntripSettings()->ntripMountpoint()->setRawValue(QStringLiteral("MNT"));
    ntripSettings()->ntripGgaPositionSource()->setRawValue(3);
    GPSSettingsBindings::FactReader reader;
    const NTRIPManager::Configuration record = GPSSettingsBindings::ntripFromSettings(ntripSettings(), reader);
    QCOMPARE(record.connection.host, QStringLiteral(" caster.example "));  // as stored
    // The setting is in seconds and the record in milliseconds: 7 becomes 7000.
    QCOMPARE(record.ggaIntervalMs, qint64(7000));
    QCOMPARE(record.whitelist, QStringLiteral("1005,1077"));
    QCOMPARE(record.connection.port, 2101u);
    QCOMPARE(record.ggaSource, 3);
    QVERIFY(!record.enabled);
    QCOMPARE(reader.facts().size(), 12);

    ManualRuntimeScheduler scheduler;
    NTRIPManager ntrip(nullptr, &scheduler);
    // A real client this time. Its switch is off at this point, so binding it does not turn it on.
    GPSSettingsBindings::bindNtrip(ntripSettings(), &ntrip);
    // Applied once the password is back from the secret store.
    QTRY_COMPARE(ntrip.configuration().ggaIntervalMs, qint64(7000));

    // The client's wishes come back through the settings, after the emitting call.
    emit ntrip.enableRequested();
    // Still off right after the signal, because the write waits for the event loop. The client is
    // thus not reconfigured in the middle of its own emit.
    QVERIFY(!ntripSettings()->ntripServerConnectEnabled()->rawValue().toBool());
    QTRY_VERIFY(ntripSettings()->ntripServerConnectEnabled()->rawValue().toBool());
    // Needs no wait of its own: once the Fact has changed, the binding has already given the
    // client its new configuration.
    QVERIFY(ntrip.configuration().enabled);

    ntripSettings()->ntripAllowSelfSignedCerts()->setRawValue(true);
    const QString pin = QStringLiteral("caster.example:2101|") + QString(64, QLatin1Char('a'));
    emit ntrip.certificatePinChanged(pin);
    QTRY_COMPARE(ntripSettings()->ntripPinnedCertificate()->rawValue().toString(), pin);
    // The pin has gone full circle, from the client's signal to the Fact and back into the
    // client's configuration.
    QCOMPARE(ntrip.configuration().connection.pinnedCertificate, pin);
    ntrip.shutdown();
}

// The secrets and the position are stored before the capture starts, so the log is tested both for
// what binding prints and for what a later change prints.
void GPSSettingsBindingsTest::logHidesSecretsAndThePosition()
{
    ntripSettings()->ntripPassword()->setRawValue(QStringLiteral("s3cret-pw"));
    rtk()->fixedBasePositionLatitude()->setRawValue(47.123456789);
    rtk()->fixedBasePositionLongitude()->setRawValue(8.987654321);
    rtk()->fixedBasePositionAltitude()->setRawValue(0.0);
    rtk()->fixedBasePositionAccuracy()->setRawValue(2.5);

    TestLogCapture capture({QStringLiteral("GPS.GPSSettingsBindings")});
    AppliedRecords<GPSReceiverConfiguration> receiver;
    GPSSettingsBindings::bindReceiver(rtk(), &receiver.target, receiver.recorder());
    AppliedRecords<NTRIPManager::Configuration> ntrip;
    // Uses bindRecord() directly, which applies at once, while bindNtrip() first waits for the
    // password from the secret store.
    GPSSettingsBindings::bindRecord<NTRIPManager::Configuration>(
        &ntrip.target, [](GPSSettingsBindings::FactReader &reader) { return GPSSettingsBindings::ntripFromSettings(ntripSettings(), reader); },
        ntrip.recorder());
    ntripSettings()->ntripPassword()->setRawValue(QString());
    rtk()->fixedBasePositionAltitude()->setRawValue(431.25);

    // One joined text, so a value is found in whichever line it might appear. The searches use the
    // first digits only, which also finds a value printed with fewer decimals.
    const QString log = capture.texts().join(QLatin1Char('\n'));
    QVERIFY(!log.contains(QStringLiteral("s3cret")));
    QVERIFY(!log.contains(QStringLiteral("47.12")));
    QVERIFY(!log.contains(QStringLiteral("8.98")));
    QVERIFY(!log.contains(QStringLiteral("431")));
    // Comes from binding, when the password was still stored. Clearing it afterwards gives the one
    // line with <empty>.
    QCOMPARE(capture.count(QStringLiteral("ntripPassword=<set>")), 1);
    QCOMPARE(capture.count(QStringLiteral("ntripPassword=<empty>")), 1);
    // The latitude does not change after binding, so it is logged once.
    QCOMPARE(capture.count(QStringLiteral("fixedBasePositionLatitude=<set>")), 1);
    // 0 is a value too: shown as set when bound, and again after the change.
    QCOMPARE(capture.count(QStringLiteral("fixedBasePositionAltitude=<set>")), 2);
    // The accuracy does not tell where the base is and is logged in plain form, as is the caster's
    // port.
    QCOMPARE(capture.count(QStringLiteral("fixedBasePositionAccuracy=2.5")), 1);
    QCOMPARE(capture.count(QStringLiteral("ntripServerPort=2101")), 1);
}

// Writes one mode before binding and another after it, so both the first apply and the following
// of changes are checked: 2 gives InternalOnly and 1 gives ReceiverOnly.
void GPSSettingsBindingsTest::positionSourceFollowsItsSetting()
{
    ManualRuntimeScheduler scheduler;
    PositionManager positions(nullptr, &scheduler);
    rtk()->gcsPositionSource()->setRawValue(2);
    GPSSettingsBindings::bindPositionManager(rtk(), &positions);
    QCOMPARE(positions.sourceMode(), PositionManager::SourceMode::InternalOnly);
    rtk()->gcsPositionSource()->setRawValue(1);
    QCOMPARE(positions.sourceMode(), PositionManager::SourceMode::ReceiverOnly);
}

void GPSSettingsBindingsTest::fixedBasePositionWritesFourSettings()
{
    QStringList written;
    for (Fact *fact : {rtk()->fixedBasePositionLatitude(), rtk()->fixedBasePositionLongitude(), rtk()->fixedBasePositionAltitude(),
                       rtk()->fixedBasePositionAccuracy()}) {
        // The list is a local captured by reference, while the connection is tied to the test
        // object, which lives longer. That is why the connections are cut again at the end.
        connect(fact, &Fact::rawValueChanged, this, [&written, fact]() { written.append(fact->name()); });
    }
    // Called on the class with only the settings and a position, so no manager has to exist. The
    // negative latitude shows that the sign is kept.
    GPSManager::writeFixedBasePosition(rtk(), GPSBasePosition{-33.8688123, 151.2093456, 42.75, 0.015f});
    // Each Fact reports one change, in the order latitude, longitude, altitude, accuracy.
    QCOMPARE(written, (QStringList{QStringLiteral("fixedBasePositionLatitude"), QStringLiteral("fixedBasePositionLongitude"),
                                   QStringLiteral("fixedBasePositionAltitude"), QStringLiteral("fixedBasePositionAccuracy")}));
    QCOMPARE(rtk()->fixedBasePositionLatitude()->rawValue().toDouble(), -33.8688123);
    QCOMPARE(rtk()->fixedBasePositionLongitude()->rawValue().toDouble(), 151.2093456);
    QCOMPARE(rtk()->fixedBasePositionAltitude()->rawValue().toDouble(), 42.75);
    // Read back as float: 0.015 has no exact binary form, so its float and double values differ
    // slightly.
    QCOMPARE(rtk()->fixedBasePositionAccuracy()->rawValue().toFloat(), 0.015f);
    for (Fact *fact : {rtk()->fixedBasePositionLatitude(), rtk()->fixedBasePositionLongitude(), rtk()->fixedBasePositionAltitude(),
                       rtk()->fixedBasePositionAccuracy()}) {
        // Without this, the resets in cleanup() would append to a list that no longer exists.
        disconnect(fact, nullptr, this, nullptr);
    }
}

void GPSSettingsBindingsTest::bindingEndsWithItsTarget()
{
    // Lives outside the inner block, so it can still be read, and could still be counted up, after
    // the target is gone.
    int applied = 0;
    {
        QObject target;
        GPSSettingsBindings::bindRecord<GPSCorrectionManager::Configuration>(
            &target, [](GPSSettingsBindings::FactReader &reader) { return GPSSettingsBindings::correctionsFromSettings(correctionSettings(), reader); },
            [&applied](const GPSCorrectionManager::Configuration &) { ++applied; });
    }
    correctionSettings()->rtcmUdpInputPort()->setRawValue(15000);
    // The 1 comes from binding. The port change after the target's end adds nothing, so a bound
    // object needs no explicit unbinding before it is destroyed.
    QCOMPARE(applied, 1);
}

// Gives the tests a QCoreApplication, whose event loop the queued writes from the NTRIP client
// depend on.
QTEST_GUILESS_MAIN(GPSSettingsBindingsTest)
#include "tst_GPSSettingsBindings.moc"
