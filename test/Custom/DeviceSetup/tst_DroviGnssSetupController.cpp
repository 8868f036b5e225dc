// The GNSS installation tool against scripted ArduPilot aircraft on UDP loopback: the parameter
// names it finds under either naming scheme, the dual-antenna mode that asks the aircraft once
// for baseline offsets it did not list, what it refuses to write, and its status by aircraft
// state (armed, writing, link lost).

#include "DeviceSetupTestSupport.h"
#include "DroviGnssSetupController.h"
#include "Fact.h"
#include "MultiVehicleManager.h"

#include <QtTest/QtTest>

using DeviceSetupTestSupport::Parameter;
using DeviceSetupTestSupport::ParameterAircraft;

namespace {

// Builds the X, Y and Z parameters of one receiver. The pattern takes the receiver as %1 and the
// axis as %2: "GPS%1_POS_%2" with instance 2 gives GPS2_POS_X to GPS2_POS_Z, and "GPS_POS%1_%2"
// gives GPS_POS2_X and so on.
QList<Parameter> offsets(const QString &pattern, int instance, float value = 0.0f)
{
    QList<Parameter> list;
    for (const char *axis : {"X", "Y", "Z"}) {
        list.append({pattern.arg(instance).arg(QLatin1String(axis)), MAV_PARAM_TYPE_REAL32, value});
    }
    return list;
}

// Works on a sensor entry as well as on a baseline entry, as both keep their fields under "axes".
// An axis without a parameter contributes an empty string, so three empty names mean "listed but
// not found", while an empty list means that the entry has no axes at all.
QStringList axisNames(const QVariantMap &entry)
{
    QStringList names;
    for (const QVariant &axis : entry.value(QStringLiteral("axes")).toList()) {
        names << axis.toMap().value(QStringLiteral("name")).toString();
    }
    return names;
}

// Gives null when the variant holds no Fact, which the tests use to recognise a missing baseline
// mode.
Fact *entryFact(const QVariant &value)
{
    return value.value<Fact *>();
}

} // namespace

// Each test or data row starts its own aircraft, since the parameter list is what differs between
// them.
class tst_DroviGnssSetupController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void followsNoVehicle();
    void namingSchemes_data();
    void namingSchemes();
    void customBaselineRequestsMissingOffsetsOnce();
    void scriptedArduCopterSettings();
    void refusedWrites_data();
    void refusedWrites();
    void statusByAircraftState_data();
    void statusByAircraftState();

private:
    /// An aircraft with both receivers' offsets and baseline modes (first naming scheme).
    bool _startFullAircraft();

    // Reused by the tests one after the other: started inside a test and stopped in cleanup().
    ParameterAircraft _aircraft;
    // Counts up with each start, so no two aircraft of this suite share a system id and a new one
    // cannot be confused with its predecessor.
    uint32_t _nextSystemId = 40;
};

void tst_DroviGnssSetupController::initTestCase()
{
    VehicleTestSupport::initApplication("tst_DroviGnssSetupController");
}

void tst_DroviGnssSetupController::cleanup()
{
    // Runs after each data row too. It also has to succeed when the test has already stopped the
    // aircraft, as followsNoVehicle() does.
    QVERIFY(_aircraft.stop());
}

bool tst_DroviGnssSetupController::_startFullAircraft()
{
    // Both modes are 0 and only receiver 2 gets baseline offsets. That lets the "baseline in mode
    // 0" row reach the mode check, because GPS2_MB_OFS_X does exist. The missing offsets of
    // receiver 1 do not hinder editing while its mode is 0.
    QList<Parameter> parameters = offsets(QStringLiteral("GPS%1_POS_%2"), 1) + offsets(QStringLiteral("GPS%1_POS_%2"), 2);
    parameters.append({QStringLiteral("GPS1_MB_TYPE"), MAV_PARAM_TYPE_INT8, 0});
    parameters.append({QStringLiteral("GPS2_MB_TYPE"), MAV_PARAM_TYPE_INT8, 0});
    parameters += offsets(QStringLiteral("GPS%1_MB_OFS_%2"), 2);
    return _aircraft.start(_nextSystemId++, parameters);
}

