// The actuator model of a PX4 vehicle (the scripted vehicle in its PX4 flavour over UDP
// loopback). Its actuator metadata (a quadrotor X with two servos) comes over MAVLink FTP
// through the component information, so the setup plug-in shows the Actuators page instead of
// Motors. Further documents (missing, null and empty sections, wrong JSON types, the UI
// condition) are handed to models of their own. Conditions and the check-box facts run against
// the vehicle's parameters.

#include "../Vehicle/VehicleTestSupport.h"
#include "ActuatorFacts.h"
#include "Actuators.h"
#include "ComponentInformationManager.h"
#include "FTPManager.h"
#include "Fact.h"
#include "PX4AutoPilotPlugin.h"
#include "ParameterManager.h"
#include "ScriptedVehicleActuators.h"
#include "ScriptedVehicleParameters.h"
#include "TestLogCapture.h"
#include "VehicleComponent.h"
#include "VehicleGeometryImage.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtTest/QtTest>

#include <cmath>

namespace {

constexpr int systemId = 74;
const QString fixtureFolder = QStringLiteral(":/test/data/actuators/");

// An unreadable file gives an empty array; documents() takes that as the sign to hand over a null
// document.
QByteArray fixture(const QString &name)
{
    QFile file(fixtureFolder + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonDocument fixtureDocument(const QString &name)
{
    return QJsonDocument::fromJson(fixture(name));
}

QStringList componentNames(AutoPilotPlugin *plugin)
{
    QStringList names;
    for (const QVariant &entry : plugin->vehicleComponents()) {
        names.append(qobject_cast<VehicleComponent *>(entry.value<QObject *>())->name());
    }
    return names;
}

VehicleComponent *componentByName(AutoPilotPlugin *plugin, const QString &name)
{
    for (const QVariant &entry : plugin->vehicleComponents()) {
        auto *component = qobject_cast<VehicleComponent *>(entry.value<QObject *>());
        if (component->name() == name) {
            return component;
        }
    }
    return nullptr;
}

template<typename T>
T *at(QmlObjectListModel *model, int index)
{
    return model->value<T *>(index);
}

ActuatorGeometry motor(int index, float x, float y, ActuatorGeometry::SpinDirection spin)
{
    ActuatorGeometry geometry;
    geometry.type = ActuatorGeometry::Type::Motor;
    geometry.index = index;
    geometry.position = QVector3D(x, y, 0.f);
    geometry.spin = spin;
    return geometry;
}

/// Where the picture of a square `side` pixels wide puts the body-frame point (x, y), and its
/// motor size, worked out from the picture's layout rules.
struct PictureLayout
{
    double motorSize;
    double scale;
    double centreX;
    double centreY;

    // Example with side 300 and four motors at the corners (±1, ±1): drawn is 275, motorSize 275 *
    // 0.31 = 85.25, scale (275 - 85.25) / 2 = 94.875 and the centre (157.5, 142.5). The positions
    // must differ in x or in y, since the scale divides by those spans. Whether a coaxial pair is
    // present is not worked out here; the caller has to say so.
    PictureLayout(const QList<ActuatorGeometry> &actuators, int side, bool coaxial)
    {
        float minX = 1e10f, maxX = -1e10f, minY = 1e10f, maxY = -1e10f;
        for (const ActuatorGeometry &a : actuators) {
            minX = std::min(minX, a.position.x());
            maxX = std::max(maxX, a.position.x());
            minY = std::min(minY, a.position.y());
            maxY = std::max(maxY, a.position.y());
        }
        // A square picture is narrower than its height + 60: 15 more pixels go to the axis cross.
        const double drawn = side - 25.;
        // Every entry counts here, servos too, so a seventh actuator shrinks the discs from 31 %
        // to 25 % of the drawn side.
        motorSize = drawn * (actuators.size() <= 6 ? 0.31 : 0.25);
        // Room for the part of a lower coaxial motor that shows below the upper one, 44 % of a
        // motor size. It is taken from the height alone, so it enters the x term of the scale and
        // centreY but not the y term.
        const double extra = coaxial ? motorSize * 0.4 * 1.1 : 0.;
        scale = std::min((drawn - extra - motorSize) / (maxX - minX), (drawn - motorSize) / (maxY - minY));
        centreX = drawn * 0.5 + 20. - (minY + maxY) * 0.5 * scale;
        centreY = (minX + maxX) * 0.5 * scale + (drawn - extra) * 0.5 + 5.;
    }
    // Body y runs along the picture's x; body x runs upwards, hence the minus, as pixel rows count
    // downwards. In the example above (1, 1) lands at (252.375, 47.625).
    QPointF at(float x, float y) const { return QPointF(centreX + scale * y, centreY - scale * x); }
};

// The tolerance applies to each channel, alpha included, and allows for rounding when
// half-transparent colours are blended and read back.
bool colourNear(const QColor &actual, const QColor &expected, int tolerance = 10)
{
    return std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance
           && std::abs(actual.blue() - expected.blue()) <= tolerance && std::abs(actual.alpha() - expected.alpha()) <= tolerance;
}

const QColor clockwiseGreen(21, 158, 31, 200);
const QColor counterClockwiseBlue(78, 195, 232, 200);

} // namespace

// The tests work on one linked vehicle and its parameters, in the order declared. They put back
// what they change, with one wanted exception: requiredFunctionsFollowAssignments leaves motors 1
// to 4 on MAIN 1 to 4, and summary, testList, heldSliderKeepsDriving and configurationActions
// build on that. A value left behind elsewhere would show up as a failure in a later test.
class tst_PX4Actuators : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void metadataOverFtpShowsActuatorsPage();
    void referencedParameters_data();
    void referencedParameters();
    void outputTree();
    void requiredFunctionsFollowAssignments();
    void notesFollowTheirCondition();
    void geometry();
    void countParameterIsBounded();
    void summary();
    void testList();
    void heldSliderKeepsDriving();
    void refusedTestTurnsTestingOff();
    void configurationActions();
    void mixerRules();
    void virtualAxis();
    void typeChoiceLabels();
    void enumTextsFollowUsedFunctions();
    void geometryImageColours();
    void geometryImageEdgeCases();
    void geometryHitTest();
    void geometryImageOfVehicle();
    void motorIdentification();
    void partialAssignmentRefused();
    void abortedIdentificationRestoresFunctions();
    void refusedSpinRestoresFunctions();
    void motorWithoutPosition();
    void picturePerVehicleModel();
    void documents_data();
    void documents();
    void initOnlyOnce();
    void conditions_data();
    void conditions();
    void bitsetFact();
    void floatAsBoolFact();
    void parameterNames();

private:
    Fact *_fact(const QString &name) { return _linked.vehicle->parameterManager()->getParameter(-1, name); }
    Actuators *_actuators() { return _linked.vehicle->actuators(); }
    std::unique_ptr<Actuators> _rulesModel();
    void _setMainFunctions(const QList<int> &functions);
    QList<int> _vehicleFunctions();

    VehicleTestSupport::LinkedVehicle _linked;
    ScriptedVehicleParameters *_params = nullptr;
    std::unique_ptr<TestLogCapture> _log;
    QList<ScriptedVehicle::Command> _actuatorTests;
    // What the vehicle answers to an actuator test. Tests that set a refusal here set it back to
    // accepted at their end.
    int _actuatorTestResult = MAV_RESULT_ACCEPTED;
    QList<ScriptedVehicle::Command> _configureCommands;
    // While set, the vehicle records a configure command and leaves it unanswered, which keeps the
    // station's command outstanding until it gives up.
    bool _configureSilent = false;
};

void tst_PX4Actuators::initTestCase()
{
    VehicleTestSupport::initApplication("tst_PX4Actuators");
    // Started before the vehicle connects, so that what the plug-in logs while choosing its pages
    // is already captured when the first test looks for it.
    _log = std::make_unique<TestLogCapture>(
        QStringList{QStringLiteral("Vehicle.Actuators.PX4AutoPilotPlugin"), QStringLiteral("API.MOXApplication.AppMessage")});

    ScriptedVehicle::Options options;
    options.systemId = systemId;
    options.autopilot = MAV_AUTOPILOT_PX4;
    options.mavType = MAV_TYPE_QUADROTOR;
    QVERIFY(_linked.start(options, QStringLiteral("PX4 actuators link")));
    _params = ScriptedVehicleParameters::install(*_linked.scripted);
    VehicleTestSupport::serveFtpWithoutParameterPack(*_linked.scripted);
    const auto addInt = [this](const QString &name, int value) { _params->addParameter(name, MAV_PARAM_TYPE_INT32, value); };
    const auto addFloat = [this](const QString &name, float value) { _params->addParameter(name, MAV_PARAM_TYPE_REAL32, value); };
    addInt(QStringLiteral("SYS_AUTOSTART"), 4001);
    addInt(QStringLiteral("SYS_CTRL_ALLOC"), 1);
    addInt(QStringLiteral("CA_AIRFRAME"), 0);
    addInt(QStringLiteral("CA_ROTOR_COUNT"), 4);
    addInt(QStringLiteral("COM_ARMABLE"), 1);
    addInt(QStringLiteral("PWM_MAIN_TIM0"), 400);
    addInt(QStringLiteral("PWM_MAIN_REV"), 0);
    addInt(QStringLiteral("UAVCAN_ENABLE"), 0);
    addInt(QStringLiteral("UAVCAN_EC_FUNC1"), 0);
    addFloat(QStringLiteral("SENS_BOARD_X_OFF"), 0.5f);
    for (int i = 1; i <= 6; ++i) {
        addInt(QStringLiteral("PWM_MAIN_FUNC%1").arg(i), 0);
        addInt(QStringLiteral("PWM_MAIN_DIS%1").arg(i), 900);
        addInt(QStringLiteral("PWM_MAIN_FAIL%1").arg(i), 0);
    }
    // The third column is the moment coefficient, whose sign is the spin: rotors 1 and 2 turn
    // counter-clockwise, 3 and 4 clockwise. The first two are positions that the picture and click
    // tests repeat as numbers, so both places have to change together.
    const float positions[4][3] = {{0.15f, 0.25f, 0.35f}, {-0.15f, -0.25f, 0.35f}, {0.15f, -0.25f, -0.35f}, {-0.15f, 0.25f, -0.35f}};
    for (int i = 0; i < 4; ++i) {
        addFloat(QStringLiteral("CA_ROTOR%1_PX").arg(i), positions[i][0]);
        addFloat(QStringLiteral("CA_ROTOR%1_PY").arg(i), positions[i][1]);
        addFloat(QStringLiteral("CA_ROTOR%1_KM").arg(i), positions[i][2]);
        addFloat(QStringLiteral("CA_ROTOR%1_PZ").arg(i), 0.f);
    }
    // The geometry with rules, tilted rotors and typed control surfaces.
    const float rotors[2][6] = {{0.3f, 0.f, 0.f, 0.f, 0.f, -1.f}, {-0.3f, 0.1f, 0.f, 0.5f, 0.f, -1.f}};
    // Position first, then axis, matching the six columns of rotors. The first axis (0, 0, -1) is
    // a named direction, the second (0.5, 0, -1) is not; virtualAxis needs one of each.
    const char *rotorSuffixes[6] = {"PX", "PY", "PZ", "AX", "AY", "AZ"};
    for (int i = 0; i < 2; ++i) {
        for (int p = 0; p < 6; ++p) {
            addFloat(QStringLiteral("CA_MT%1_%2").arg(i).arg(QLatin1String(rotorSuffixes[p])), rotors[i][p]);
        }
        addInt(QStringLiteral("CA_SV_CS%1_TYPE").arg(i), 1);
        addFloat(QStringLiteral("CA_SV_CS%1_TRIM").arg(i), 0.f);
        addFloat(QStringLiteral("CA_SV_CS%1_TRQ_R").arg(i), 0.1f * float(i + 1));
    }
    addFloat(QStringLiteral("CA_SV0_TRIM"), 0.f);
    addFloat(QStringLiteral("CA_SV1_TRIM"), 0.1f);
    // The vehicle's component metadata: a general file naming the actuator metadata, both on the
    // vehicle's FTP server. The commands are recorded here and answered as a test asks.
    const QByteArray actuators = fixture(QStringLiteral("quad_x_two_servos.json"));
    // A failed check in initTestCase keeps the tests from running at all, so a missing fixture is
    // reported here once and not as a string of failures later.
    QVERIFY(!actuators.isEmpty());
    QVERIFY(ScriptedVehicleActuators::install(*_linked.scripted, actuators));
    _linked.scripted->setCommandHandler(MAV_CMD_ACTUATOR_TEST, [this](ScriptedVehicle &, const ScriptedVehicle::Command &command) {
        _actuatorTests.append(command);
        return ScriptedVehicle::CommandReply{uint8_t(_actuatorTestResult)};
    });
    _linked.scripted->setCommandHandler(MAV_CMD_CONFIGURE_ACTUATOR, [this](ScriptedVehicle &, const ScriptedVehicle::Command &command) {
        _configureCommands.append(command);
        ScriptedVehicle::CommandReply reply{MAV_RESULT_ACCEPTED};
        reply.silent = _configureSilent;
        return reply;
    });

    Vehicle *vehicle = _linked.vehicle;
    QVERIFY(vehicle);
    vehicle->ftpManager()->setAckTimeout(500);
    ComponentInformationManager *manager = vehicle->compInfoManager();
    // Set up ahead of the request so that a run which finishes quickly is still counted.
    QSignalSpy complete(manager, &ComponentInformationManager::requestAllComplete);
    manager->requestAllComponentInformation();
    QTRY_VERIFY_WITH_TIMEOUT(complete.count() >= 1, 60000);
    if (!vehicle->actuators()) {
        // The connection's own run had begun before the files were there: ask once more.
        complete.clear();
        manager->requestAllComponentInformation();
        QTRY_VERIFY_WITH_TIMEOUT(complete.count() >= 1, 60000);
    }
    QVERIFY(vehicle->actuators());
    // The document is here but the parameters are requested only below, and the model must not
    // build itself without them: its conditions and facts are bound to the vehicle's parameters.
    QVERIFY(!vehicle->actuators()->initialized());

    vehicle->parameterManager()->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->parameterManager()->parametersReady(), 45000);
}

