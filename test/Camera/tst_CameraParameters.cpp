// A camera's settings over MAVLink extended parameters, end to end against the scripted camera
// (definition from the camera over MAVLink FTP, UDP loopback): the list request filling every
// setting and completing the camera, exclusions following the exposure mode, update lists, the
// per-type encoding of PARAM_EXT_SET, the camera accepting, refusing, failing or ignoring a write
// (the setting goes back to the camera's value and the operator is told), values of the wrong
// type, a camera that never answers reads, and the definition read off the GUI thread.

#include "AppSettings.h"
#include "CameraDefinition.h"
#include "CameraTiming.h"
#include "MOXCameraManager.h"
#include "MOXCameraParamIO.h"
#include "MavCommandQueue.h"
#include "RequestMessageCoordinator.h"
#include "ScriptedVehicleCamera.h"
#include "ScriptedVehicleCameraParams.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleFtp.h"
#include "SettingsManager.h"
#include "TestLogCapture.h"
#include "VehicleCameraControl.h"
#include "../Vehicle/VehicleTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>

#include <cmath>
#include <cstring>
#include <functional>

using namespace VehicleTestSupport;

namespace CameraParametersTestSupport {

// The defaults differ on purpose from the values in prepareExposure(), for example 0.01 against
// 0.02 for the shutter speed and 0 against -0.5 for CAM_EV. A test can thus tell a setting that
// took the camera's value from one that kept its default. CAM_EXPMODE carries both rules under
// test, an exclusion for Auto and an update list, and CAM_RESET_HINT is the one setting that
// cannot be read.
const QByteArray kExposureDefinition = R"XML(<?xml version="1.0" encoding="UTF-8" ?>
<mavlinkcamera>
  <definition version="2"><model>Param Cam</model><vendor>Acme</vendor></definition>
  <parameters>
    <parameter name="CAM_MODE" type="uint32" default="1" control="0"><description>Camera Mode</description>
      <options><option name="Photo" value="0"/><option name="Video" value="1"/></options></parameter>
    <parameter name="CAM_EXPMODE" type="uint32" default="1"><description>Exposure Mode</description>
      <updates><update>CAM_SHUTTERSPD</update><update>CAM_EV</update></updates>
      <options>
        <option name="Auto" value="0"><exclusions><exclude>CAM_SHUTTERSPD</exclude></exclusions></option>
        <option name="Manual" value="1"/>
      </options></parameter>
    <parameter name="CAM_SHUTTERSPD" type="float" default="0.01"><description>Shutter Speed</description>
      <options><option name="1/100" value="0.01"/><option name="1/50" value="0.02"/></options></parameter>
    <parameter name="CAM_EV" type="float" default="0" min="-2" max="2" step="0.5" decimalPlaces="1"><description>Exposure Compensation</description></parameter>
    <parameter name="CAM_RESET_HINT" type="uint8" writeonly="1"><description>Write only</description></parameter>
  </parameters>
</mavlinkcamera>
)XML";

// One setting of each type, and a name of exactly 16 characters.
const QByteArray kTypesDefinition = R"XML(<?xml version="1.0" encoding="UTF-8" ?>
<mavlinkcamera>
  <definition version="3"><model>Types Cam</model><vendor>Acme</vendor></definition>
  <parameters>
    <parameter name="P_U8" type="uint8" default="0"><description>u8</description></parameter>
    <parameter name="P_I8" type="int8" default="0"><description>i8</description></parameter>
    <parameter name="P_U16" type="uint16" default="0"><description>u16</description></parameter>
    <parameter name="P_I16" type="int16" default="0"><description>i16</description></parameter>
    <parameter name="P_U32" type="uint32" default="0"><description>u32</description></parameter>
    <parameter name="P_I32" type="int32" default="0"><description>i32</description></parameter>
    <parameter name="P_U64" type="uint64" default="0"><description>u64</description></parameter>
    <parameter name="P_I64" type="int64" default="0"><description>i64</description></parameter>
    <parameter name="P_FLOAT" type="float" default="0"><description>float</description></parameter>
    <parameter name="P_DOUBLE" type="double" default="0"><description>double</description></parameter>
    <parameter name="P_BOOL" type="bool" default="0"><description>bool</description></parameter>
    <parameter name="P_TEXT" type="string" default="a"><description>text</description></parameter>
    <parameter name="CAM_SIXTEEN_CHRS" type="uint8" default="0"><description>sixteen</description></parameter>
  </parameters>
</mavlinkcamera>
)XML";

// Copies the value's memory as it lies, in the byte order of the machine: a uint16_t of 256 gives
// 00 01 on a little-endian one. T has to be a plain number type.
template<typename T>
QByteArray bytesOf(T value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof(T));
}

