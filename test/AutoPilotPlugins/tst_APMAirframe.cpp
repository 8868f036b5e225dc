// The ArduPilot frame page's controller: the frame classes and types offered from the firmware's
// enumerations and the fixed frame table, the pictures, and a frame parameter file fetched from
// a local stand-in of the contents service, shown as changes and written only when applied
// (with the file's address checked and each value checked against its parameter).

#include "../Vehicle/VehicleTestSupport.h"
#include "APMAirframeComponentController.h"
#include "APMFrameClass.h"
#include "Fact.h"
#include "HttpTestServer.h"
#include "ParameterManager.h"
#include "QmlObjectListModel.h"
#include "ScriptedVehicleParameters.h"
#include "TestLogCapture.h"

#include <QtCore/QDir>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

namespace {

// Checks frame classes and parameter file loading against one scripted vehicle and one local HTTP
// server, both started in initTestCase() and shared by the tests. The table tests build
// APMFrameClass objects directly on a standalone frame type fact, while the controller tests use
// the vehicle's own parameters. A file load takes two requests, first a JSON answer that names the
// download address, then the file itself, and ends either in pending changes or in one message.
// Values reach the vehicle only through applyParameterChanges(), so the tests compare the scripted
// vehicle's values before and after it.
const QStringList classNames = {"Undefined", "Quad", "Hexa", "Octa", "OctaQuad", "Y6", "Heli", "Tri", "SingleCopter", "CoaxCopter",
                                "BiCopter", "Heli_Dual", "DodecaHexa", "HeliQuad", "Deca"};
// Paired with classNames by position, so both lists must keep the same length; here position and
// value agree, as with "Y6" at 5.
const QVariantList classValues = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
// A firmware without the A-Tail type (5).
const QStringList typeNames = {"Plus", "X", "V", "H", "V-Tail", "Y6B", "Y6F", "BetaFlightX"};
// Values are not positions here: "Y6B" stands at index 5 but has value 10, so a lookup must go
// through this list.
const QVariantList typeValues = {0, 1, 2, 3, 4, 10, 11, 12};

// Builds the expected resource path without a file suffix.
QString picture(const char *name)
{
    return QStringLiteral("/qmlimages/Airframe/") + QLatin1String(name);
}

} // namespace

class tst_APMAirframe : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void frameClassTable_data();
    void frameClassTable();
    void pictureFollowsFrameType();
    void roverClasses();
    void modelFromFirmwareEnumeration();
    void parameterFileShownThenApplied();
    void parameterFileFailures_data();
    void parameterFileFailures();
    void downloadAddressCheck_data();
    void downloadAddressCheck();

private:
    // Linked once for the whole run; a value that one test writes to the vehicle is still there
    // for the tests after it.
    VehicleTestSupport::LinkedVehicle _linked;
    // The vehicle's side of the parameters: reading it shows what has really arrived there, not
    // what the station believes.
    ScriptedVehicleParameters *_params = nullptr;
    // Answers both the contents requests and the file downloads, so no test needs the network.
    HttpTestServer _server;
    std::unique_ptr<TestLogCapture> _log;
    // Separate from the vehicle's FRAME_TYPE, so the table tests can change the type without
    // sending anything over the link.
    Fact _frameType{-1, QStringLiteral("FRAME_TYPE"), FactMetaData::valueTypeInt8};
};

void tst_APMAirframe::initTestCase()
{
    VehicleTestSupport::initApplication("tst_APMAirframe");
    _log = std::make_unique<TestLogCapture>(QStringList{QStringLiteral("API.MOXApplication.AppMessage")});
    _frameType.setEnumInfo(typeNames, typeValues);

    ScriptedVehicle::Options options;
    options.systemId = 74;
    options.autopilot = MAV_AUTOPILOT_ARDUPILOTMEGA;
    options.mavType = MAV_TYPE_QUADROTOR;
    QVERIFY(_linked.start(options, QStringLiteral("Airframe link")));
    _params = ScriptedVehicleParameters::install(*_linked.scripted);
    VehicleTestSupport::serveFtpWithoutParameterPack(*_linked.scripted);
    // These start values are the "current" side of the changes expected in
    // parameterFileShownThenApplied(): 1, 1 and 0.1.
    _params->addParameter(QStringLiteral("FRAME_CLASS"), MAV_PARAM_TYPE_INT8, 1);
    _params->addParameter(QStringLiteral("FRAME_TYPE"), MAV_PARAM_TYPE_INT8, 1);
    _params->addParameter(QStringLiteral("MOT_SPIN_ARM"), MAV_PARAM_TYPE_REAL32, 0.1);
    _linked.vehicle->parameterManager()->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(_linked.vehicle->parameterManager()->parametersReady(), 45000);
    ParameterManager *parameters = _linked.vehicle->parameterManager();
    // The enumerations are attached only once the parameters are ready, because the facts must
    // exist by then; the frame class model is checked against these names.
    parameters->getParameter(-1, QStringLiteral("FRAME_CLASS"))->setEnumInfo(classNames, classValues);
    parameters->getParameter(-1, QStringLiteral("FRAME_TYPE"))->setEnumInfo(typeNames, typeValues);

    QVERIFY(_server.listen());
    // The base address is static and holds for every controller made later, so cleanupTestCase()
    // has to clear it again.
    APMAirframeComponentController::setContentsBaseUrl(_server.url(QStringLiteral("/contents/")).toString());
}