void tst_PX4Actuators::cleanupTestCase()
{
    _log.reset();
    if (_linked.scripted) {
        _linked.scripted->stop();
    }
    (void) VehicleTestSupport::resetStation();
}

void tst_PX4Actuators::metadataOverFtpShowsActuatorsPage()
{
    AutoPilotPlugin *plugin = AutoPilotPlugin::forVehicle(_linked.vehicle);
    const QStringList names = componentNames(plugin);
    // Actuators must be in the list and Motors not, since one page stands in for the other; a list
    // with both would offer two ways to set up the same outputs. The captured log line shows that
    // the choice was made because the conditions passed.
    QVERIFY2(names.contains(QStringLiteral("Actuators")), qPrintable(names.join(QLatin1Char(','))));
    QVERIFY(!names.contains(QStringLiteral("Motors")));
    QCOMPARE(names.first(), QStringLiteral("Actuators"));
    QVERIFY(_log->contains(QStringLiteral("Actuators page WILL show (all conditions passed)")));
    VehicleComponent *component = componentByName(plugin, QStringLiteral("Actuators"));
    QCOMPARE(component->setupSource(), QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/PX4/ActuatorComponent.qml")));
    QVERIFY(component->requiresSetup());
    QCOMPARE(component->setupOrder(), 4);
    // initTestCase ended with the parameters loaded, so the vehicle's model has been built by now;
    // the later tests count on it.
    QVERIFY(_actuators()->initialized());
    QVERIFY(_actuators()->uiVisible());
    // QML sees the vehicle through its properties, so this one has to give the same object as the
    // C++ getter.
    QCOMPARE(_linked.vehicle->property("actuators").value<Actuators *>(), _actuators());
}

void tst_PX4Actuators::referencedParameters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    // The interface condition and the first geometry hold, motors then servos sit on the first
    // outputs, the motors lie on a circle with alternating spin, the rest is zero; nothing is
    // made beyond the geometry's count.
    QTest::newRow("interface shown") << "SYS_CTRL_ALLOC" << QVariant(1);
    QTest::newRow("first geometry") << "CA_AIRFRAME" << QVariant(0);
    QTest::newRow("motor count") << "CA_ROTOR_COUNT" << QVariant(4);
    QTest::newRow("output 1") << "PWM_MAIN_FUNC1" << QVariant(101);
    QTest::newRow("output 4") << "PWM_MAIN_FUNC4" << QVariant(104);
    QTest::newRow("output 5") << "PWM_MAIN_FUNC5" << QVariant(201);
    QTest::newRow("output 6") << "PWM_MAIN_FUNC6" << QVariant(202);
    QTest::newRow("other group") << "UAVCAN_EC_FUNC1" << QVariant(0);
    QTest::newRow("disarmed") << "PWM_MAIN_DIS2" << QVariant(900);
    QTest::newRow("bitset") << "PWM_MAIN_REV" << QVariant(0);
    QTest::newRow("note condition") << "COM_ARMABLE" << QVariant(0);
    // The motors lie on a circle of radius 0.25, motor 1 at 45 degrees and motor 2 at 135, so this
    // x and the next row's y are both about 0.177. The casts to float matter: the test compares
    // the stored type before the value.
    QTest::newRow("motor 1 x") << "CA_ROTOR0_PX" << QVariant(float(0.25 * std::cos(M_PI / 4)));
    QTest::newRow("motor 2 y") << "CA_ROTOR1_PY" << QVariant(float(0.25 * std::sin(3 * M_PI / 4)));
    QTest::newRow("motor 1 spin") << "CA_ROTOR0_KM" << QVariant(0.05f);
    QTest::newRow("motor 2 spin") << "CA_ROTOR1_KM" << QVariant(-0.05f);
    QTest::newRow("servo trim") << "CA_SV1_TRIM" << QVariant(0.f);
    // An invalid variant as the expected value says that the parameter must not exist:
    // CA_ROTOR_COUNT is 4, so the rotor names end at CA_ROTOR3.
    QTest::newRow("beyond the count") << "CA_ROTOR4_PX" << QVariant();
    QTest::newRow("beyond the servos") << "CA_SV2_TRIM" << QVariant();
}

void tst_PX4Actuators::referencedParameters()
{
    QFETCH(QString, name);
    QFETCH(QVariant, value);

    ScriptedVehicle::Options options;
    options.autopilot = MAV_AUTOPILOT_PX4;
    options.heartbeatIntervalMs = 0;
    ScriptedVehicle vehicle(options);
    ScriptedVehicleParameters *parameters = ScriptedVehicleParameters::install(vehicle);
    // Present with its own value before the metadata is applied, this one must keep 1000 while
    // PWM_MAIN_DIS2 is made with 900: a parameter that exists already is left as it is.
    parameters->addParameter(QStringLiteral("PWM_MAIN_DIS1"), MAV_PARAM_TYPE_INT32, 1000);
    ScriptedVehicleActuators *actuators = ScriptedVehicleActuators::install(vehicle, fixture(QStringLiteral("quad_x_two_servos.json")));
    QVERIFY(actuators);
    QVERIFY(actuators->addReferencedParameters(*parameters) > 0);
    // A second pass finds the names in place and adds none.
    QCOMPARE(actuators->addReferencedParameters(*parameters), 0);
    QCOMPARE(parameters->value(QStringLiteral("PWM_MAIN_DIS1")), QVariant(1000));
    const QVariant actual = parameters->value(name);
    // QVariant compares an int and a float by value, so a wrong parameter type would slip through
    // the comparison below; the type is checked on its own first.
    QCOMPARE(actual.typeId(), value.typeId());
    if (value.typeId() == QMetaType::Float) {
        QVERIFY2(std::abs(actual.toFloat() - value.toFloat()) < 1e-5f, qPrintable(actual.toString()));
    } else {
        QCOMPARE(actual, value);
    }
    // The metadata must be a JSON object; an array is refused with a null result.
    QVERIFY(!ScriptedVehicleActuators::install(vehicle, QByteArrayLiteral("[1, 2]")));
}