// Declared ahead because startExposureCamera() passes it to start(), while its body comes after
// the struct.
void prepareExposure(ScriptedVehicleCameraParams &params);

// A linked vehicle with a scripted camera, its parameters and an FTP server that holds the
// definition. Definitions are cached by vendor, model and version. The camera's names are the same
// for both definitions, so start() derives the version from the definition's hash, reduced to 0 to
// 59999 to fit 16 bits; with one version for both, a test could be given the settings of the other
// definition.
struct ParamStation
{
    LinkedVehicle linked;
    ScriptedVehicleCamera *camera = nullptr;
    // Both this and ftp are set by start() and null before it. params also logs the requests the
    // camera received, which most checks count.
    ScriptedVehicleCameraParams *params = nullptr;
    ScriptedVehicleFtp *ftp = nullptr;

    /// The camera's parameters are set up by prepare() before the camera is announced.
    bool start(const QByteArray &definition, const std::function<void(ScriptedVehicleCameraParams &)> &prepare)
    {
        ScriptedVehicle::Options options;
        options.heartbeatIntervalMs = 200;
        if (!linked.start(options)) {
            return false;
        }
        ScriptedVehicleCommands::install(*linked.scripted);
        ftp = ScriptedVehicleFtp::install(*linked.scripted);
        // The key has to match the path in the definition address given to the camera further
        // down.
        ftp->files = {{QStringLiteral("/camera.xml"), definition}};
        linked.vehicle->mavCommandQueue()->setTiming(50, 300, 300);
        linked.vehicle->requestMessageCoordinator()->setMessageWaitTimeout(300);
        announceConnectComplete(linked.vehicle);
        camera = ScriptedVehicleCamera::install(*linked.scripted);
        // Silenced until its parameters and its definition address are in place. If the camera
        // were found earlier, its information would name no definition.
        camera->setHeartbeatInterval(0);
        params = ScriptedVehicleCameraParams::install(*camera);
        prepare(*params);
        // The path after the bracket is the one under which the FTP server holds the file, and
        // comp=1 directs the request to component 1, the autopilot, not to the camera itself.
        qstrncpy(camera->information().cam_definition_uri, "mftp://[;comp=1]/camera.xml", sizeof(camera->information().cam_definition_uri));
        // Each definition under its own cache name.
        camera->information().cam_definition_version = static_cast<uint16_t>(qHash(definition) % 60000);
        // Only now may the camera be found: the manager asks for the information once heartbeats
        // arrive, and everything it will read is set.
        camera->setHeartbeatInterval(100);
        camera->sendHeartbeat();
        return true;
    }

    VehicleCameraControl *realCamera() const
    {
        MOXCameraManager *manager = linked.vehicle ? MOXCameraManager::forVehicle(linked.vehicle) : nullptr;
        return manager ? qobject_cast<VehicleCameraControl *>(manager->currentCameraInstance()) : nullptr;
    }

    /// The exposure mode's update list reads CAM_EV once more after the list: waits until that
    /// has passed.
    bool updateReadsDone() const
    {
        // Exactly one read is expected, so a second one before the poll sees the first makes this
        // fail. It must be called after the settings are complete, when the list has set the
        // exposure mode.
        if (!QTest::qWaitFor([this]() { return params->count(MAVLINK_MSG_ID_PARAM_EXT_REQUEST_READ, QStringLiteral("CAM_EV")) == 1; }, 10000)) {
            return false;
        }
        // The count rises when the request reaches the camera, not when its answer is back. These
        // 200 ms at the test's scale let the answer arrive, so that it cannot overwrite a value a
        // test sets next.
        QTest::qWait(CameraTiming::ms(1000));
        return true;
    }

    /// Waits for the camera with all its settings known.
    VehicleCameraControl *completeCamera(int timeoutMs = 30000) const
    {
        // paramComplete() alone would not do, since a camera without a definition has no settings
        // and counts as complete. Waiting for isBasic() to turn false makes sure that the
        // definition was read first. The camera is looked up on each poll, because it appears only
        // during the wait.
        const bool complete = QTest::qWaitFor([this]() { return realCamera() && !realCamera()->isBasic() && realCamera()->paramComplete(); }, timeoutMs);
        return complete ? realCamera() : nullptr;
    }
    /// The exposure definition's camera with every setting known and the update reads passed:
    /// its exposure compensation setting, or null when the camera did not get there.
    Fact *startExposureCamera()
    {
        if (!start(kExposureDefinition, prepareExposure)) {
            return nullptr;
        }
        VehicleCameraControl *camera = completeCamera();
        // Without waiting for the update reads, a late answer carrying -0.5 could undo the value a
        // test has just written, and the counts of requests would not hold still.
        if (!camera || !updateReadsDone()) {
            return nullptr;
        }
        // The setting belongs to the camera control, so the pointer is good only as long as that
        // control exists.
        return camera->getFact(QStringLiteral("CAM_EV"));
    }
};