void tst_APMAirframe::cleanupTestCase()
{
    APMAirframeComponentController::setContentsBaseUrl(QString());
    _log.reset();
    // cleanupTestCase() also runs after a failed initTestCase(), when there may be no scripted
    // vehicle to stop.
    if (_linked.scripted) {
        _linked.scripted->stop();
    }
    (void) VehicleTestSupport::resetStation();
}

void tst_APMAirframe::init()
{
    // Runs before each test and each data row. -1 is not among typeValues, so every case starts
    // with no frame type chosen.
    _frameType.setRawValue(-1);
}

void tst_APMAirframe::frameClassTable_data()
{
    QTest::addColumn<int>("frameClass");
    QTest::addColumn<int>("defaultType");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QString>("defaultPicture");

    // The types come in the class's own order, X before Plus, although the firmware lists Plus
    // first. Only types known to both sides are expected: A-Tail is missing from the firmware, and
    // BetaFlightX, which the firmware has, is not offered for a quad.
    QTest::newRow("quad drops types the firmware lacks") << 1 << 1 << QStringList{"X", "Plus", "V", "H", "V-Tail"} << picture("QuadRotorX");
    QTest::newRow("octa") << 3 << 1 << QStringList{"X", "Plus", "V", "H"} << picture("OctoRotorX");
    QTest::newRow("Y6") << 5 << 10 << QStringList{"Y6B", "Y6F"} << picture("Y6B");
    // A default type of -1 marks a class without types; it still has a picture of its own.
    QTest::newRow("tri has no types") << 7 << -1 << QStringList{} << picture("YPlus");
    QTest::newRow("dodeca") << 12 << 1 << QStringList{"X", "Plus"} << picture("AirframeUnknown");
    // An unlisted class gets the fallback picture with its ".svg" suffix, whereas the dodeca row,
    // which is in the table, expects the same name without it. The path is therefore written out
    // instead of built by picture().
    QTest::newRow("not in the table") << 13 << -1 << QStringList{} << QStringLiteral("/qmlimages/Airframe/AirframeUnknown.svg");
}

void tst_APMAirframe::frameClassTable()
{
    QFETCH(int, frameClass);
    QFETCH(int, defaultType);
    QFETCH(QStringList, types);
    QFETCH(QString, defaultPicture);

    const APMFrameClass frame(QStringLiteral("class"), true, frameClass, &_frameType);
    QCOMPARE(frame.defaultFrameType(), defaultType);
    QCOMPARE(frame.frameTypeSupported(), defaultType != -1);
    QCOMPARE(frame.frameTypeEnumStrings(), types);
    // Strings and values are used as a pair, so a type dropped from one list must be dropped from
    // the other too.
    QCOMPARE(frame.frameTypeEnumValues().size(), types.size());
    QCOMPARE(frame.imageResourceDefault(), defaultPicture);
}

void tst_APMAirframe::pictureFollowsFrameType()
{
    APMFrameClass y6(QStringLiteral("Y6"), true, 5, &_frameType);
    QSignalSpy changed(&y6, &APMFrameClass::imageResourceChanged);
    // With the type still at -1 the class shows its default picture, that of type 10.
    QCOMPARE(y6.imageResource(), picture("Y6B"));
    // Type 11 is a valid Y6 type, but the expected picture is the unknown one: a chosen type
    // without a picture does not fall back to the class default.
    _frameType.setRawValue(11);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(y6.frameType(), 11);
    QCOMPARE(y6.imageResource(), picture("AirframeUnknown"));
    _frameType.setRawValue(10);
    QCOMPARE(y6.imageResource(), picture("Y6B"));
}