void tst_DroviGnssSetupController::followsNoVehicle()
{
    // Created before any aircraft is there, so the test also covers the controller picking up a
    // vehicle that appears later.
    DroviGnssSetupController controller;
    QVERIFY(!controller.vehicle());
    QVERIFY(controller.sensors().isEmpty());
    QVERIFY(controller.baselines().isEmpty());
    QVERIFY(!controller.ready());
    QVERIFY(!controller.editable());
    QVERIFY(!controller.pendingWrites());
    // No vehicle means an empty status and not a request to wait.
    QCOMPARE(controller.status(), QString());

    // An aircraft whose parameters are still loading: empty lists until they are ready.
    QVERIFY(_aircraft.start(_nextSystemId++, offsets(QStringLiteral("GPS%1_POS_%2"), 1), {}, false));
    // The vehicle is followed before its parameters are loaded, which is why an empty sensor list
    // has to be a valid state.
    QTRY_COMPARE(controller.vehicle(), _aircraft.vehicle());
    QVERIFY(controller.sensors().isEmpty());
    QCOMPARE(controller.status(), QStringLiteral("Waiting for aircraft parameters…"));
    QVERIFY(_aircraft.loadParameters());
    // Two entries appear although only receiver 1 has offsets; the second one has empty names.
    QTRY_COMPARE(controller.sensors().size(), 2);
    QCOMPARE(axisNames(controller.sensors().at(0).toMap()), QStringList({"GPS1_POS_X", "GPS1_POS_Y", "GPS1_POS_Z"}));
    QVERIFY(controller.editable());

    // The aircraft going away is a change to no vehicle.
    QVERIFY(_aircraft.stop());
    // The controller must let go of the vehicle by itself and drop the lists that point to its
    // facts.
    QTRY_VERIFY(!controller.vehicle());
    QVERIFY(controller.sensors().isEmpty());
    QCOMPARE(controller.status(), QString());
}

void tst_DroviGnssSetupController::namingSchemes_data()
{
    QTest::addColumn<QList<Parameter>>("parameters");
    QTest::addColumn<QStringList>("gps1Offsets");
    QTest::addColumn<QStringList>("gps2Offsets");
    QTest::addColumn<QString>("gps1Mode");
    QTest::addColumn<QStringList>("gps1Baseline");
    QTest::addColumn<bool>("editable");

    // What a listed receiver without offsets looks like through axisNames(): three axes, no names.
    const QStringList none = {QString(), QString(), QString()};
    // The mode is 1 and its offsets are already listed, so this aircraft is editable from the
    // start and nothing has to be asked for.
    QTest::newRow("receiver number first") << (offsets(QStringLiteral("GPS%1_POS_%2"), 1) + offsets(QStringLiteral("GPS%1_POS_%2"), 2)
                                               + QList<Parameter>{{QStringLiteral("GPS1_MB_TYPE"), MAV_PARAM_TYPE_INT8, 1}}
                                               + offsets(QStringLiteral("GPS%1_MB_OFS_%2"), 1))
                                           << QStringList({"GPS1_POS_X", "GPS1_POS_Y", "GPS1_POS_Z"})
                                           << QStringList({"GPS2_POS_X", "GPS2_POS_Y", "GPS2_POS_Z"}) << QStringLiteral("GPS1_MB_TYPE")
                                           << QStringList({"GPS1_MB_OFS_X", "GPS1_MB_OFS_Y", "GPS1_MB_OFS_Z"}) << true;
    // The same content under the other scheme, with only receiver 1 present. One receiver is
    // enough for the page to be editable.
    QTest::newRow("receiver number last") << (offsets(QStringLiteral("GPS_POS%1_%2"), 1)
                                              + QList<Parameter>{{QStringLiteral("GPS_MB1_TYPE"), MAV_PARAM_TYPE_INT8, 1}}
                                              + offsets(QStringLiteral("GPS_MB%1_OFS_%2"), 1))
                                          << QStringList({"GPS_POS1_X", "GPS_POS1_Y", "GPS_POS1_Z"}) << none << QStringLiteral("GPS_MB1_TYPE")
                                          << QStringList({"GPS_MB1_OFS_X", "GPS_MB1_OFS_Y", "GPS_MB1_OFS_Z"}) << true;
    // Both names exist for the same offset, and just one of them may be shown. There is no mode
    // parameter either, so the baseline entry has an empty axis list and not three empty names.
    QTest::newRow("both schemes: the first wins") << (offsets(QStringLiteral("GPS_POS%1_%2"), 1) + offsets(QStringLiteral("GPS%1_POS_%2"), 1))
                                                  << QStringList({"GPS1_POS_X", "GPS1_POS_Y", "GPS1_POS_Z"}) << none << QString()
                                                  << QStringList() << true;
    // GPS_TYPE alone gives the aircraft a loaded parameter list without any offset, so the refusal
    // comes from missing names and not from parameters that are still loading.
    QTest::newRow("neither") << QList<Parameter>{{QStringLiteral("GPS_TYPE"), MAV_PARAM_TYPE_INT8, 1}} << none << none << QString()
                             << QStringList() << false;
}