// What the camera holds before it is announced. The C++ type and the MAVLink type of each line
// have to agree, since the one gives the bytes and the other tells the station how to read them.
void prepareExposure(ScriptedVehicleCameraParams &params)
{
    params.setNumber<uint32_t>(QStringLiteral("CAM_MODE"), MAV_PARAM_EXT_TYPE_UINT32, 0);
    // 0 is Auto, so every exposure test starts with the shutter speed excluded.
    params.setNumber<uint32_t>(QStringLiteral("CAM_EXPMODE"), MAV_PARAM_EXT_TYPE_UINT32, 0);
    params.setNumber<float>(QStringLiteral("CAM_SHUTTERSPD"), MAV_PARAM_EXT_TYPE_REAL32, 0.02f);
    // The value that refused and unanswered writes have to come back to; it is neither the default
    // 0 nor the 1.0 the tests write.
    params.setNumber<float>(QStringLiteral("CAM_EV"), MAV_PARAM_EXT_TYPE_REAL32, -0.5f);
    params.setNumber<uint8_t>(QStringLiteral("CAM_RESET_HINT"), MAV_PARAM_EXT_TYPE_UINT8, 0);
}

void prepareTypes(ScriptedVehicleCameraParams &params)
{
    // The camera holds every setting of the definition at its default, in the setting's own type.
    QCOMPARE(params.addDefinitionDefaults(kTypesDefinition), 13);
    // P_TEXT is the twelfth parameter of the definition, hence index 11. Text has no number type
    // and travels as CUSTOM.
    QCOMPARE(params.parameters().at(11).type, uint8_t(MAV_PARAM_EXT_TYPE_CUSTOM));
    QCOMPARE(params.value(QStringLiteral("P_TEXT")), QByteArray("a"));
    // A bool has no extended type of its own and is one byte. A failed check in this helper
    // returns only from the helper, but still marks the test as failed.
    QCOMPARE(params.value(QStringLiteral("P_BOOL")), QByteArray(1, '\0'));
}

} // namespace CameraParametersTestSupport

using namespace CameraParametersTestSupport;

// Except for the encoder test and the last one, each slot runs a whole station, from FTP download
// to parameter exchange. The camera's log of requests is the main evidence: it shows what really
// went over the link and how often.
class CameraParametersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { QVERIFY(resetStation()); }

    void listFillsSettingsAndExclusionsFollowExposureMode();
    void setEncodesEachType_data();
    void setEncodesEachType();
    void encodeRefusesWhatDoesNotFit_data();
    void encodeRefusesWhatDoesNotFit();
    void writeAnswers_data();
    void writeAnswers();
    void unconvertibleValueIsNotSent();
    void valueOfWrongType_data();
    void valueOfWrongType();
    void silentCameraIsAskedFourTimes();
    void resetReadsEverySettingAgain();
    void definitionReadOffTheGuiThread();

private:
    // The application's save path for the whole run, including the folder in which camera
    // definitions are cached.
    QTemporaryDir _dir;
};

void CameraParametersTest::initTestCase()
{
    initApplication("tst_CameraParameters");
    // Write watchdog 600 ms, read watchdog 700 ms: long enough for a loaded machine's loopback.
    CameraTiming::setScale(0.2);
    QVERIFY(_dir.isValid());
    // Sends everything stored under the save path to the temporary folder, so a run neither leaves
    // files with the user nor finds a definition cached by an earlier run.
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(_dir.path());
}