void tst_PX4Actuators::outputTree()
{
    QmlObjectListModel *outputs = _actuators()->actuatorOutputs();
    // The AUX output has neither an enable parameter nor function parameters on this vehicle.
    QCOMPARE(outputs->count(), 2);
    auto *main = at<ActuatorOutputs::ActuatorOutput>(outputs, 0);
    auto *uavcan = at<ActuatorOutputs::ActuatorOutput>(outputs, 1);
    QCOMPARE(main->label(), QStringLiteral("PWM MAIN"));
    QCOMPARE(uavcan->label(), QStringLiteral("UAVCAN"));
    QVERIFY(!main->enableParam());
    QCOMPARE(main->configParams()->count(), 1);
    QCOMPARE(at<ActuatorOutputs::ConfigParameter>(main->configParams(), 0)->fact(), _fact(QStringLiteral("PWM_MAIN_TIM0")));
    QVERIFY(main->groupsVisible());

    auto *subgroup = at<ActuatorOutputs::ActuatorOutputSubgroup>(main->subgroups(), 0);
    QCOMPARE(subgroup->channels()->count(), 6);
    QCOMPARE(subgroup->channelConfigs()->count(), 4);
    // The unknown action is left out; the others in ascending key order.
    QCOMPARE(subgroup->supportedActions().count(), 2);
    QCOMPARE(subgroup->supportedActions().at(0).action, ActuatorMetadata::ActionType::Beep);
    QCOMPARE(subgroup->supportedActions().at(1).action, ActuatorMetadata::ActionType::SetSpinDirection1);
    QVERIFY(subgroup->supportedActions().at(1).actuatorTypes.contains(QStringLiteral("motor")));

    auto *channel3 = at<ActuatorOutputs::ActuatorOutputChannel>(subgroup->channels(), 2);
    QCOMPARE(channel3->label(), QStringLiteral("MAIN 3"));
    // The instances of a channel stand in the order of the subgroup's channelConfigs: 0 is the
    // function, 1 the disarmed value and 2 the reverse flag. Index 3, the failsafe column, is
    // looked up the same way further down.
    QCOMPARE(at<ActuatorOutputs::ChannelConfigInstance>(channel3->configInstances(), 0)->fact(), _fact(QStringLiteral("PWM_MAIN_FUNC3")));
    QCOMPARE(at<ActuatorOutputs::ChannelConfigInstance>(channel3->configInstances(), 1)->fact(), _fact(QStringLiteral("PWM_MAIN_DIS3")));
    // The reverse setting is bit (index − 1) of one parameter.
    Fact *reverse = at<ActuatorOutputs::ChannelConfigInstance>(channel3->configInstances(), 2)->fact();
    QVERIFY(qobject_cast<FactBitset *>(reverse));
    QVERIFY(!reverse->rawValue().toBool());
    // Channel 3 is bit 2, so the integer becomes 4 and no other channel's bit changes. Clearing
    // the flag takes the same way through the whole parameter.
    reverse->setRawValue(true);
    QCOMPARE(_fact(QStringLiteral("PWM_MAIN_REV"))->rawValue().toInt(), 0b100);
    reverse->setRawValue(false);
    QCOMPARE(_fact(QStringLiteral("PWM_MAIN_REV"))->rawValue().toInt(), 0);

    // The failsafe column shows only for airframes from 1 on.
    auto *failsafe = at<ActuatorOutputs::ChannelConfig>(subgroup->channelConfigs(), 3);
    // CA_AIRFRAME is 0 here, so the column's condition does not hold.
    QVERIFY(!failsafe->visible());
    QVERIFY(at<ActuatorOutputs::ChannelConfig>(subgroup->channelConfigs(), 2)->advanced());

    // The UAVCAN groups show once the bus is configured for ESCs.
    QVERIFY(uavcan->enableParam());
    QCOMPARE(uavcan->enableParam()->fact(), _fact(QStringLiteral("UAVCAN_ENABLE")));
    QVERIFY(!uavcan->groupsVisible());
    QSignalSpy visibleChanged(uavcan, &ActuatorOutputs::ActuatorOutput::groupsVisibleChanged);
    // The signal is checked as well as the getter, because a bound page learns of the change
    // through it. Setting the parameter back to 0 afterwards hides the groups again for the tests
    // that follow.
    _fact(QStringLiteral("UAVCAN_ENABLE"))->setRawValue(3);
    QVERIFY(visibleChanged.count() >= 1);
    QVERIFY(uavcan->groupsVisible());
    _fact(QStringLiteral("UAVCAN_ENABLE"))->setRawValue(0);

    // Selection falls back to the first output.
    QSignalSpy selected(_actuators(), &Actuators::selectedActuatorOutputChanged);
    _actuators()->selectActuatorOutput(1);
    QCOMPARE(_actuators()->selectedActuatorOutput(), uavcan);
    // Two outputs exist, so index 7 is out of range and gives the first one. Each of the two calls
    // changes the selection, hence two signals.
    _actuators()->selectActuatorOutput(7);
    QCOMPARE(_actuators()->selectedActuatorOutput(), main);
    QCOMPARE(selected.count(), 2);
}

void tst_PX4Actuators::requiredFunctionsFollowAssignments()
{
    Actuators *actuators = _actuators();
    QVERIFY(actuators->hasUnsetRequiredFunctions());
    VehicleComponent *component = componentByName(AutoPilotPlugin::forVehicle(_linked.vehicle), QStringLiteral("Actuators"));
    QVERIFY(!component->setupComplete());
    QSignalSpy completeChanged(component, &VehicleComponent::setupCompleteChanged);
    // Functions 101 to 103 go to MAIN 1 to 3. Motor 4 is still without an output then, so the
    // requirement of four motors is not met and the setup stays incomplete.
    for (int i = 1; i <= 3; ++i) {
        _fact(QStringLiteral("PWM_MAIN_FUNC%1").arg(i))->setRawValue(100 + i);
    }
    QVERIFY(actuators->hasUnsetRequiredFunctions());
    // Motor 4 on the UAVCAN ESC counts as well, wherever it is assigned.
    _fact(QStringLiteral("UAVCAN_EC_FUNC1"))->setRawValue(104);
    QVERIFY(!actuators->hasUnsetRequiredFunctions());
    QVERIFY(component->setupComplete());
    QVERIFY(completeChanged.count() >= 1);
    _fact(QStringLiteral("UAVCAN_EC_FUNC1"))->setRawValue(0);
    // Motor 4 moves to MAIN and is left there, as later tests expect the motors on MAIN 1 to 4.
    _fact(QStringLiteral("PWM_MAIN_FUNC4"))->setRawValue(104);
    QVERIFY(!actuators->hasUnsetRequiredFunctions());
    // The servos are not required.
    QCOMPARE(actuators->channelsByFunction().value(104), QStringList{QStringLiteral("MAIN 4")});
}

void tst_PX4Actuators::notesFollowTheirCondition()
{
    auto *main = at<ActuatorOutputs::ActuatorOutput>(_actuators()->actuatorOutputs(), 0);
    QVERIFY(main->notes().isEmpty());
    // The note needs both parts: function 400 on a channel of this output and COM_ARMABLE at 1.
    // Each is taken away in turn, and the note has to go both times.
    _fact(QStringLiteral("PWM_MAIN_FUNC6"))->setRawValue(400);
    QCOMPARE(main->notes(), QStringList{QStringLiteral("Check the gear before arming")});
    _fact(QStringLiteral("COM_ARMABLE"))->setRawValue(0);
    QVERIFY(main->notes().isEmpty());
    _fact(QStringLiteral("COM_ARMABLE"))->setRawValue(1);
    _fact(QStringLiteral("PWM_MAIN_FUNC6"))->setRawValue(0);
    QVERIFY(main->notes().isEmpty());
}

void tst_PX4Actuators::geometry()
{
    Mixer::Mixers *mixer = _actuators()->mixer();
    QCOMPARE(mixer->title(), QStringLiteral("Multirotor"));
    QCOMPARE(mixer->helpUrl(), QStringLiteral("https://docs.example.invalid/multirotor"));
    QVERIFY(_actuators()->isMultirotor());
    QCOMPARE(mixer->groups()->count(), 2);
    auto *motors = at<Mixer::MixerConfigGroup>(mixer->groups(), 0);
    auto *servos = at<Mixer::MixerConfigGroup>(mixer->groups(), 1);
    QCOMPARE(motors->label(), QStringLiteral("Motors"));
    QVERIFY(motors->countParam());
    QCOMPARE(motors->countParam()->fact(), _fact(QStringLiteral("CA_ROTOR_COUNT")));
    QCOMPARE(motors->channels()->count(), 4);
    auto *motor2 = at<Mixer::MixerChannel>(motors->channels(), 1);
    QCOMPARE(motor2->label(), QStringLiteral("Motor 2"));
    QCOMPARE(motor2->actuatorFunction(), 102);
    float value = 0.f;
    // This is CA_ROTOR1_PY: parameter names count the rotors from 0, labels from 1.
    QVERIFY(motor2->value(Mixer::Function::PosY, value));
    QCOMPARE(value, -0.25f);
    // The spin direction is the sign of the moment coefficient.
    Fact *ccw = at<Mixer::ChannelConfigInstance>(motor2->configInstances(), 2)->fact();
    QVERIFY(qobject_cast<FactFloatAsBool *>(ccw));
    // The coefficient of this rotor is 0.35; positive reads as true, counter-clockwise.
    QVERIFY(ccw->rawValue().toBool());

    // A per-item parameter with an unknown function keeps its fixed values; the servos' type
    // parameter comes first.
    QCOMPARE(servos->channels()->count(), 2);
    QCOMPARE(servos->channelConfigs()->count(), 2);
    auto *servo2 = at<Mixer::MixerChannel>(servos->channels(), 1);
    QCOMPARE(servo2->label(), QStringLiteral("Servo 2 (Servo 2)"));
    QCOMPARE(servo2->actuatorFunction(), 202);
    QCOMPARE(at<Mixer::ChannelConfigInstance>(servo2->configInstances(), 0)->fact(), _fact(QStringLiteral("CA_SV1_TRIM")));
    // With true come the functions that must be assigned before the setup counts as complete, here
    // the four motors; with false the servos are added.
    QCOMPARE(mixer->usedFunctions(true), (QSet<int>{101, 102, 103, 104}));
    QCOMPARE(mixer->usedFunctions(false), (QSet<int>{101, 102, 103, 104, 201, 202}));

    // Another airframe selects the other geometry.
    QSignalSpy groupsChanged(mixer, &Mixer::Mixers::groupsChanged);
    QSignalSpy kindChanged(_actuators(), &Actuators::isMultirotorChanged);
    // The other geometry has no groups, so no function is required and motor identification has
    // nothing to offer. The checks follow directly, without waiting, because the model rebuilds
    // itself within setRawValue.
    _fact(QStringLiteral("CA_AIRFRAME"))->setRawValue(1);
    QVERIFY(groupsChanged.count() >= 1);
    QVERIFY(kindChanged.count() >= 1);
    QVERIFY(!_actuators()->isMultirotor());
    QVERIFY(!_actuators()->motorAssignmentEnabled());
    QCOMPARE(mixer->title(), QStringLiteral("Fixed Wing"));
    QCOMPARE(mixer->groups()->count(), 0);
    QVERIFY(!_actuators()->hasUnsetRequiredFunctions());
    _fact(QStringLiteral("CA_AIRFRAME"))->setRawValue(0);
    QCOMPARE(mixer->title(), QStringLiteral("Multirotor"));
}

void tst_PX4Actuators::countParameterIsBounded()
{
    Mixer::Mixers *mixer = _actuators()->mixer();
    Fact *count = _fact(QStringLiteral("CA_ROTOR_COUNT"));
    // The count comes from a vehicle parameter and could be any integer. 100000 is cut to
    // maxGroupCount, which bounds the number of channel objects built, and -3 gives none; the
    // group itself stays in both cases.
    count->setRawValue(100000);
    QCOMPARE(at<Mixer::MixerConfigGroup>(mixer->groups(), 0)->channels()->count(), Mixer::maxGroupCount);
    count->setRawValue(-3);
    QCOMPARE(at<Mixer::MixerConfigGroup>(mixer->groups(), 0)->channels()->count(), 0);
    count->setRawValue(4);
    QCOMPARE(at<Mixer::MixerConfigGroup>(mixer->groups(), 0)->channels()->count(), 4);
}