void tst_APMAirframe::roverClasses()
{
    // The second argument selects the set of classes: class 1 is a quad with true and a rover with
    // false. These classes have no frame types, so they must also work with a null fact.
    const APMFrameClass rover(QStringLiteral("Rover"), false, 1, nullptr);
    const APMFrameClass boat(QStringLiteral("Boat"), false, 2, nullptr);
    const APMFrameClass other(QStringLiteral("Other"), false, 3, nullptr);
    QCOMPARE(rover.imageResourceDefault(), picture("Rover"));
    QCOMPARE(boat.imageResource(), picture("Boat"));
    QCOMPARE(other.imageResource(), picture("AirframeUnknown"));
    QVERIFY(!boat.frameTypeSupported());
    QVERIFY(boat.frameTypeEnumStrings().isEmpty());
}

void tst_APMAirframe::modelFromFirmwareEnumeration()
{
    APMAirframeComponentController controller;
    QStringList offered;
    for (int i = 0; i < controller.frameClassModel()->count(); ++i) {
        offered.append(controller.frameClassModel()->get(i)->property("name").toString());
    }
    QStringList expected = classNames;
    // removeAll() matches whole strings, so "Heli_Dual" and "HeliQuad" stay; of the 15 names 13
    // are expected, in the firmware's order.
    expected.removeAll(QStringLiteral("Undefined"));
    expected.removeAll(QStringLiteral("Heli"));
    QCOMPARE(offered, expected);
}

void tst_APMAirframe::parameterFileShownThenApplied()
{
    // The first answer only carries the address of the second, which points back to this server.
    _server.setRoute(QStringLiteral("/contents/Sub/vectored-4.5.params"),
                     HttpTestServer::Response::ok(QStringLiteral("{\"download_url\": \"%1\"}").arg(_server.url(QStringLiteral("/raw/vectored.params")).toString()).toUtf8(),
                                                  "application/json"));
    // Eight lines give five changes. The comment, the empty line and the parameter unknown to the
    // vehicle are dropped; "abc" is kept but refused; blanks around name and value are trimmed; a
    // third field is ignored; and a name without a value is listed as refused with an empty new
    // value.
    _server.setRoute(QStringLiteral("/raw/vectored.params"),
                     HttpTestServer::Response::ok("# vectored frame\n\nFRAME_CLASS,2\nFRAME_TYPE,abc\nNOT_A_PARAM,5\n  MOT_SPIN_ARM , 0.15 \nFRAME_TYPE,3,extra\nMOT_SPIN_ARM\n"));

    // Downloads go to the temporary folder; none is left there once read.
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QByteArray temporaryBefore = qgetenv("TMPDIR");
    qputenv("TMPDIR", temporary.path().toUtf8());
    // The guard also restores the variable when a failed check returns early. Declared after the
    // folder, it runs before the folder is deleted.
    const auto restoreTemporary = qScopeGuard([&temporaryBefore]() { qputenv("TMPDIR", temporaryBefore); });

    APMAirframeComponentController controller;
    QSignalSpy ready(&controller, &APMAirframeComponentController::parameterChangesReady);
    controller.loadParameters(QStringLiteral("Sub/vectored-4.5.params"));
    // The load is asynchronous: the wait state starts within the call, and the signal can come
    // only once ready.wait() runs the event loop.
    QVERIFY(controller.downloading());
    QVERIFY(ready.wait(20000));
    QVERIFY(!controller.downloading());
    // Hidden entries are included, so a leftover dot file would fail the check as well.
    QCOMPARE(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    const QVariantList changes = controller.pendingChanges();
    QStringList shown;
    for (const QVariant &entry : changes) {
        const QVariantMap change = entry.toMap();
        shown.append(QStringLiteral("%1 %2->%3 %4").arg(change["name"].toString(), change["currentValue"].toString(), change["newValue"].toString(),
                                                         change["error"].toString().isEmpty() ? QStringLiteral("ok") : QStringLiteral("refused")));
    }
    // The current value is the vehicle's, not the one from an earlier line: the second FRAME_TYPE
    // line still shows 1, although it follows another entry for the same parameter.
    QCOMPARE(shown, QStringList({"FRAME_CLASS 1->2 ok", "FRAME_TYPE 1->abc refused", "MOT_SPIN_ARM 0.100->0.15 ok", "FRAME_TYPE 1->3 ok",
                                 "MOT_SPIN_ARM 0.100-> refused"}));
    // Nothing is written before the user applies.
    QCOMPARE(_params->value(QStringLiteral("FRAME_CLASS")).toInt(), 1);

    // Only accepted entries are written, so FRAME_TYPE ends at 3 and MOT_SPIN_ARM at 0.15 in spite
    // of their refused lines. The list empties at once, but the values travel over the link, hence
    // the waits below.
    controller.applyParameterChanges();
    QVERIFY(controller.pendingChanges().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("FRAME_CLASS")).toInt(), 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("FRAME_TYPE")).toInt(), 3, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("MOT_SPIN_ARM")).toFloat(), 0.15f, 10000);
}