void CameraParametersTest::listFillsSettingsAndExclusionsFollowExposureMode()
{
    ParamStation station;
    QVERIFY(station.start(kExposureDefinition, prepareExposure));
    VehicleCameraControl *camera = station.completeCamera();
    QVERIFY(camera);

    // One list request; every readable setting took the camera's value; nothing read one by one.
    QCOMPARE(station.params->count(MAVLINK_MSG_ID_PARAM_EXT_REQUEST_LIST), 1);
    // Has to be checked right when the settings are complete: the exposure mode's update list
    // causes single reads of its own a little later.
    QCOMPARE(station.params->count(MAVLINK_MSG_ID_PARAM_EXT_REQUEST_READ), 0);
    QCOMPARE(camera->getFact(QStringLiteral("CAM_MODE"))->rawValue().toUInt(), 0u);
    QCOMPARE(camera->getFact(QStringLiteral("CAM_SHUTTERSPD"))->rawValue().toFloat(), 0.02f);
    QCOMPARE(camera->getFact(QStringLiteral("CAM_EV"))->rawValue().toFloat(), -0.5f);
    // CAM_MODE has its accessor although control="0" keeps it out of the active settings compared
    // below.
    QVERIFY(camera->mode());
    QVERIFY(camera->ev());

    // CAM_EXPMODE 0 (Auto) hides the shutter speed.
    QCOMPARE(camera->activeSettings(), (QStringList{"CAM_EXPMODE", "CAM_EV", "CAM_RESET_HINT"}));
    QVERIFY(camera->exposureMode());
    // The accessor gives null for an excluded setting, while getFact() still finds it, as the
    // reading of the shutter speed above shows. Callers of the accessors must therefore expect
    // null to come and go with the exposure mode.
    QVERIFY(!camera->shutterSpeed());

    // The operator picks Manual: PARAM_EXT_SET, the camera accepts, the shutter speed is back, and
    // the settings of the update list are read again once.
    QSignalSpy ready(camera, &MavlinkCameraControlInterface::parametersReady);
    // Setting the raw value is all the operator's side does; the write to the camera, the new
    // exclusions and the update reads all follow from it.
    camera->exposureMode()->setRawValue(1u);
    QTRY_COMPARE_WITH_TIMEOUT(station.params->count(MAVLINK_MSG_ID_PARAM_EXT_SET, QStringLiteral("CAM_EXPMODE")), 1, 10000);
    QCOMPARE(station.params->lastSet(QStringLiteral("CAM_EXPMODE")).type, uint8_t(MAV_PARAM_EXT_TYPE_UINT32));
    // Compares what the camera stored: the four bytes of a 32-bit 1, not merely the fact that a
    // message came in.
    QCOMPARE(station.params->value(QStringLiteral("CAM_EXPMODE")), bytesOf<uint32_t>(1));
    QVERIFY(camera->activeSettings().contains(QStringLiteral("CAM_SHUTTERSPD")));
    QVERIFY(camera->shutterSpeed());
    QVERIFY(ready.count() >= 1);
    // Taking the camera's exposure mode after the list already calls for update reads. The switch
    // to Manual falls into the same wait, so CAM_EV is read once and not twice.
    QTRY_VERIFY_WITH_TIMEOUT(station.params->count(MAVLINK_MSG_ID_PARAM_EXT_REQUEST_READ, QStringLiteral("CAM_SHUTTERSPD")) == 1
                                 && station.params->count(MAVLINK_MSG_ID_PARAM_EXT_REQUEST_READ, QStringLiteral("CAM_EV")) == 1,
                             10000);
    // Several changes inside the wait still ask once each.
    camera->exposureMode()->setRawValue(0u);
    camera->exposureMode()->setRawValue(1u);
    QTRY_VERIFY_WITH_TIMEOUT(station.params->count(MAVLINK_MSG_ID_PARAM_EXT_REQUEST_READ, QStringLiteral("CAM_EV")) == 2, 10000);
    // 300 ms at this scale, enough for a further read to show up. Two changes have raised the
    // count by one, from 1 to 2; separate reads would have made it 3.
    QTest::qWait(CameraTiming::ms(1500));
    QCOMPARE(station.params->count(MAVLINK_MSG_ID_PARAM_EXT_REQUEST_READ, QStringLiteral("CAM_EV")), 2);
    // The write-only setting is never read.
    QCOMPARE(station.params->count(MAVLINK_MSG_ID_PARAM_EXT_REQUEST_READ, QStringLiteral("CAM_RESET_HINT")), 0);
}