void tst_PX4Actuators::summary()
{
    VehicleComponent *component = componentByName(AutoPilotPlugin::forVehicle(_linked.vehicle), QStringLiteral("Actuators"));
    // Servo 1 goes on two outputs and must appear once with both channels; Servo 2 has no output
    // and gets no row. Function 400 is not part of the geometry, so it ends up under Other
    // Outputs.
    _fact(QStringLiteral("PWM_MAIN_FUNC5"))->setRawValue(201);
    _fact(QStringLiteral("UAVCAN_EC_FUNC1"))->setRawValue(201);
    _fact(QStringLiteral("PWM_MAIN_FUNC6"))->setRawValue(400);
    QList<QStringList> rows;
    for (const VehicleSummaryItem &item : component->summaryItems()) {
        rows.append({item.caption, item.value, item.group});
    }
    const QList<QStringList> expected = {
        {"Geometry", "Multirotor", ""},       {"Motor 1", "MAIN 1", "Motors"}, {"Motor 2", "MAIN 2", "Motors"},
        {"Motor 3", "MAIN 3", "Motors"},      {"Motor 4", "MAIN 4", "Motors"}, {"Servo 1 (Servo 1)", "MAIN 5, ESC 1", "Servos"},
        {"Landing Gear", "MAIN 6", "Other Outputs"},
    };
    QCOMPARE(rows, expected);
    _fact(QStringLiteral("PWM_MAIN_FUNC5"))->setRawValue(0);
    _fact(QStringLiteral("UAVCAN_EC_FUNC1"))->setRawValue(0);
    _fact(QStringLiteral("PWM_MAIN_FUNC6"))->setRawValue(0);
}

void tst_PX4Actuators::testList()
{
    // Motors 1 to 4 on MAIN 1 to 4; the landing gear is left out of testing; a servo takes its
    // type's limits; ascending by function.
    _fact(QStringLiteral("PWM_MAIN_FUNC5"))->setRawValue(202);
    // 400 is the landing gear. Servo 1 has no output at this point, so it is missing from the list
    // for that reason and not because of its type.
    _fact(QStringLiteral("PWM_MAIN_FUNC6"))->setRawValue(400);
    ActuatorTesting::ActuatorTest *test = _actuators()->actuatorTest();
    QStringList labels;
    for (int i = 0; i < test->actuators()->count(); ++i) {
        labels.append(at<ActuatorTesting::Actuator>(test->actuators(), i)->label());
    }
    QCOMPARE(labels, QStringList({"Motor 1", "Motor 2", "Motor 3", "Motor 4", "Servo 2 (Servo 2)"}));
    auto *motor1 = at<ActuatorTesting::Actuator>(test->actuators(), 0);
    QVERIFY(motor1->isMotor());
    // A motor's resting value is not a number, the same value that stops it in
    // heldSliderKeepsDriving.
    QVERIFY(std::isnan(motor1->defaultValue()));
    auto *servo = at<ActuatorTesting::Actuator>(test->actuators(), 4);
    QVERIFY(!servo->isMotor());
    QCOMPARE(servo->min(), -1.f);
    QCOMPARE(servo->function(), 202);
    QVERIFY(test->allMotorsActuator());
    // The entry for all motors carries a real function, 104, that of the last motor in the list.
    QCOMPARE(test->allMotorsActuator()->function(), 104);
    _fact(QStringLiteral("PWM_MAIN_FUNC5"))->setRawValue(0);
    _fact(QStringLiteral("PWM_MAIN_FUNC6"))->setRawValue(0);
    QCOMPARE(test->actuators()->count(), 4);
}

void tst_PX4Actuators::heldSliderKeepsDriving()
{
    ActuatorTesting::ActuatorTest *test = _actuators()->actuatorTest();
    _actuatorTests.clear();
    // Inactive: nothing is sent.
    test->setChannelTo(0, 0.3f);
    QTest::qWait(300);
    QVERIFY(_actuatorTests.isEmpty());

    test->setActive(true);
    // The slider repeats its value every 50 ms. The model takes a value that is no longer repeated
    // as released, which is the watchdog tested further down.
    QTimer slider; // what the page's slider does while it is held
    slider.setInterval(50);
    connect(&slider, &QTimer::timeout, test, [test]() { test->setChannelTo(0, 0.3f); });
    QElapsedTimer held;
    held.start();
    test->setChannelTo(0, 0.3f);
    slider.start();
    QTRY_VERIFY_WITH_TIMEOUT(_actuatorTests.count() >= 5, 20000);
    slider.stop();
    // The loopback link answers at once, yet the commands keep their spacing (no flood).
    const qint64 heldMs = held.elapsed();
    // One command per spacing fits into the time held. The 2 extra allow for the first command,
    // sent at the start, and for one at the edge of the interval.
    QVERIFY2(_actuatorTests.count() <= heldMs / ActuatorTesting::ActuatorTest::commandSpacingMs + 2,
             qPrintable(QStringLiteral("%1 commands in %2 ms").arg(_actuatorTests.count()).arg(heldMs)));
    for (const ScriptedVehicle::Command &command : std::as_const(_actuatorTests)) {
        // params[4] is the output function plus 1000, so Motor 1 with function 101 gives 1101.
        // params[0] is the value and params[1] the time in seconds after which the vehicle stops
        // the motor by itself.
        QCOMPARE(command.params[4], 1101.f);
        QCOMPARE(command.params[1], 1.f);
        QCOMPARE(command.params[0], 0.3f);
    }
    // Released: the watchdog stops it with exactly one command.
    QTRY_VERIFY_WITH_TIMEOUT(std::isnan(_actuatorTests.last().params[0]), 20000);
    // Gives a surplus stop time to arrive before the count. A stop carries not a number as its
    // value and 0 as its time.
    QTest::qWait(500);
    int stops = 0;
    for (const ScriptedVehicle::Command &command : std::as_const(_actuatorTests)) {
        stops += std::isnan(command.params[0]) ? 1 : 0;
    }
    QCOMPARE(stops, 1);
    QCOMPARE(_actuatorTests.last().params[1], 0.f);

    // Two sliders alternate.
    _actuatorTests.clear();
    test->setChannelTo(0, 0.2f);
    test->setChannelTo(1, 0.4f);
    QTimer both;
    both.setInterval(50);
    // Both channels are set on each tick, as with two sliders held at once. The sender must take
    // turns, so neighbours among the first six commands differ in function; one slider must not
    // starve the other.
    connect(&both, &QTimer::timeout, test, [test]() {
        test->setChannelTo(0, 0.2f);
        test->setChannelTo(1, 0.4f);
    });
    both.start();
    QTRY_VERIFY_WITH_TIMEOUT(_actuatorTests.count() >= 6, 20000);
    both.stop();
    // Switching the test off has to stop each channel that was driven, which makes two stops, one
    // per motor.
    test->setActive(false);
    for (int i = 0; i + 1 < 6; ++i) {
        QVERIFY(_actuatorTests.at(i).params[4] != _actuatorTests.at(i + 1).params[4]);
    }
    QTRY_COMPARE_WITH_TIMEOUT(int(std::count_if(_actuatorTests.cbegin(), _actuatorTests.cend(),
                                                [](const ScriptedVehicle::Command &c) { return std::isnan(c.params[0]); })),
                              2, 20000);
}

void tst_PX4Actuators::refusedTestTurnsTestingOff()
{
    TestLogCapture &log = *_log;
    ActuatorTesting::ActuatorTest *test = _actuators()->actuatorTest();
    QSignalSpy failed(test, &ActuatorTesting::ActuatorTest::hadFailureChanged);
    _actuatorTestResult = MAV_RESULT_DENIED;
    test->setActive(true);
    // Two channels are driven, so two refusals could come in, yet the user should be told once.
    // The wait of 500 ms before the counts gives a second signal or message time to show up.
    test->setChannelTo(1, 0.5f);
    test->setChannelTo(2, 0.5f);
    QTRY_VERIFY_WITH_TIMEOUT(test->hadFailure(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Actuator test command denied")), 20000);
    QTest::qWait(500);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(log.count(QStringLiteral("App message: Actuator test command denied")), 1);
    test->setActive(false);
    _actuatorTestResult = MAV_RESULT_ACCEPTED;
}

void tst_PX4Actuators::configurationActions()
{
    // Motors 1 to 4 on MAIN 1 to 4: every function beeps; the spin direction is offered to the
    // motors while the airframe condition holds.
    QmlObjectListModel *groups = _actuators()->actuatorActions();
    QCOMPARE(groups->count(), 2);
    auto *beep = at<ActuatorActions::ActionGroup>(groups, 0);
    QCOMPARE(beep->label(), QStringLiteral("Beep"));
    QCOMPARE(at<ActuatorActions::ActionGroup>(groups, 1)->label(), QStringLiteral("Set Spin Direction 1"));
    QCOMPARE(beep->actions()->count(), 4);
    auto *beepMotor2 = at<ActuatorActions::Action>(beep->actions(), 1);
    QCOMPARE(beepMotor2->label(), QStringLiteral("Motor 2"));

    _configureCommands.clear();
    beepMotor2->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(_configureCommands.count(), 1, 20000);
    // params[0] names the action, 1 for the beep, and params[4] is again the function plus 1000:
    // Motor 2 is 102, hence 1102.
    QCOMPARE(_configureCommands.first().params[0], 1.f);
    QCOMPARE(_configureCommands.first().params[4], 1102.f);
    QTRY_VERIFY_WITH_TIMEOUT(!beepMotor2->commandInProgress(), 20000);

    // Without the airframe condition only the beep remains.
    _fact(QStringLiteral("CA_AIRFRAME"))->setRawValue(1);
    QCOMPARE(groups->count(), 1);
    _fact(QStringLiteral("CA_AIRFRAME"))->setRawValue(0);
    QCOMPARE(groups->count(), 2);

    // A rebuild while a command is outstanding keeps the old entry until the vehicle's answer
    // (here: none) has come back; the new entry starts without a command in progress.
    _configureSilent = true;
    // QPointer turns null when the object is deleted, which is how the test can watch an entry
    // that the model no longer lists.
    QPointer<ActuatorActions::Action> outstanding = at<ActuatorActions::Action>(at<ActuatorActions::ActionGroup>(groups, 0)->actions(), 0);
    outstanding->trigger();
    QVERIFY(outstanding->commandInProgress());
    _fact(QStringLiteral("COM_ARMABLE"))->setRawValue(0); // a watched parameter: the model is re-derived
    // Carries out pending deleteLater calls now. Without it the old entry could still be there
    // merely because the event loop had not run, and the next check would prove nothing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(outstanding);
    auto *fresh = at<ActuatorActions::Action>(at<ActuatorActions::ActionGroup>(groups, 0)->actions(), 0);
    QVERIFY(fresh != outstanding);
    QVERIFY(!fresh->commandInProgress());
    // The entry goes once the station has given up waiting for an answer, hence the long limit.
    QTRY_VERIFY_WITH_TIMEOUT(outstanding.isNull(), 60000);
    _configureSilent = false;
    _fact(QStringLiteral("COM_ARMABLE"))->setRawValue(1);
}

// A second model on the same vehicle and the same parameters, but with another geometry: two
// rotors and two control surfaces. The caller owns it, and pointers taken from its lists end with
// it. Changes made through its facts reach the shared parameters, so the tests that use it put the
// values back.
std::unique_ptr<Actuators> tst_PX4Actuators::_rulesModel()
{
    auto model = std::make_unique<Actuators>(nullptr, _linked.vehicle);
    model->load(QStringLiteral("mixer_rules.json"), fixtureDocument(QStringLiteral("mixer_rules.json")));
    model->init();
    return model;
}

// Returns when station and vehicle agree: the parameter on the vehicle has the new value, no write
// is open, and the fact shows the value after the echo. Each wait covers a different stage, so
// none can be dropped. A list of four leaves MAIN 5 and 6 as they are; a list of six sets them
// too, with 0 to free them.
void tst_PX4Actuators::_setMainFunctions(const QList<int> &functions)
{
    // Earlier writes are settled first (their echoes would otherwise cross the new values).
    ParameterManager *parameters = _linked.vehicle->parameterManager();
    QTRY_VERIFY_WITH_TIMEOUT(!parameters->pendingWrites(), 20000);
    for (int i = 0; i < functions.size(); ++i) {
        _fact(QStringLiteral("PWM_MAIN_FUNC%1").arg(i + 1))->setRawValue(functions.at(i));
    }
    for (int i = 0; i < functions.size(); ++i) {
        QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("PWM_MAIN_FUNC%1").arg(i + 1)).toInt(), functions.at(i), 20000);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!parameters->pendingWrites(), 20000);
    for (int i = 0; i < functions.size(); ++i) {
        QTRY_COMPARE_WITH_TIMEOUT(_fact(QStringLiteral("PWM_MAIN_FUNC%1").arg(i + 1))->rawValue().toInt(), functions.at(i), 20000);
    }
}