void tst_DroviGnssSetupController::namingSchemes()
{
    QFETCH(QList<Parameter>, parameters);
    QFETCH(QStringList, gps1Offsets);
    QFETCH(QStringList, gps2Offsets);
    QFETCH(QString, gps1Mode);
    QFETCH(QStringList, gps1Baseline);
    QFETCH(bool, editable);

    QVERIFY(_aircraft.start(_nextSystemId++, parameters));
    DroviGnssSetupController controller;
    // Needs no waiting, since the aircraft was complete before the controller was created.
    QCOMPARE(controller.vehicle(), _aircraft.vehicle());
    // Both receivers are listed whatever exists.
    QCOMPARE(controller.sensors().size(), 2);
    QCOMPARE(controller.baselines().size(), 2);
    QCOMPARE(axisNames(controller.sensors().at(0).toMap()), gps1Offsets);
    QCOMPARE(axisNames(controller.sensors().at(1).toMap()), gps2Offsets);
    const QVariantMap baseline1 = controller.baselines().at(0).toMap();
    Fact *const mode = entryFact(baseline1.value(QStringLiteral("mode")));
    // A null mode is compared as an empty name, which is what the rows without a mode parameter
    // expect.
    QCOMPARE(mode ? mode->name() : QString(), gps1Mode);
    QCOMPARE(axisNames(baseline1), gps1Baseline);
    // None of the rows gives receiver 2 a mode parameter.
    QVERIFY(!entryFact(controller.baselines().at(1).toMap().value(QStringLiteral("mode"))));
    QCOMPARE(controller.editable(), editable);
    if (!editable) {
        QCOMPARE(controller.status(), QStringLiteral("This firmware does not expose supported GNSS offset parameters."));
    }

    // A found offset is written in the parameter's units and reaches the aircraft.
    if (!gps1Offsets.first().isEmpty()) {
        // Taken from the axis entry itself, as a field on the page would do it. The number ties
        // the typed value to the list it was shown in.
        const quint64 generation = controller.sensors().at(0).toMap().value(QStringLiteral("axes")).toList().at(0).toMap().value(QStringLiteral("generation")).toULongLong();
        QVERIFY(controller.setOffset(gps1Offsets.first(), QStringLiteral("0.12"), generation));
        QCOMPARE(controller.message(), QString());
        // Read from the aircraft's store, so the test covers the path from the text "0.12" through
        // the station to the 32-bit float on the aircraft.
        QTRY_COMPARE(_aircraft.params->value(gps1Offsets.first()).toFloat(), 0.12f);
    }
}