void CameraParametersTest::setEncodesEachType_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("bytes");

    // Values whose encoding has a zero byte before a non-zero one, and negative numbers.
    QTest::newRow("uint8") << "P_U8" << QVariant(200) << int(MAV_PARAM_EXT_TYPE_UINT8) << QByteArray("\xC8", 1);
    // In two's complement -2 is the single byte FE.
    QTest::newRow("int8") << "P_I8" << QVariant(-2) << int(MAV_PARAM_EXT_TYPE_INT8) << QByteArray("\xFE", 1);
    // On a little-endian machine 256 is 00 01. Copying the value like text, up to the first zero
    // byte, would lose the 1.
    QTest::newRow("uint16") << "P_U16" << QVariant(256) << int(MAV_PARAM_EXT_TYPE_UINT16) << bytesOf<uint16_t>(256);
    QTest::newRow("int16") << "P_I16" << QVariant(-300) << int(MAV_PARAM_EXT_TYPE_INT16) << bytesOf<int16_t>(-300);
    QTest::newRow("uint32") << "P_U32" << QVariant(0x01000100u) << int(MAV_PARAM_EXT_TYPE_UINT32) << bytesOf<uint32_t>(0x01000100u);
    QTest::newRow("int32") << "P_I32" << QVariant(-70000) << int(MAV_PARAM_EXT_TYPE_INT32) << bytesOf<int32_t>(-70000);
    // This is 2^56 + 1, more than the 53 bits a double can hold, so a detour through double would
    // drop the last 1. The next row does the same for 32 bits: -5000000000 is below what an int32
    // can hold.
    QTest::newRow("uint64") << "P_U64" << QVariant(qulonglong(0x0100000000000001ull)) << int(MAV_PARAM_EXT_TYPE_UINT64)
                            << bytesOf<uint64_t>(0x0100000000000001ull);
    QTest::newRow("int64") << "P_I64" << QVariant(qlonglong(-5000000000ll)) << int(MAV_PARAM_EXT_TYPE_INT64) << bytesOf<int64_t>(-5000000000ll);
    QTest::newRow("float") << "P_FLOAT" << QVariant(1.5f) << int(MAV_PARAM_EXT_TYPE_REAL32) << bytesOf<float>(1.5f);
    QTest::newRow("double") << "P_DOUBLE" << QVariant(-0.25) << int(MAV_PARAM_EXT_TYPE_REAL64) << bytesOf<double>(-0.25);
    // Sent as one byte of type UINT8, the same type as a real uint8 setting.
    QTest::newRow("bool") << "P_BOOL" << QVariant(true) << int(MAV_PARAM_EXT_TYPE_UINT8) << QByteArray("\x01", 1);
    QTest::newRow("text") << "P_TEXT" << QVariant(QStringLiteral("ISO 100")) << int(MAV_PARAM_EXT_TYPE_CUSTOM) << QByteArray("ISO 100");
    // The value field has 128 bytes, so a text of 200 is cut to the first 128 and fills the field
    // without a terminating zero.
    QTest::newRow("text of 200 bytes") << "P_TEXT" << QVariant(QString(200, QLatin1Char('x'))) << int(MAV_PARAM_EXT_TYPE_CUSTOM)
                                       << QByteArray(128, 'x');
    QTest::newRow("16-character name") << "CAM_SIXTEEN_CHRS" << QVariant(7) << int(MAV_PARAM_EXT_TYPE_UINT8) << QByteArray("\x07", 1);
}

void CameraParametersTest::setEncodesEachType()
{
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    QFETCH(int, type);
    QFETCH(QByteArray, bytes);

    ParamStation station;
    QVERIFY(station.start(kTypesDefinition, prepareTypes));
    VehicleCameraControl *camera = station.completeCamera();
    QVERIFY(camera);
    // Looked up by its parameter name; the 16-character one has to be found in full, although its
    // ID on the wire has no terminating zero.
    Fact *fact = camera->getFact(name);
    QVERIFY(fact);

    fact->setRawValue(value);
    // Polls for a count of one, since the write leaves through the event loop. The details are
    // then taken from the logged message.
    QTRY_COMPARE_WITH_TIMEOUT(station.params->count(MAVLINK_MSG_ID_PARAM_EXT_SET, name), 1, 10000);
    const ScriptedVehicleCameraParams::LoggedRequest set = station.params->lastSet(name);
    QCOMPARE(int(set.type), type);
    // The value at the start of the 128-byte field, the rest zero.
    QCOMPARE(set.value.toHex(), bytes.leftJustified(128, '\0').toHex());
    // The id fills all 16 bytes of a 16-character name, without a terminator.
    QCOMPARE(set.rawId, name.toUtf8().leftJustified(16, '\0'));
    // Accepted: no re-send, the setting keeps the value.
    QTest::qWait(CameraTiming::ms(4000));
    // The wait is 800 ms at this scale, longer than the write watchdog of 600 ms. Had the camera's
    // acceptance not been recognised, a second write would be in the log.
    QCOMPARE(station.params->count(MAVLINK_MSG_ID_PARAM_EXT_SET, name), 1);
}

void CameraParametersTest::encodeRefusesWhatDoesNotFit_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    // 300 is above 255. It must be refused, not cut down to its low byte, which would be 44.
    QTest::newRow("uint8 too large") << int(FactMetaData::valueTypeUint8) << QVariant(300);
    QTest::newRow("uint16 negative") << int(FactMetaData::valueTypeUint16) << QVariant(-1);
    QTest::newRow("int8 too small") << int(FactMetaData::valueTypeInt8) << QVariant(-129);
    // A fraction has no exact integer form and must not be rounded or cut to 1.
    QTest::newRow("int32 fraction") << int(FactMetaData::valueTypeInt32) << QVariant(1.5);
    QTest::newRow("uint32 text") << int(FactMetaData::valueTypeUint32) << QVariant(QStringLiteral("abc"));
    QTest::newRow("float text") << int(FactMetaData::valueTypeFloat) << QVariant(QStringLiteral("fast"));
    // A double holds 1e300 but a float ends near 3.4e38, so the conversion would overflow.
    QTest::newRow("float too large") << int(FactMetaData::valueTypeFloat) << QVariant(1e300);
    // Only 0 and 1 count as a bool here; 2 is not taken as true.
    QTest::newRow("bool of 2") << int(FactMetaData::valueTypeBool) << QVariant(2);
}