// Read from the vehicle's own table and not from the station's facts, so a match proves that the
// writes have arrived. It covers MAIN 1 to 4 alone.
QList<int> tst_PX4Actuators::_vehicleFunctions()
{
    QList<int> functions;
    for (int i = 1; i <= 4; ++i) {
        functions.append(_params->value(QStringLiteral("PWM_MAIN_FUNC%1").arg(i)).toInt());
    }
    return functions;
}

void tst_PX4Actuators::mixerRules()
{
    // Building the model never writes a value, even one outside the rule's range.
    Fact *type0 = _fact(QStringLiteral("CA_SV_CS0_TYPE"));
    Fact *type1 = _fact(QStringLiteral("CA_SV_CS1_TYPE"));
    Fact *trim0 = _fact(QStringLiteral("CA_SV_CS0_TRIM"));
    Fact *roll0 = _fact(QStringLiteral("CA_SV_CS0_TRQ_R"));
    trim0->setRawValue(0.9f);
    std::unique_ptr<Actuators> model = _rulesModel();
    Mixer::Mixers *mixer = model->mixer();
    QCOMPARE(mixer->groups()->count(), 2);
    // This helper and the next look their item up anew on each call, so no pointer is kept across
    // a change that may rebuild the lists. The second index of instance is the column: 1 is the
    // trim and 2 the roll torque.
    const auto surfaces = [mixer]() { return at<Mixer::MixerConfigGroup>(mixer->groups(), 1); };
    const auto instance = [&](int channel, int config) {
        return at<Mixer::ChannelConfigInstance>(at<Mixer::MixerChannel>(surfaces()->channels(), channel)->configInstances(), config);
    };
    QCOMPARE(instance(0, 1)->fact(), trim0);
    QCOMPARE(trim0->rawValue().toFloat(), 0.9f);

    // A later change of one of the channel's parameters clamps into the selected type's range.
    roll0->setRawValue(0.15f);
    // The trim was not written by the test, yet it is pulled from 0.9 to 0.5, the upper end for
    // type 1: a change of a neighbouring parameter runs the channel's rules.
    QCOMPARE(trim0->rawValue().toFloat(), 0.5f);
    QVERIFY(instance(0, 1)->enabled());
    QVERIFY(instance(0, 2)->visible());

    // Another type: its default is written, the trim is disabled and the roll torque hidden.
    type0->setRawValue(2);
    // Type 2 brings its own default, 0.2, which replaces the 0.5 left by the clamping although 0.5
    // was a value the user could have chosen.
    QCOMPARE(trim0->rawValue().toFloat(), 0.2f);
    QVERIFY(!instance(0, 1)->enabled());
    QVERIFY(!instance(0, 2)->visible());
    // The roll torque is hidden on the first surface but still shown on the second, so the column
    // has to stay; it goes when the second surface takes type 2 as well.
    QVERIFY(instance(1, 2)->visible());
    auto *rollColumn = at<Mixer::ChannelConfig>(surfaces()->channelConfigs(), 2);
    QCOMPARE(rollColumn->label(), QStringLiteral("Roll Torque"));
    QVERIFY(rollColumn->visible());
    type1->setRawValue(2);
    QVERIFY(!at<Mixer::ChannelConfig>(surfaces()->channelConfigs(), 2)->visible());

    // A type without constraints shows and enables everything again.
    type0->setRawValue(3);
    QVERIFY(instance(0, 1)->enabled());
    QVERIFY(instance(0, 2)->visible());
    // Releasing the constraints writes nothing: the 0.2 of type 2 stays.
    QCOMPARE(trim0->rawValue().toFloat(), 0.2f);

    // The types go back first, because choosing a type can write the trim; the trims set
    // afterwards then hold.
    type0->setRawValue(1);
    type1->setRawValue(1);
    trim0->setRawValue(0.f);
    _fact(QStringLiteral("CA_SV_CS1_TRIM"))->setRawValue(0.f);
    roll0->setRawValue(0.1f);
}

void tst_PX4Actuators::virtualAxis()
{
    std::unique_ptr<Actuators> model = _rulesModel();
    auto *rotors = at<Mixer::MixerConfigGroup>(model->mixer()->groups(), 0);
    QStringList columns;
    for (int i = 0; i < rotors->channelConfigs()->count(); ++i) {
        columns.append(at<Mixer::ChannelConfig>(rotors->channelConfigs(), i)->label());
    }
    // Axis has no parameter of its own. It is a choice derived from the three axis parameters,
    // which puts it at index 3 with its fields at 4 to 6, the numbers used below.
    QCOMPARE(columns, QStringList({"Position X", "Position Y", "Position Z", "Axis", "Axis X", "Axis Y", "Axis Z"}));
    const auto instance = [rotors](int channel, int config) {
        return at<Mixer::ChannelConfigInstance>(at<Mixer::MixerChannel>(rotors->channels(), channel)->configInstances(), config);
    };
    Fact *direction0 = instance(0, 3)->fact();
    Fact *direction1 = instance(1, 3)->fact();
    QVERIFY(direction0);
    QVERIFY(direction1);

    // (0, 0, -1) is "Upwards" with the three fields hidden; (0.5, 0, -1) is custom.
    QCOMPARE(direction0->enumOrValueString(), QStringLiteral("Upwards"));
    for (int axis = 4; axis <= 6; ++axis) {
        QVERIFY(!instance(0, axis)->visible());
        QVERIFY(instance(1, axis)->visible());
    }
    QCOMPARE(direction1->enumOrValueString(), QStringLiteral("Custom"));
    QVERIFY(at<Mixer::ChannelConfig>(rotors->channelConfigs(), 4)->visible());

    // Choosing a direction writes the axis and hides its fields.
    direction1->setRawValue(3);
    // Value 3 stands for the vector (1, 0, 0); further down, 2 writes z = 1 and 1 writes z = -1.
    // With this choice neither rotor shows its fields any more, so the column goes as well.
    QCOMPARE(_fact(QStringLiteral("CA_MT1_AX"))->rawValue().toFloat(), 1.f);
    QCOMPARE(_fact(QStringLiteral("CA_MT1_AY"))->rawValue().toFloat(), 0.f);
    QCOMPARE(_fact(QStringLiteral("CA_MT1_AZ"))->rawValue().toFloat(), 0.f);
    QVERIFY(!instance(1, 4)->visible());
    QVERIFY(!at<Mixer::ChannelConfig>(rotors->channelConfigs(), 4)->visible());

    // Editing a field picks the matching direction and keeps the fields in view.
    _fact(QStringLiteral("CA_MT0_AX"))->setRawValue(0.2f);
    QCOMPARE(direction0->enumOrValueString(), QStringLiteral("Custom"));
    QVERIFY(instance(0, 4)->visible());
    _fact(QStringLiteral("CA_MT0_AX"))->setRawValue(0.f);
    QCOMPARE(direction0->enumOrValueString(), QStringLiteral("Upwards"));
    // The vector matches Upwards again, but the fields stay: hiding them while a value is being
    // edited would take the input away. An explicit choice, as in the next line, hides them.
    QVERIFY(instance(0, 4)->visible());
    direction0->setRawValue(2);
    QVERIFY(!instance(0, 4)->visible());
    QCOMPARE(_fact(QStringLiteral("CA_MT0_AZ"))->rawValue().toFloat(), 1.f);
    direction0->setRawValue(1);
    QCOMPARE(_fact(QStringLiteral("CA_MT0_AZ"))->rawValue().toFloat(), -1.f);

    // Two writes restore (0.5, 0, -1); y is already 0 from the choice above.
    _fact(QStringLiteral("CA_MT1_AX"))->setRawValue(0.5f);
    _fact(QStringLiteral("CA_MT1_AZ"))->setRawValue(-1.f);
    QCOMPARE(direction1->enumOrValueString(), QStringLiteral("Custom"));
}

void tst_PX4Actuators::typeChoiceLabels()
{
    std::unique_ptr<Actuators> model = _rulesModel();
    Mixer::Mixers *mixer = model->mixer();
    Fact *type0 = _fact(QStringLiteral("CA_SV_CS0_TYPE"));
    Fact *type1 = _fact(QStringLiteral("CA_SV_CS1_TYPE"));
    // Two surfaces of one type: the type text with the function's label.
    QCOMPARE(mixer->labelForFunction(201), type0->enumOrValueString() + QStringLiteral(" (Surface 1)"));
    // Function 201 belongs to the first surface and 202 to the second. With equal types the type
    // text alone would name both the same, so the surface label is added.
    QCOMPARE(mixer->labelForFunction(202), type1->enumOrValueString() + QStringLiteral(" (Surface 2)"));
    QCOMPARE(mixer->labelForFunction(101), QStringLiteral("Motor 1"));
    // A unique type names its surface alone.
    type1->setRawValue(4);
    QCOMPARE(mixer->labelForFunction(201), type0->enumOrValueString());
    QCOMPARE(mixer->labelForFunction(202), type1->enumOrValueString());
    QVERIFY(mixer->labelForFunction(202) != mixer->labelForFunction(201));
    type1->setRawValue(1);
    QCOMPARE(mixer->labelForFunction(202), type1->enumOrValueString() + QStringLiteral(" (Surface 2)"));
}