void tst_DroviGnssSetupController::customBaselineRequestsMissingOffsetsOnce()
{
    // The aircraft lists the mode but not the custom baseline offsets: it answers them only when
    // asked by name, as firmware does for parameters of a feature that is switched off.
    QList<Parameter> parameters = offsets(QStringLiteral("GPS%1_POS_%2"), 1);
    // Starts at 0, the mode in which the absent offsets are of no concern.
    parameters.append({QStringLiteral("GPS1_MB_TYPE"), MAV_PARAM_TYPE_INT8, 0});
    // The value 0.5 differs from the zero that offsets() uses by default, so a later comparison
    // can tell an answer of the aircraft from an empty field.
    const QList<Parameter> baselineOffsets = offsets(QStringLiteral("GPS%1_MB_OFS_%2"), 1, 0.5f);
    QStringList unlisted;
    for (const Parameter &parameter : baselineOffsets) {
        unlisted << parameter.name;
    }
    QVERIFY(_aircraft.start(_nextSystemId++, parameters + baselineOffsets, unlisted));
    DroviGnssSetupController controller;
    // An empty name shows that at least one baseline offset is missing on the station.
    QVERIFY(axisNames(controller.baselines().at(0).toMap()).contains(QString()));
    // Nothing may be requested while the mode is 0, even though offsets are missing.
    QVERIFY(_aircraft.params->readNames.isEmpty());

    // A baseline offset that is not there cannot be written.
    QVERIFY(!controller.setOffset(QStringLiteral("GPS1_MB_OFS_X"), QStringLiteral("1"), controller.generation()));
    // The missing parameter is reported before the mode is considered, although the mode would
    // forbid the edit too.
    QCOMPARE(controller.message(), QStringLiteral("This GNSS offset parameter is unavailable."));

    // Custom baseline: the mode is written; its change rebuilds the page, which asks the aircraft
    // for each missing offset once; their answers rebuild it with editable fields.
    const quint64 generation = controller.baselines().at(0).toMap().value(QStringLiteral("generation")).toULongLong();
    // The receiver counts from 1 here, while baselines() is indexed from 0. The second argument is
    // the new mode.
    QVERIFY(controller.setBaselineMode(1, 1, generation));
    QTRY_COMPARE(_aircraft.params->value(QStringLiteral("GPS1_MB_TYPE")).toInt(), 1);
    QTRY_COMPARE(axisNames(controller.baselines().at(0).toMap()), QStringList({"GPS1_MB_OFS_X", "GPS1_MB_OFS_Y", "GPS1_MB_OFS_Z"}));
    // Editing stays closed until the write has finished and the requested offsets have arrived, so
    // this has to be waited for.
    QTRY_VERIFY(controller.editable());
    for (const QString &name : {QStringLiteral("GPS1_MB_OFS_X"), QStringLiteral("GPS1_MB_OFS_Y"), QStringLiteral("GPS1_MB_OFS_Z")}) {
        // The list is rebuilt several times as the answers come in. A count of exactly 1 proves
        // that a rebuild does not repeat the request.
        QCOMPARE(_aircraft.params->readNames.count(name), 1);
    }
    const QVariantMap axisX = controller.baselines().at(0).toMap().value(QStringLiteral("axes")).toList().at(0).toMap();
    // The 0.5 can only come from the aircraft's answer to the read by name.
    QCOMPARE(entryFact(axisX.value(QStringLiteral("fact")))->rawValue().toFloat(), 0.5f);
    // The entry is fetched anew after the rebuild, because a generation from before it would be
    // refused as outdated.
    QVERIFY(controller.setOffset(QStringLiteral("GPS1_MB_OFS_X"), QStringLiteral("-0.3"), axisX.value(QStringLiteral("generation")).toULongLong()));
    QTRY_COMPARE(_aircraft.params->value(QStringLiteral("GPS1_MB_OFS_X")).toFloat(), -0.3f);

    // Back to the installation offsets: the baseline offsets are locked again and nothing more
    // is requested.
    QTRY_VERIFY(!_aircraft.vehicle()->parameterManager()->pendingWrites());
    QVERIFY(controller.setBaselineMode(1, 0, controller.generation()));
    QTRY_COMPARE(_aircraft.params->value(QStringLiteral("GPS1_MB_TYPE")).toInt(), 0);
    QTRY_VERIFY(!_aircraft.vehicle()->parameterManager()->pendingWrites());
    // Waits for the station's copy of the mode, not only the aircraft's, since the lock on the
    // offsets is decided at the station.
    QTRY_COMPARE(entryFact(controller.baselines().at(0).toMap().value(QStringLiteral("mode")))->rawValue().toInt(), 0);
    // The offset now exists and is known, so this refusal comes from the mode, in contrast to the
    // one at the beginning of the test.
    QVERIFY(!controller.setOffset(QStringLiteral("GPS1_MB_OFS_X"), QStringLiteral("1"), controller.generation()));
    QCOMPARE(controller.message(), QStringLiteral("Select the custom antenna baseline mode before editing this offset."));
    // Three reads by name in the whole test, one per axis; returning to mode 0 added none.
    QCOMPARE(_aircraft.params->readNames.size(), 3);
}