void CameraParametersTest::encodeRefusesWhatDoesNotFit()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    // Filled beforehand, so that the second check shows that a refusal empties the output. A
    // caller that missed the return value would then hold no old bytes. The encoder is called
    // without any camera.
    QByteArray bytes("left over");
    QVERIFY(!MOXCameraParamIO::encodeValue(static_cast<FactMetaData::ValueType_t>(type), value, bytes));
    QVERIFY(bytes.isEmpty());
}

// The columns give the camera's way of answering, the number of PARAM_EXT_SET messages expected in
// total, the value the setting ends with, and whether the operator gets a message.
void CameraParametersTest::writeAnswers_data()
{
    using Answer = ScriptedVehicleCameraParams::WriteAnswer;
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("sets");
    QTest::addColumn<float>("finalValue");
    QTest::addColumn<bool>("told");

    QTest::newRow("accepted") << int(Answer::Accept) << 1 << 1.0f << false;
    // The interim answer keeps the write waiting, so the count stays at one: it must neither end
    // the write nor cause another.
    QTest::newRow("in progress, then accepted") << int(Answer::InProgress) << 1 << 1.0f << false;
    // Not taken: the camera's value (-0.5) comes back and the operator hears of it.
    QTest::newRow("value unsupported") << int(Answer::Unsupported) << 1 << -0.5f << true;
    // A first failure is sent again after the write watchdog; the second ends the write.
    QTest::newRow("failed twice") << int(Answer::Fail) << 2 << -0.5f << true;
    // No answer: the first write and three more, then back to the camera's value.
    QTest::newRow("silent") << int(Answer::Silent) << 4 << -0.5f << true;
}

void CameraParametersTest::writeAnswers()
{
    QFETCH(int, answer);
    QFETCH(int, sets);
    QFETCH(float, finalValue);
    QFETCH(bool, told);

    ParamStation station;
    Fact *ev = station.startExposureCamera();
    QVERIFY(ev);
    // Changed only after the camera is complete, so the answer concerns the one write made below.
    station.params->setWriteAnswer(static_cast<ScriptedVehicleCameraParams::WriteAnswer>(answer));

    // Limited to the messages shown to the operator, so that other log output with similar words
    // cannot satisfy the checks.
    TestLogCapture log({QStringLiteral("API.MOXApplication.AppMessage")});
    ev->setRawValue(1.0f);
    // The setting shows the new value at once, before the camera has answered. A refusal therefore
    // has to put the old value back.
    QCOMPARE(ev->rawValue().toFloat(), 1.0f);
    // In the silent row the writes go out at about 0, 600, 1200 and 1800 ms, and one more watchdog
    // period passes before the value returns. The 20 s limit is far above that.
    QTRY_COMPARE_WITH_TIMEOUT(station.params->count(MAVLINK_MSG_ID_PARAM_EXT_SET, QStringLiteral("CAM_EV")), sets, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(ev->rawValue().toFloat(), finalValue, 20000);
    if (told) {
        // The message names the setting by its description and prints the value with the one
        // decimal place set in the definition, hence 1.0 and not 1.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("The camera setting Exposure Compensation could not be changed to 1.0")), 10000);
    }
    // Nothing more goes out afterwards.
    QTest::qWait(CameraTiming::ms(5000));
    // After 1000 ms at this scale, well past the write watchdog, the count has to be the same.
    // This also catches a value put back on the station being sent to the camera as a new write.
    QCOMPARE(station.params->count(MAVLINK_MSG_ID_PARAM_EXT_SET, QStringLiteral("CAM_EV")), sets);
    QCOMPARE(ev->rawValue().toFloat(), finalValue);
    QCOMPARE(log.contains(QStringLiteral("could not be changed")), told);
}

void CameraParametersTest::unconvertibleValueIsNotSent()
{
    ParamStation station;
    Fact *ev = station.startExposureCamera();
    QVERIFY(ev);

    // A value that is no float reaches the exchange (as a container would store it unconverted).
    TestLogCapture log({QStringLiteral("API.MOXApplication.AppMessage")});
    // Stores the text without converting it and without starting a write. The signal is then
    // emitted by hand, which hands the value to the parameter exchange as if the setting had
    // changed by itself.
    ev->containerSetRawValue(QStringLiteral("bright"));
    emit ev->containerRawValueChanged(ev->rawValue());
    // No polling here: refusing the value, telling the operator and restoring -0.5 all happen
    // while the signal is being emitted.
    QVERIFY(log.contains(QStringLiteral("Invalid value for")));
    QVERIFY(log.contains(QStringLiteral("could not be changed to bright")));
    QCOMPARE(ev->rawValue().toFloat(), -0.5f);
    QTest::qWait(CameraTiming::ms(4000));
    // Counts writes of any setting, since no name is given, so the bad value must not go out under
    // another one either.
    QCOMPARE(station.params->count(MAVLINK_MSG_ID_PARAM_EXT_SET), 0);
}

void CameraParametersTest::valueOfWrongType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("line");
    // Type 1 is UINT8 and 9 is REAL32, the type of CAM_EV. The type is valid in itself but does
    // not fit the setting.
    QTest::newRow("another type") << int(MAV_PARAM_EXT_TYPE_UINT8) << "has param_type 1, the setting is of type 9";
    // The extended types end with CUSTOM, 11, so 12 is the first number that means nothing.
    QTest::newRow("no such type") << 12 << "Invalid param_type used for camera setting:";
}