void tst_PX4Actuators::enumTextsFollowUsedFunctions()
{
    Fact *function6 = _fact(QStringLiteral("PWM_MAIN_FUNC6"));
    // Gives the parameter a list of choices to start from. Servo 2 is missing here, and its later
    // appearance shows that the list is derived from the geometry and not just thinned out.
    function6->setEnumInfo({"Disabled", "Motor 1", "Motor 2", "Motor 3", "Motor 4", "Servo 1"}, {0, 101, 102, 103, 104, 201});
    QSignalSpy enumsChanged(function6, &Fact::enumsChanged);
    // The geometry's functions stay the same: the texts are left alone.
    _fact(QStringLiteral("COM_ARMABLE"))->setRawValue(0);
    _fact(QStringLiteral("COM_ARMABLE"))->setRawValue(1);
    // Toggling the watched parameter has derived the model again, twice, but with the same set of
    // functions, so no signal may follow.
    QCOMPARE(enumsChanged.count(), 0);

    // Three rotors: motor 4 leaves the choice, the servos carry the geometry's labels.
    _fact(QStringLiteral("CA_ROTOR_COUNT"))->setRawValue(3);
    QVERIFY(enumsChanged.count() >= 1);
    // Disabled, value 0, is no function of the geometry and is kept. 104 goes, 201 takes the
    // geometry's label and 202 joins, in ascending order.
    QCOMPARE(function6->enumStrings(), QStringList({"Disabled", "Motor 1", "Motor 2", "Motor 3", "Servo 1 (Servo 1)", "Servo 2 (Servo 2)"}));
    QCOMPARE(function6->enumValues(), QVariantList({0, 101, 102, 103, 201, 202}));
    _fact(QStringLiteral("CA_ROTOR_COUNT"))->setRawValue(4);
    QCOMPARE(function6->enumValues(), QVariantList({0, 101, 102, 103, 104, 201, 202}));
    QCOMPARE(function6->enumStrings().at(4), QStringLiteral("Motor 4"));
    // Emptied so that later tests do not meet this list.
    function6->setEnumInfo({}, {});
}

void tst_PX4Actuators::geometryImageColours()
{
    using Spin = ActuatorGeometry::SpinDirection;
    GeometryImage::VehicleGeometryImage picture;
    picture.actuators() = {motor(0, 1.f, 1.f, Spin::SpinCcw), motor(1, -1.f, -1.f, Spin::SpinCcw), motor(2, 1.f, -1.f, Spin::SpinCw),
                           motor(3, -1.f, 1.f, Spin::SpinCw)};
    const QImage image = picture.draw(QSize(300, 300));
    QCOMPARE(image.size(), QSize(300, 300));
    QCOMPARE(picture.imageSize(), QSize(300, 300));
    const PictureLayout layout(picture.actuators(), 300, false);
    for (const ActuatorGeometry &m : picture.actuators()) {
        const QPointF centre = layout.at(m.position.x(), m.position.y());
        // About 27 pixels left of the centre with a motor size of 85.25: inside the disc, whose
        // radius is 42.6, and clear of the number in the middle.
        const QPointF inside = centre - QPointF(layout.motorSize * 0.32, 0.);
        const QColor expected = m.spin == Spin::SpinCw ? clockwiseGreen : counterClockwiseBlue;
        QVERIFY2(colourNear(image.pixelColor(inside.toPoint()), expected),
                 qPrintable(QStringLiteral("motor %1: %2").arg(m.index).arg(image.pixelColor(inside.toPoint()).name(QColor::HexArgb))));
    }
    // The disc is half the motor size across: just outside it (past the spin arrows) nothing is drawn.
    const QPointF beside = layout.at(1.f, 1.f) - QPointF(layout.motorSize * 0.62, 0.);
    // The probe lies about 53 pixels from the centre, beyond the radius of 42.6.
    QCOMPARE(image.pixelColor(beside.toPoint()).alpha(), 0);
    // The body sits at the centre in the frame grey.
    QVERIFY(colourNear(image.pixelColor(QPoint(int(layout.centreX) - int(layout.motorSize * 0.3), int(layout.centreY))), QColor(150, 150, 150)));
}

void tst_PX4Actuators::geometryImageEdgeCases()
{
    using Spin = ActuatorGeometry::SpinDirection;
    const auto transparent = [](const QImage &image) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y).alpha() != 0) {
                    return false;
                }
            }
        }
        return true;
    };
    GeometryImage::VehicleGeometryImage picture;
    // One motor, or three in a row with the same y as in the next case, leaves a span of 0 to
    // scale by, and the picture stays empty.
    picture.actuators() = {motor(0, 1.f, 1.f, Spin::SpinCw)};
    QVERIFY(transparent(picture.draw(QSize(120, 120))));
    picture.actuators() = {motor(0, 1.f, 1.f, Spin::SpinCw), motor(1, -1.f, 1.f, Spin::SpinCw), motor(2, 0.f, 1.f, Spin::SpinCw)};
    QVERIFY(transparent(picture.draw(QSize(120, 120))));

    // A coaxial pair: the second motor is drawn lower, its number (and its highlight) in the band
    // below the first motor; the first motor keeps its own place.
    picture.actuators() = {motor(0, 1.f, 1.f, Spin::SpinCw), motor(1, 1.f, 1.f, Spin::SpinCcw), motor(2, -1.f, -1.f, Spin::SpinCw),
                           motor(3, -1.f, 1.f, Spin::SpinCcw)};
    for (ActuatorGeometry &m : picture.actuators()) {
        m.highlighted = true;
    }
    const QImage coaxial = picture.draw(QSize(300, 300));
    const PictureLayout layout(picture.actuators(), 300, true);
    const QPointF upper = layout.at(1.f, 1.f);
    // 0.4 * 1.1 = 0.44, the same strip as in PictureLayout: with a motor size of 85.25 it is 37.5
    // pixels high, and its middle lies 61.4 pixels below the upper motor's centre.
    const double extra = layout.motorSize * 0.44;
    const QPointF band = upper + QPointF(0., layout.motorSize / 2. + extra / 2.);
    QCOMPARE(picture.getHighlightedMotorIndexAtPos(QSizeF(300, 300), band), 1);
    QCOMPARE(picture.getHighlightedMotorIndexAtPos(QSizeF(300, 300), upper), 0);
    // Slightly right of the number, where the highlight should show: much red and little blue,
    // which neither of the two spin colours has.
    const QColor inBand = coaxial.pixelColor((band + QPointF(layout.motorSize * 0.15, 0.)).toPoint());
    QVERIFY2(inBand.red() > 150 && inBand.blue() < 150, qPrintable(inBand.name(QColor::HexArgb)));

    // Up to six actuators (servos count too) the motors are larger than with seven.
    ActuatorGeometry servo;
    servo.type = ActuatorGeometry::Type::Servo;
    for (const int servos : {2, 3}) {
        picture.actuators() = {motor(0, 1.f, 1.f, Spin::SpinCw), motor(1, -1.f, -1.f, Spin::SpinCw), motor(2, 1.f, -1.f, Spin::SpinCcw),
                               motor(3, -1.f, 1.f, Spin::SpinCcw)};
        for (int i = 0; i < servos; ++i) {
            servo.index = i;
            picture.actuators().append(servo);
        }
        for (ActuatorGeometry &m : picture.actuators()) {
            // The hit test answers for highlighted entries alone, so the motors are marked and the
            // servos, whose indexes start at 0 as well, are not.
            m.highlighted = m.type == ActuatorGeometry::Type::Motor;
        }
        (void) picture.draw(QSize(300, 300));
        const PictureLayout sized(picture.actuators(), 300, false);
        // 38 px lies inside a disc of the six-actuator size (about 42.6 px) and outside one of
        // the seven-actuator size (about 34.4 px).
        const QPointF probe = sized.at(1.f, 1.f) - QPointF(38., 0.);
        QCOMPARE(picture.getHighlightedMotorIndexAtPos(QSizeF(300, 300), probe), servos == 2 ? 0 : -1);
    }
}

void tst_PX4Actuators::geometryHitTest()
{
    using Spin = ActuatorGeometry::SpinDirection;
    GeometryImage::VehicleGeometryImage picture;
    picture.actuators() = {motor(0, 1.f, 1.f, Spin::SpinCw), motor(1, -1.f, -1.f, Spin::SpinCw), motor(2, 1.f, -1.f, Spin::SpinCcw),
                           motor(3, -1.f, 1.f, Spin::SpinCcw)};
    picture.actuators()[2].highlighted = true;
    QTest::ignoreMessage(QtWarningMsg, "Image size is not set, cannot scale position");
    // A click is scaled from the shown size to that of the last drawn picture; at 600 shown for
    // 300 drawn it would be halved. Before the first draw there is no such size, so the answer is
    // -1 with a warning.
    QCOMPARE(picture.getHighlightedMotorIndexAtPos(QSizeF(300, 300), QPointF(10, 10)), -1);

    (void) picture.draw(QSize(300, 300));
    const PictureLayout layout(picture.actuators(), 300, false);
    const QPointF motor2 = layout.at(1.f, -1.f);
    QCOMPARE(picture.getHighlightedMotorIndexAtPos(QSizeF(300, 300), motor2), 2);
    // Shown at twice its size: the click lands at twice the coordinates.
    QCOMPARE(picture.getHighlightedMotorIndexAtPos(QSizeF(600, 600), motor2 * 2.), 2);
    // Only highlighted motors are hit.
    QCOMPARE(picture.getHighlightedMotorIndexAtPos(QSizeF(300, 300), layout.at(1.f, 1.f)), -1);

    // Two highlighted discs under the click: no answer.
    picture.actuators() = {motor(0, 1.f, 1.f, Spin::SpinCw), motor(1, 1.f, 0.9f, Spin::SpinCw), motor(2, -1.f, -1.f, Spin::SpinCcw),
                           motor(3, -1.f, 1.f, Spin::SpinCcw)};
    picture.actuators()[0].highlighted = true;
    picture.actuators()[1].highlighted = true;
    (void) picture.draw(QSize(300, 300));
    const PictureLayout close(picture.actuators(), 300, false);
    // 0.1 apart at a scale of 94.875 puts the two centres 9.5 pixels from each other. The click
    // halfway is inside both discs, and -1 comes back because either motor could be meant.
    QCOMPARE(picture.getHighlightedMotorIndexAtPos(QSizeF(300, 300), close.at(1.f, 0.95f)), -1);
}

void tst_PX4Actuators::geometryImageOfVehicle()
{
    // The picture the page asks for: the vehicle's own geometry, found through its id.
    GeometryImage::VehicleGeometryImageProvider provider;
    QSize size;
    // The part before the first slash is the vehicle's id and picks whose geometry is drawn; text
    // without such a part gives -1, as vehicleIdOf shows below.
    const QImage image = provider.requestPixmap(QStringLiteral("%1/geometry/1").arg(_linked.vehicle->id()), &size, QSize(300, 300)).toImage();
    QCOMPARE(size, QSize(300, 300));
    QCOMPARE(_actuators()->geometryImage()->actuators().size(), 4);
    QVERIFY(_actuators()->motorAssignmentEnabled());
    const QList<ActuatorGeometry> &actuators = _actuators()->geometryImage()->actuators();
    const PictureLayout layout(actuators, 300, false);
    // A positive moment coefficient turns counter-clockwise.
    QCOMPARE(actuators.at(0).spin, ActuatorGeometry::SpinDirection::SpinCcw);
    QCOMPARE(actuators.at(2).spin, ActuatorGeometry::SpinDirection::SpinCw);
    QVERIFY(colourNear(image.pixelColor((layout.at(0.15f, 0.25f) - QPointF(layout.motorSize * 0.32, 0.)).toPoint()), counterClockwiseBlue));
    QVERIFY(colourNear(image.pixelColor((layout.at(0.15f, -0.25f) - QPointF(layout.motorSize * 0.32, 0.)).toPoint()), clockwiseGreen));

    // Another vehicle's id gives no picture of this one.
    const QImage other = provider.requestPixmap(QStringLiteral("%1/geometry/1").arg(_linked.vehicle->id() + 1), &size, QSize(300, 300)).toImage();
    // This is the spot where motor 1 of the linked vehicle was found above; a transparent pixel
    // shows that the picture did not fall back to that vehicle.
    QCOMPARE(other.pixelColor((layout.at(0.15f, 0.25f) - QPointF(layout.motorSize * 0.32, 0.)).toPoint()).alpha(), 0);
    QCOMPARE(GeometryImage::VehicleGeometryImageProvider::vehicleIdOf(QStringLiteral("geometry")), -1);

    // A moved rotor moves in the picture without rebuilding the model.
    QSignalSpy refreshed(_actuators(), &Actuators::imageRefreshFlagChanged);
    QSignalSpy rebuilt(_actuators()->mixer(), &Mixer::Mixers::groupsChanged);
    _fact(QStringLiteral("CA_ROTOR0_PX"))->setRawValue(0.2f);
    // One parameter change gives one refresh. groupsChanged staying silent means that the channel
    // objects, and pointers held to them, survive the edit of a position.
    QCOMPARE(refreshed.count(), 1);
    QCOMPARE(rebuilt.count(), 0);
    QCOMPARE(_actuators()->geometryImage()->actuators().at(0).position.x(), 0.2f);
    _fact(QStringLiteral("CA_ROTOR0_PX"))->setRawValue(0.15f);
}