// The scripted ArduCopter's own GNSS settings (the firmware's names, types and defaults): every
// receiver offset found and editable; a custom baseline lists its offsets once switched on.
void tst_DroviGnssSetupController::scriptedArduCopterSettings()
{
    // Started empty and not loaded, so that the settings can be added first and the station then
    // receives them in a single load.
    QVERIFY(_aircraft.start(_nextSystemId++, {}, {}, false));
    _aircraft.params->addArduPilotGnssParameters(false);
    QVERIFY(_aircraft.loadParameters());
    DroviGnssSetupController controller;
    QTRY_COMPARE(controller.sensors().size(), 2);
    // These settings put the receiver number last, so the second naming scheme is the one found
    // here.
    QCOMPARE(axisNames(controller.sensors().at(0).toMap()), QStringList({"GPS_POS1_X", "GPS_POS1_Y", "GPS_POS1_Z"}));
    QCOMPARE(axisNames(controller.sensors().at(1).toMap()), QStringList({"GPS_POS2_X", "GPS_POS2_Y", "GPS_POS2_Z"}));
    QVERIFY(controller.editable());
    QCOMPARE(controller.status(), QStringLiteral("Edit a value and press Enter or leave the field to write it."));
    // The receiver index runs from 0 for the list and is raised by one for the name: entry 1 must
    // hold GPS_MB2_TYPE.
    for (int receiver = 0; receiver < 2; ++receiver) {
        Fact *const mode = entryFact(controller.baselines().at(receiver).toMap().value(QStringLiteral("mode")));
        QVERIFY(mode);
        QCOMPARE(mode->name(), QStringLiteral("GPS_MB%1_TYPE").arg(receiver + 1));
        QCOMPARE(mode->rawValue().toInt(), 0);
    }
    // Offsets in metres, written as the firmware's floats.
    QVERIFY(controller.setOffset(QStringLiteral("GPS_POS2_Y"), QStringLiteral("0.2"), controller.generation()));
    // The other receiver's offset is written here, which shows that the name selects the target
    // and not the position in the list.
    QTRY_COMPARE(_aircraft.params->value(QStringLiteral("GPS_POS2_Y")).toFloat(), 0.2f);

    // The offset write must be finished first, because setBaselineMode() would come while the page
    // is not editable.
    QTRY_VERIFY(!_aircraft.vehicle()->parameterManager()->pendingWrites());
    QVERIFY(controller.setBaselineMode(1, 1, controller.generation()));
    // The names appear only after the mode write, the rebuild and the requested reads, hence the
    // wait.
    QTRY_COMPARE(axisNames(controller.baselines().at(0).toMap()), QStringList({"GPS_MB1_OFS_X", "GPS_MB1_OFS_Y", "GPS_MB1_OFS_Z"}));
    QTRY_VERIFY(controller.editable());
}

void tst_DroviGnssSetupController::refusedWrites_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // Added to the current generation: 0 passes for the displayed list, and -1 for the one before
    // it.
    QTest::addColumn<int>("generationOffset");
    QTest::addColumn<QString>("message");

    // The name and the value are fine here, so only the outdated generation can cause the refusal.
    QTest::newRow("older list") << "GPS1_POS_X" << "0.1" << -1 << "The selected aircraft or parameter list changed. Enter the value again.";
    QTest::newRow("not a number") << "GPS1_POS_X" << "abc" << 0 << "Enter a finite numeric offset.";
    QTest::newRow("infinite") << "GPS1_POS_X" << "inf" << 0 << "Enter a finite numeric offset.";
    QTest::newRow("not a number value") << "GPS1_POS_X" << "nan" << 0 << "Enter a finite numeric offset.";
    // The test sets the maximum of GPS1_POS_Y to 5, so 7 is too large. Only the beginning of the
    // message, the parameter name, is compared.
    QTest::newRow("outside the limits") << "GPS1_POS_Y" << "7" << 0 << "GPS1_POS_Y: ";
    // There is no third receiver, so the name is not among the offsets on offer.
    QTest::newRow("unknown parameter") << "GPS3_POS_X" << "0.1" << 0 << "This GNSS offset parameter is unavailable.";
    // The aircraft has this offset, but the mode of receiver 2 is 0.
    QTest::newRow("baseline in mode 0") << "GPS2_MB_OFS_X" << "0.1" << 0 << "Select the custom antenna baseline mode before editing this offset.";
}

void tst_DroviGnssSetupController::refusedWrites()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(int, generationOffset);
    QFETCH(QString, message);

    QVERIFY(_startFullAircraft());
    // Limits as the firmware's metadata gives them.
    _aircraft.vehicle()->parameterManager()->getParameter(ParameterManager::defaultComponentId, QStringLiteral("GPS1_POS_Y"))->metaData()->setRawMax(5.0);
    DroviGnssSetupController controller;
    // Taken before the refused call, so that even a single write sent by mistake would be seen.
    const int setsBefore = _aircraft.params->setRequests;

    // The offset is converted to the unsigned type of the generation. Adding -1 wraps around and
    // gives exactly the previous number.
    QVERIFY(!controller.setOffset(name, text, controller.generation() + generationOffset));
    QVERIFY2(controller.message().startsWith(message), qPrintable(controller.message()));
    // Checks both ends: nothing is queued at the station and no PARAM_SET has reached the
    // aircraft.
    QVERIFY(!_aircraft.vehicle()->parameterManager()->pendingWrites());
    QCOMPARE(_aircraft.params->setRequests, setsBefore);

    // Only modes 0 and 1 are ever written; a good value clears the message.
    QVERIFY(!controller.setBaselineMode(2, 2, controller.generation()));
    QCOMPARE(controller.message(), QStringLiteral("Select a supported baseline mode."));
    // An accepted write on the same controller shows that a refusal leaves it usable.
    QVERIFY(controller.setOffset(QStringLiteral("GPS1_POS_Z"), QStringLiteral("-0.05"), controller.generation()));
    QCOMPARE(controller.message(), QString());
    QTRY_COMPARE(_aircraft.params->value(QStringLiteral("GPS1_POS_Z")).toFloat(), -0.05f);
}