void CameraParametersTest::valueOfWrongType()
{
    QFETCH(int, type);
    QFETCH(QString, line);

    ParamStation station;
    Fact *ev = station.startExposureCamera();
    QVERIFY(ev);

    TestLogCapture log;
    // The camera's value becomes 1.5 before it is sent, so taking the message by mistake would
    // show. Sending the -0.5 the setting already has would prove nothing.
    station.params->setNumber<float>(QStringLiteral("CAM_EV"), MAV_PARAM_EXT_TYPE_REAL32, 1.5f);
    station.params->sendValue(QStringLiteral("CAM_EV"), type);
    // The log line marks the point at which the message was handled; only after it does an
    // unchanged value mean that it was refused.
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(line), 10000);
    QCOMPARE(ev->rawValue().toFloat(), -0.5f);
    // The camera goes on: a value of the right type is taken.
    station.params->sendValue(QStringLiteral("CAM_EV"));
    // The same 1.5 with the right type is taken, so the earlier refusal was due to the type alone
    // and has not shut the setting off.
    QTRY_COMPARE_WITH_TIMEOUT(ev->rawValue().toFloat(), 1.5f, 10000);
}

void CameraParametersTest::silentCameraIsAskedFourTimes()
{
    ParamStation station;
    // The parameters are set up as usual, but the camera answers neither the list request nor the
    // single reads.
    QVERIFY(station.start(kExposureDefinition, [](ScriptedVehicleCameraParams &params) {
        prepareExposure(params);
        params.setReadsSilent(true);
    }));
    // Waits only until the definition is loaded. completeCamera() would return too late to watch
    // the settings being given up.
    QTRY_VERIFY_WITH_TIMEOUT(station.realCamera() && !station.realCamera()->isBasic(), 30000);
    VehicleCameraControl *camera = station.realCamera();
    QSignalSpy ready(camera, &MavlinkCameraControlInterface::parametersReady);
    QVERIFY(!camera->paramComplete());

    // The list request, then three reads of each readable setting, a read watchdog apart.
    QTRY_VERIFY_WITH_TIMEOUT(camera->paramComplete(), 30000);
    // The camera becomes ready although nothing was answered, and says so once. Otherwise
    // everything that waits for its settings would wait for ever.
    QCOMPARE(ready.count(), 1);
    QCOMPARE(station.params->count(MAVLINK_MSG_ID_PARAM_EXT_REQUEST_LIST), 1);
    QList<qint64> times;
    for (const ScriptedVehicleCameraParams::LoggedRequest &request : station.params->log()) {
        if ((request.msgid == MAVLINK_MSG_ID_PARAM_EXT_REQUEST_READ) && (request.name == QLatin1String("CAM_EV"))) {
            times.append(request.atMs);
            // An index of -1 means that the parameter is asked for by its name.
            QCOMPARE(request.index, int16_t(-1));
        }
    }
    // Three reads and the list request make the four times of the test's name.
    QCOMPARE(times.count(), 3);
    for (qsizetype i = 1; i < times.count(); i++) {
        // The read watchdog is 700 ms at this scale, so gaps of 630 ms or more pass. The tenth
        // left off allows for timers that fire a little early.
        QVERIFY2(times.at(i) - times.at(i - 1) >= CameraTiming::ms(MOXCameraParamIO::requestTimeoutMs) * 9 / 10, qPrintable(QString::number(times.at(i) - times.at(i - 1))));
    }
    QCOMPARE(station.params->count(MAVLINK_MSG_ID_PARAM_EXT_REQUEST_READ, QStringLiteral("CAM_RESET_HINT")), 0);
    // The settings keep their defaults.
    QCOMPARE(camera->getFact(QStringLiteral("CAM_EV"))->rawValue().toFloat(), 0.0f);
}