void tst_PX4Actuators::motorIdentification()
{
    _setMainFunctions({101, 102, 103, 104, 0, 0});
    Actuators *actuators = _actuators();
    actuators->selectActuatorOutput(0);
    const float positions[4][2] = {{0.15f, 0.25f}, {-0.15f, -0.25f}, {0.15f, -0.25f}, {-0.15f, 0.25f}};
    GeometryImage::VehicleGeometryImage *picture = actuators->geometryImage();
    // The positions do not change during the test, so one layout serves for each click. The
    // numbers above repeat those of initTestCase.
    const PictureLayout layout(picture->actuators(), 300, false);
    const auto click = [&](int motorIndex) {
        (void) picture->draw(QSize(300, 300)); // the page asks for the refreshed picture
        const QPointF centre = layout.at(positions[motorIndex][0], positions[motorIndex][1]);
        actuators->imageClicked(QSizeF(300, 300), float(centre.x()), float(centre.y()));
    };

    // Outside identification a click changes nothing.
    click(2);
    QCOMPARE(_vehicleFunctions(), QList<int>({101, 102, 103, 104}));

    _actuatorTests.clear();
    // This call checks the assignment and prepares the question for the user; identification
    // becomes active with startMotorAssignment, so a user who declines has changed nothing.
    QVERIFY(actuators->initMotorAssignment());
    QVERIFY(!actuators->motorAssignmentMessage().contains(QStringLiteral("No motors are assigned yet")));
    QVERIFY(actuators->motorAssignmentMessage().endsWith(QStringLiteral("Do you wish to proceed?")));
    QVERIFY(!actuators->motorAssignmentActive());
    actuators->startMotorAssignment();
    QVERIFY(actuators->motorAssignmentActive());
    for (const ActuatorGeometry &m : picture->actuators()) {
        QVERIFY(m.highlighted);
    }

    // Clicks go to motors 3, 1, 4 and 2 while functions 101 to 104 spin. MAIN 1 drove 101 when
    // motor 3 was clicked, so it gets 103; MAIN 2 gets 101, MAIN 3 gets 104 and MAIN 4 gets 102.
    const QList<int> order = {2, 0, 3, 1};
    for (int k = 0; k < order.size(); ++k) {
        // Each motor function spins in turn (15 % for half a second) before its click.
        QTRY_COMPARE_WITH_TIMEOUT(_actuatorTests.count(), k + 1, 20000);
        const ScriptedVehicle::Command &spin = _actuatorTests.last();
        QCOMPARE(spin.params[0], 0.15f);
        QCOMPARE(spin.params[1], 0.5f);
        QCOMPARE(spin.params[4], float(1101 + k));
        click(order.at(k));
        if (k == 0) {
            // An identified motor is no longer clickable.
            click(order.at(k));
            // If the second click on the same motor counted, two channels would end up with one
            // function and another motor would have none.
            QCOMPARE(actuators->motorAssignment()->selectedCount(), 1);
            QVERIFY(!picture->actuators().at(2).highlighted);
        }
    }
    QVERIFY(!actuators->motorAssignmentActive());
    // The channel that drove the k-th spun function now drives the k-th clicked motor.
    QTRY_COMPARE_WITH_TIMEOUT(_vehicleFunctions(), QList<int>({103, 101, 104, 102}), 20000);
    // Long enough for a fifth test command to show itself after the last click.
    QTest::qWait(1500);
    QCOMPARE(_actuatorTests.count(), 4);
    _setMainFunctions({101, 102, 103, 104});
}

void tst_PX4Actuators::partialAssignmentRefused()
{
    Actuators *actuators = _actuators();
    const QString refused = QStringLiteral("Not all motors are assigned yet. Either clear all existing assignments or assign all motors to an output.");
    actuators->selectActuatorOutput(0);
    // Three of four motors assigned is refused: identification starts either from a full set,
    // whose order it sorts out, or from none, where it makes the first assignment itself.
    _setMainFunctions({101, 102, 103, 0});
    QVERIFY(!actuators->initMotorAssignment());
    QCOMPARE(actuators->motorAssignmentMessage(), refused);
    QVERIFY(!actuators->motorAssignmentActive());

    // No motor assigned, but the selected output (one ESC) has too few channels for four motors.
    _setMainFunctions({0, 0, 0, 0});
    actuators->selectActuatorOutput(1);
    QVERIFY(!actuators->initMotorAssignment());
    QCOMPARE(actuators->motorAssignmentMessage(), refused);
    actuators->selectActuatorOutput(0);
    _setMainFunctions({101, 102, 103, 104});
}

void tst_PX4Actuators::abortedIdentificationRestoresFunctions()
{
    Actuators *actuators = _actuators();
    actuators->selectActuatorOutput(0);
    _setMainFunctions({0, 0, 0, 0, 0, 0});
    QVERIFY(actuators->initMotorAssignment());
    QVERIFY(actuators->motorAssignmentMessage().contains(QStringLiteral("No motors are assigned yet")));
    QVERIFY(actuators->motorAssignmentMessage().contains(QStringLiteral("first 4 channels of the selected output (PWM MAIN)")));
    actuators->startMotorAssignment();
    // Starting has written a first assignment, so the abort has real changes to take back; the old
    // functions, here zeros, must reach the vehicle again.
    QTRY_COMPARE_WITH_TIMEOUT(_vehicleFunctions(), QList<int>({101, 102, 103, 104}), 20000);
    actuators->abortMotorAssignment();
    QVERIFY(!actuators->motorAssignmentActive());
    for (const ActuatorGeometry &m : actuators->geometryImage()->actuators()) {
        QVERIFY(!m.highlighted);
    }
    QTRY_COMPARE_WITH_TIMEOUT(_vehicleFunctions(), QList<int>({0, 0, 0, 0}), 20000);
    QVERIFY(_log->contains(QStringLiteral("Motor identification was aborted")));
    _setMainFunctions({101, 102, 103, 104});
}

void tst_PX4Actuators::refusedSpinRestoresFunctions()
{
    Actuators *actuators = _actuators();
    actuators->selectActuatorOutput(0);
    _setMainFunctions({0, 0, 0, 0, 0, 0});
    _actuatorTests.clear();
    // The functions are written before the first spin, so a refused spin would leave them on the
    // vehicle if the failure did not restore them. One test command in total shows that the
    // remaining motors were not tried.
    _actuatorTestResult = MAV_RESULT_DENIED;
    QVERIFY(actuators->initMotorAssignment());
    actuators->startMotorAssignment();
    QTRY_COMPARE_WITH_TIMEOUT(_vehicleFunctions(), QList<int>({101, 102, 103, 104}), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!actuators->motorAssignmentActive(), 20000);
    QVERIFY(_log->contains(QStringLiteral("App message: Actuator test command failed")));
    QTRY_COMPARE_WITH_TIMEOUT(_vehicleFunctions(), QList<int>({0, 0, 0, 0}), 20000);
    QCOMPARE(_actuatorTests.count(), 1);
    _actuatorTestResult = MAV_RESULT_ACCEPTED;
    _setMainFunctions({101, 102, 103, 104});
}

void tst_PX4Actuators::motorWithoutPosition()
{
    // A position that is not a number: that motor is left out of the picture with a warning, the
    // others still show, and identification is refused (its motor could not be clicked).
    Actuators *actuators = _actuators();
    Fact *x = _fact(QStringLiteral("CA_ROTOR2_PX"));
    // The model reacts within the setRawValue call, so the warning has to be announced beforehand.
    // CA_ROTOR2 is Motor 3 in the texts, as labels count from 1.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Actuator .*Motor 3.* has a position that is not a number")));
    x->setRawValue(std::numeric_limits<float>::quiet_NaN());
    QCOMPARE(actuators->geometryImage()->actuators().size(), 3);
    QVERIFY(!actuators->geometryImage()->draw(QSize(200, 200)).isNull());
    _actuatorTests.clear();
    QVERIFY(!actuators->initMotorAssignment());
    QVERIFY(actuators->motorAssignmentMessage().startsWith(QStringLiteral("The positions of some motors are not known")));
    QVERIFY(!actuators->motorAssignmentActive());
    x->setRawValue(0.15f);
    QCOMPARE(actuators->geometryImage()->actuators().size(), 4);
    // A refused identification must not turn a motor; the pause gives a wrongly sent command time
    // to arrive.
    QTest::qWait(200);
    QVERIFY(_actuatorTests.isEmpty());
}

void tst_PX4Actuators::picturePerVehicleModel()
{
    // Another actuator model (here a second geometry) refreshing its picture leaves this
    // vehicle's picture and motor count alone.
    std::unique_ptr<Actuators> other = _rulesModel();
    // Two rotors here against four on the vehicle: a picture shared between models would show the
    // same number in both.
    QCOMPARE(other->geometryImage()->actuators().size(), 2);
    Actuators *actuators = _actuators();
    QCOMPARE(actuators->geometryImage()->actuators().size(), 4);
    actuators->selectActuatorOutput(0);
    QVERIFY(actuators->initMotorAssignment());
    actuators->abortMotorAssignment();
    // Its own two rotors on its own two channels (PWM_MAIN_FUNC1 and 2): all assigned.
    QVERIFY(other->initMotorAssignment());
    other->abortMotorAssignment();
    QCOMPARE(actuators->geometryImage()->actuators().size(), 4);
    QVERIFY(!actuators->motorAssignmentActive());
}