void tst_APMAirframe::parameterFileFailures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("contentsAnswer"); ///< empty: 404
    QTest::addColumn<QString>("message");

    QTest::newRow("contents missing") << "Sub/missing.params" << QByteArray() << "Param file github json download failed: ";
    QTest::newRow("not JSON") << "Sub/garbage.params" << QByteArray("<html>") << "Param file github json download failed: ";
    // The first request succeeds here and the second gets a 404, so the message is the one without
    // "github json".
    QTest::newRow("file missing") << "Sub/nofile.params" << QByteArray("{\"download_url\": \"@SERVER@/raw/none.params\"}") << "Param file download failed: ";
    // The message differs from that of a failed download, which shows that the name itself was
    // refused.
    QTest::newRow("climbs out") << "../../secret" << QByteArray() << "Param file name not allowed: ../../secret";
}

void tst_APMAirframe::parameterFileFailures()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, contentsAnswer);
    QFETCH(QString, message);

    const QString path = QStringLiteral("/contents/") + file;
    if (contentsAnswer.isEmpty()) {
        _server.setRoute(path, HttpTestServer::Response::withStatus(404));
    } else {
        // Puts the running server's address into the row's fixed text, so that the second request
        // comes back to this server.
        contentsAnswer.replace("@SERVER@", _server.url(QString()).toString().toUtf8());
        _server.setRoute(path, HttpTestServer::Response::ok(contentsAnswer, "application/json"));
    }
    _server.setRoute(QStringLiteral("/raw/none.params"), HttpTestServer::Response::withStatus(404));

    // The log is shared by all rows and the first two expect the same text, so only the increase
    // counts.
    const int messagesBefore = _log->count(message);
    APMAirframeComponentController controller;
    QSignalSpy ready(&controller, &APMAirframeComponentController::parameterChangesReady);
    controller.loadParameters(file);
    // One failure gives one message: the one the operator is shown, not a second log line of it.
    QTRY_VERIFY_WITH_TIMEOUT(_log->count(message) > messagesBefore, 20000);
    // The wait state always ends, and nothing is offered or written.
    QTRY_VERIFY_WITH_TIMEOUT(!controller.downloading(), 20000);
    // Checked after the wait state has ended, so a second line written on the way would be
    // counted. Equal increases with and without the prefix mean that the single line is the
    // operator's message.
    QCOMPARE(_log->count(message), messagesBefore + 1);
    QCOMPARE(_log->count(QStringLiteral("App message: ") + message), messagesBefore + 1);
    QCOMPARE(ready.count(), 0);
    QVERIFY(controller.pendingChanges().isEmpty());
    // A wait cursor left behind after a failure would show up here as a non-null override cursor.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void tst_APMAirframe::downloadAddressCheck_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("contents");
    QTest::addColumn<bool>("trusted");

    // The accepted rows use https and either the raw content host or the host of this contents
    // address; each row after them breaks the rule in one way.
    const QString service = QStringLiteral("https://api.github.com/repos/ArduPilot/ardupilot/contents/Tools/Frame_params/Sub/x.params");
    QTest::newRow("raw content host") << "https://raw.githubusercontent.com/ArduPilot/ardupilot/master/Tools/Frame_params/Sub/x.params" << service << true;
    QTest::newRow("service host") << "https://api.github.com/x.params" << service << true;
    QTest::newRow("plain http") << "http://raw.githubusercontent.com/x.params" << service << false;
    // The host only begins with an accepted name, so a comparison by prefix would wrongly let it
    // through.
    QTest::newRow("other host") << "https://raw.githubusercontent.com.example.org/x.params" << service << false;
    QTest::newRow("user info") << "https://user@raw.githubusercontent.com/x.params" << service << false;
    QTest::newRow("file") << "file:///etc/passwd" << service << false;
    QTest::newRow("relative") << "/x.params" << service << false;
    QTest::newRow("empty") << "" << service << false;
}

void tst_APMAirframe::downloadAddressCheck()
{
    QFETCH(QString, address);
    QFETCH(QString, contents);
    QFETCH(bool, trusted);
    // A static function of two addresses: no controller is made and nothing is requested.
    QCOMPARE(APMAirframeComponentController::downloadUrlTrusted(QUrl(address), QUrl(contents)), trusted);
}

QTEST_MAIN(tst_APMAirframe)
#include "tst_APMAirframe.moc"