void CameraParametersTest::resetReadsEverySettingAgain()
{
    ParamStation station;
    QVERIFY(station.start(kExposureDefinition, prepareExposure));
    VehicleCameraControl *camera = station.completeCamera();
    QVERIFY(camera);
    // Lets the reads of the first round pass, so that an old answer with -0.5 cannot arrive in the
    // middle of the reset.
    QVERIFY(station.updateReadsDone());

    // The camera's defaults after the reset come back with one more list request.
    station.params->setNumber<float>(QStringLiteral("CAM_EV"), MAV_PARAM_EXT_TYPE_REAL32, 0.0f);
    camera->resetSettings();
    // The first request came from the connection, the second from the reset. One list covers every
    // setting, so they are not asked for one by one.
    QTRY_COMPARE_WITH_TIMEOUT(station.params->count(MAVLINK_MSG_ID_PARAM_EXT_REQUEST_LIST), 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(camera->getFact(QStringLiteral("CAM_EV"))->rawValue().toFloat(), 0.0f, 10000);
    // Neither state is polled: when the value from the second list is in, the reset must be over
    // and the settings complete again.
    QVERIFY(!camera->isResetting());
    QVERIFY(camera->paramComplete());
}

void CameraParametersTest::definitionReadOffTheGuiThread()
{
    // A large cached definition: the camera object exists at once and its settings follow.
    QByteArray xml = R"(<?xml version="1.0"?><mavlinkcamera><definition version="1"><model>Big</model><vendor>Acme</vendor></definition><parameters>)";
    // The 600 settings with two options each make the reading take long enough for the loading
    // state to be seen. Their number is compared again once the camera has them.
    for (int p = 0; p < 600; p++) {
        xml += QStringLiteral(R"(<parameter name="CAM_P%1" type="uint32" default="0"><description>Setting %1</description><options><option name="A" value="0"/><option name="B" value="1"/></options></parameter>)")
                   .arg(p)
                   .toUtf8();
    }
    xml += "</parameters></mavlinkcamera>";

    mavlink_camera_information_t info{};
    // The structure starts zeroed, so copying just the letters leaves the names terminated.
    std::memcpy(info.vendor_name, "Acme", 4);
    std::memcpy(info.model_name, "Big", 3);
    std::strcpy(info.cam_definition_uri, "https://127.0.0.1:1/never-asked.xml");
    info.cam_definition_version = 1;
    // Built from the same vendor, model and version as in the information above. If one of them
    // differed, the camera would miss the file and turn to the address, where nothing is meant to
    // be asked.
    const QString cacheFile = QDir(AppSettings::savePathSubdirectory(QStringLiteral("Parameters")))
                                  .filePath(VehicleCameraControl::cameraDefinitionCacheName(QStringLiteral("Acme"), QStringLiteral("Big"), 1) + QStringLiteral(".xml"));
    QVERIFY(QDir().mkpath(QFileInfo(cacheFile).absolutePath()));
    QFile file(cacheFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(xml), xml.size());
    file.close();

    {
        // Made without a vehicle, because only the reading of the definition matters here and it
        // needs no link.
        VehicleCameraControl camera(info, nullptr, MAV_COMP_ID_CAMERA);
        // True right after the constructor, with no return to the event loop in between: the
        // definition was not read within the constructor, which would have blocked the GUI thread.
        QVERIFY(camera.definitionLoading());
        QVERIFY(camera.activeSettings().isEmpty());
        // The worker's result comes in through the event loop, which the polling keeps running.
        QTRY_VERIFY_WITH_TIMEOUT(!camera.definitionLoading(), 30000);
        QCOMPARE(camera.activeSettings().count(), 600);
        QVERIFY(camera.definitionFromCache());
    }
    // Deleted while the worker still reads: nothing is called on the gone camera.
    for (int i = 0; i < 5; i++) {
        // Deleted at once, while its worker is reading or still waiting to start. Five rounds give
        // the two threads several chances to meet at different moments.
        auto *camera = new VehicleCameraControl(info, nullptr, MAV_COMP_ID_CAMERA);
        QVERIFY(camera->definitionLoading());
        delete camera;
    }
    // The order matters: first the workers finish and queue their results, then the event loop
    // delivers what is queued. A result still aimed at a deleted camera would be called in the
    // second step.
    QThreadPool::globalInstance()->waitForDone(30000);
    QCoreApplication::processEvents();
    // Giving up a camera in the middle of loading must not be taken for a bad definition and cost
    // the cached file.
    QVERIFY(QFile::exists(cacheFile));
}

QTEST_MAIN(CameraParametersTest)
#include "tst_CameraParameters.moc"