void tst_PX4Actuators::documents_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("initialized");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("outputs");
    QTest::addColumn<bool>("uiVisible");
    // A null file name means that load is not called. The next row calls it with a null document,
    // and the error then names the file instead of the sections.
    QTest::newRow("no document") << QString() << false << "Missing required JSON sections: outputs_v1, functions_v1, mixer_v1" << 0 << true;
    QTest::newRow("unreadable file") << "missing.json" << false << "Could not load metadata file: missing.json" << 0 << true;
    QTest::newRow("one section") << "only_functions.json" << false << "Missing required JSON sections: outputs_v1, mixer_v1" << 0 << true;
    // A section present with the value null counts as missing, while an empty section, in the next
    // row, counts as there and gives an initialised model without outputs.
    QTest::newRow("null section") << "null_section.json" << false << "Missing required JSON sections: outputs_v1" << 0 << true;
    QTest::newRow("empty sections") << "empty_sections.json" << true << "" << 0 << true;
    // Content of the wrong JSON type is passed over and not reported as an error.
    QTest::newRow("wrong types") << "wrong_types.json" << true << "" << 0 << true;
    QTest::newRow("quad") << "quad_x_two_servos.json" << true << "" << 2 << true;
}

void tst_PX4Actuators::documents()
{
    QFETCH(QString, file);
    QFETCH(bool, initialized);
    QFETCH(QString, error);
    QFETCH(int, outputs);
    QFETCH(bool, uiVisible);
    Actuators actuators(nullptr, _linked.vehicle);
    if (!file.isNull()) {
        // What the component information hands over for a file it could not read: a null document.
        const QByteArray bytes = fixture(file);
        actuators.load(file, bytes.isEmpty() ? QJsonDocument() : QJsonDocument::fromJson(bytes));
    }
    actuators.init();
    QCOMPARE(actuators.initialized(), initialized);
    QCOMPARE(actuators.loadError(), error);
    QCOMPARE(actuators.actuatorOutputs()->count(), outputs);
    QCOMPARE(actuators.uiVisible(), uiVisible);
    if (!initialized) {
        // After a failed init the mixer and its list exist but are empty, so a caller can read
        // them without asking for the state first.
        QCOMPARE(actuators.mixer()->groups()->count(), 0);
        QVERIFY(!actuators.isMultirotor());
    }
}

void tst_PX4Actuators::initOnlyOnce()
{
    const auto document = [](const char *showUi) {
        // Starts from a document that is known to initialise and sets the one field under test.
        QJsonObject object = fixtureDocument(QStringLiteral("empty_sections.json")).object();
        object.insert(QStringLiteral("show-ui-if"), QString::fromLatin1(showUi));
        return QJsonDocument(object);
    };
    Actuators actuators(nullptr, _linked.vehicle);
    // CA_AIRFRAME is 0, so this condition is false and the page stays hidden. The second document
    // would show it, which makes an unwanted rebuild visible.
    actuators.load(QStringLiteral("a.json"), document("CA_AIRFRAME==1"));
    actuators.init();
    QVERIFY(actuators.initialized());
    QVERIFY(!actuators.uiVisible());
    // A later document does not rebuild an initialised model.
    actuators.load(QStringLiteral("b.json"), document("true"));
    actuators.init();
    QVERIFY(!actuators.uiVisible());

    Actuators garbage(nullptr, _linked.vehicle);
    QTest::ignoreMessage(QtWarningMsg, "Condition [show-ui-if]: Unrecognized condition string 'CA_AIRFRAME = 1', defaulting to true");
    garbage.load(QStringLiteral("c.json"), document("CA_AIRFRAME = 1"));
    garbage.init();
    QVERIFY(garbage.uiVisible());
}

void tst_PX4Actuators::conditions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("warning");
    // Two kinds of failure have opposite results: text that cannot be understood evaluates to true
    // with a warning, whereas a well-formed condition whose parameter is missing or a float
    // evaluates to false without one. CA_ROTOR_COUNT is 4 for the rows that compare it.
    QTest::newRow("empty") << "" << true << "empty/default" << "";
    QTest::newRow("literal true") << "true" << true << "literal true" << "";
    QTest::newRow("literal false") << "false" << false << "empty/default" << "";
    QTest::newRow("equal") << "CA_ROTOR_COUNT==4" << true << "empty/default" << "";
    QTest::newRow("not equal") << "CA_ROTOR_COUNT!=4" << false << "empty/default" << "";
    QTest::newRow("greater") << "CA_ROTOR_COUNT>3" << true << "empty/default" << "";
    QTest::newRow("greater or equal") << "CA_ROTOR_COUNT>=5" << false << "empty/default" << "";
    QTest::newRow("less") << "CA_ROTOR_COUNT<5" << true << "empty/default" << "";
    QTest::newRow("less or equal") << "CA_ROTOR_COUNT<=3" << false << "empty/default" << "";
    QTest::newRow("negative value") << "CA_ROTOR_COUNT>-1" << true << "empty/default" << "";
    // CA_AIRFRAME is 0, so the comparison comes out true once the value has been read as 0.
    QTest::newRow("value beyond 32 bits reads 0") << "CA_AIRFRAME==99999999999" << true << "empty/default" << "";
    QTest::newRow("missing parameter") << "NO_SUCH_PARAM==0" << false << "empty/default" << "";
    // The parameter is 0.5, which is less than 10, so the false comes from its type and not from
    // its value.
    QTest::newRow("float parameter never binds") << "SENS_BOARD_X_OFF<10" << false << "empty/default" << "";
    QTest::newRow("single equals sign") << "CA_ROTOR_COUNT=4" << true << "unknown operator '='"
                                        << "Unknown condition operation: =";
    QTest::newRow("equals then greater") << "CA_ROTOR_COUNT=>4" << true << "unknown operator '=>'"
                                         << "Unknown condition operation: =>";
    QTest::newRow("leading blank") << " CA_ROTOR_COUNT==4" << true << "unrecognized ' CA_ROTOR_COUNT==4'"
                                   << "Condition [test]: Unrecognized condition string ' CA_ROTOR_COUNT==4', defaulting to true";
    QTest::newRow("fraction") << "CA_ROTOR_COUNT==4.5" << true << "unrecognized 'CA_ROTOR_COUNT==4.5'"
                              << "Condition [test]: Unrecognized condition string 'CA_ROTOR_COUNT==4.5', defaulting to true";
}

void tst_PX4Actuators::conditions()
{
    QFETCH(QString, text);
    QFETCH(bool, result);
    QFETCH(QString, reason);
    QFETCH(QString, warning);
    if (!warning.isEmpty()) {
        // The text has to match in full, and the row fails if the message does not come.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    }
    const Condition condition(text, _linked.vehicle->parameterManager(), QStringLiteral("test"));
    QCOMPARE(condition.evaluate(), result);
    QCOMPARE(condition.reason(), reason);
    // A bound condition reads the current value at each evaluation.
    if (text == QLatin1String("CA_ROTOR_COUNT==4")) {
        // The condition holds the parameter and not a value copied at construction, so the same
        // object turns false at 5.
        _fact(QStringLiteral("CA_ROTOR_COUNT"))->setRawValue(5);
        QVERIFY(!condition.evaluate());
        _fact(QStringLiteral("CA_ROTOR_COUNT"))->setRawValue(4);
    }
    // A condition that was given no text holds, so what it guards is shown.
    QVERIFY(Condition().evaluate());
}

void tst_PX4Actuators::bitsetFact()
{
    Fact *integer = _fact(QStringLiteral("PWM_MAIN_REV"));
    integer->setRawValue(0b1000);
    // Declared ahead of the two facts: locals are destroyed in reverse order, so the facts leave
    // their parent before it goes. The other way round the owner would delete objects that live on
    // the stack.
    QObject owner;
    FactBitset bit3(&owner, integer, 3);
    FactBitset bit0(&owner, integer, 0);
    QVERIFY(bit3.rawValue().toBool());
    QVERIFY(!bit0.rawValue().toBool());
    integer->setRawValue(0b1111);
    QVERIFY(bit0.rawValue().toBool());
    // 15 without bit 3 is 7: the write goes through the shared integer and leaves the other bits
    // as they were. Both facts then read the new integer, as the two checks after it show.
    bit3.setRawValue(false);
    QCOMPARE(integer->rawValue().toInt(), 0b0111);
    QVERIFY(!bit3.rawValue().toBool());
    QVERIFY(bit0.rawValue().toBool());
    integer->setRawValue(0);
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("PWM_MAIN_REV")).toInt(), 0, 20000);
}

void tst_PX4Actuators::floatAsBoolFact()
{
    Fact *number = _fact(QStringLiteral("SENS_BOARD_X_OFF"));
    number->setRawValue(0.35f);
    QObject owner;
    FactFloatAsBool positive(&owner, number);
    QVERIFY(positive.rawValue().toBool());
    // The flag is the sign and the size stays: 0.35 becomes -0.35 and comes back. A zero has no
    // sign to carry, so it reads false, and setting true leaves it 0.
    positive.setRawValue(false);
    QCOMPARE(number->rawValue().toFloat(), -0.35f);
    positive.setRawValue(true);
    QCOMPARE(number->rawValue().toFloat(), 0.35f);
    number->setRawValue(0.f);
    QVERIFY(!positive.rawValue().toBool());
    positive.setRawValue(true);
    QCOMPARE(number->rawValue().toFloat(), 0.f);
    number->setRawValue(0.5f);
    // 0.5 is the value from initTestCase, waited for so that it is on the vehicle before the next
    // test.
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("SENS_BOARD_X_OFF")).toFloat(), 0.5f, 20000);
}

void tst_PX4Actuators::parameterNames()
{
    Parameter parameter;
    // With offset 1, index 0 fills the placeholder with 1. An unknown show-as text falls back to
    // the plain fact. A name without a placeholder, as in the second parameter, is the same for
    // each index.
    parameter.parse(QJsonObject{{QStringLiteral("name"), QStringLiteral("PWM_MAIN_FUNC${i}")}, {QStringLiteral("index-offset"), 1},
                                {QStringLiteral("show-as"), QStringLiteral("sparkles")}});
    QCOMPARE(parameter.resolvedName(0), QStringLiteral("PWM_MAIN_FUNC1"));
    QCOMPARE(parameter.displayOption, Parameter::ShowAs::PlainFact);
    Parameter fixed;
    fixed.parse(QJsonObject{{QStringLiteral("name"), QStringLiteral("PWM_MAIN_REV")}, {QStringLiteral("show-as"), QStringLiteral("bitset")}});
    QCOMPARE(fixed.resolvedName(5), QStringLiteral("PWM_MAIN_REV"));
    QCOMPARE(fixed.displayOption, Parameter::ShowAs::BitOfInteger);
    QObject owner;
    // A plain parameter binds to the vehicle's own fact and not to a wrapper, so edits go straight
    // to it; a name the vehicle does not have gives null.
    QCOMPARE(ActuatorParameters::bind(parameter, 0, _linked.vehicle->parameterManager(), &owner, ActuatorsLog()), _fact(QStringLiteral("PWM_MAIN_FUNC1")));
    Parameter missing;
    missing.name = QStringLiteral("NO_SUCH_${i}");
    QCOMPARE(ActuatorParameters::bind(missing, 0, _linked.vehicle->parameterManager(), &owner, ActuatorsLog()), nullptr);
}

// The picture provider hands out a QPixmap, which needs a GUI application, so the guiless main
// that suits tests without pictures does not do here.
QTEST_MAIN(tst_PX4Actuators)

#include "tst_PX4Actuators.moc"