// Several conditions can hold at once, but the page shows one status. The rows fix the precedence:
// armed comes before writing, and writing before a lost link.
void tst_DroviGnssSetupController::statusByAircraftState_data()
{
    QTest::addColumn<bool>("writing");
    QTest::addColumn<bool>("armed");
    QTest::addColumn<bool>("linkLost");
    QTest::addColumn<QString>("status");

    const QString edit = QStringLiteral("Edit a value and press Enter or leave the field to write it.");
    const QString disarm = QStringLiteral("Disarm the aircraft to edit installation offsets.");
    const QString waitWrites = QStringLiteral("Waiting for parameter writes…");
    const QString restore = QStringLiteral("Restore the aircraft connection to edit parameters.");
    QTest::newRow("ready") << false << false << false << edit;
    QTest::newRow("armed") << false << true << false << disarm;
    // Two reasons at the same time; the operator is told to disarm, although the write is still
    // open as well.
    QTest::newRow("armed while writing") << true << true << false << disarm;
    QTest::newRow("armed, link lost") << false << true << true << disarm;
    QTest::newRow("writing") << true << false << false << waitWrites;
    // The write cannot be confirmed without a link, yet the status still names the write.
    QTest::newRow("writing, link lost") << true << false << true << waitWrites;
    QTest::newRow("link lost") << false << false << true << restore;
}

void tst_DroviGnssSetupController::statusByAircraftState()
{
    QFETCH(bool, writing);
    QFETCH(bool, armed);
    QFETCH(bool, linkLost);
    QFETCH(QString, status);

    QVERIFY(_startFullAircraft());
    // Shortened before the aircraft goes silent, so that the loss is detected within the time the
    // test allows.
    if (linkLost) {
        _aircraft.shortenLinkLoss();
    }
    DroviGnssSetupController controller;
    // Created after the controller, so signals from its construction are not counted. The "ready"
    // row depends on that, as it expects none.
    QSignalSpy changed(&controller, &DroviGnssSetupController::changed);
    // The write has to come first, because setOffset() is refused once the aircraft is armed or
    // its link is lost.
    if (writing) {
        // The aircraft takes the write but keeps its answer back.
        _aircraft.params->holdEchoes = true;
        QVERIFY(controller.setOffset(QStringLiteral("GPS2_POS_X"), QStringLiteral("0.2"), controller.generation()));
        QTRY_VERIFY(controller.pendingWrites());
    }
    // Arming precedes silence, since the armed state reaches the station by heartbeat and a silent
    // aircraft could not report it. In the "ready" row both calls pass false and must cause no
    // change signal.
    QVERIFY(_aircraft.setArmed(armed));
    QVERIFY(_aircraft.setSilent(linkLost));
    QCOMPARE(controller.status(), status);
    // Any one of the three conditions is enough to close editing.
    QCOMPARE(controller.editable(), !writing && !armed && !linkLost);
    // Every change of state reaches the page at once.
    QCOMPARE(changed.count() > 0, writing || armed || linkLost);
    // The generation is current and the name is valid, so the refusal comes from the aircraft's
    // state. One common message covers the three reasons; the status is what tells them apart.
    if (!controller.editable()) {
        QVERIFY(!controller.setOffset(QStringLiteral("GPS1_POS_X"), QStringLiteral("0.3"), controller.generation()));
        QCOMPARE(controller.message(), QStringLiteral("Wait for parameters, disarm the aircraft and restore its connection before editing."));
    }
}

// Runs without a GUI application. The .moc include that follows is needed because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(tst_DroviGnssSetupController)
#include "tst_DroviGnssSetupController.moc"
