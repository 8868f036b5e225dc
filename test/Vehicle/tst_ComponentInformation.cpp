// Component information against the scripted vehicle: the general metadata announced by
// COMPONENT_METADATA and fetched over MAVLink FTP, the parameter metadata it lists fetched over
// HTTP from a loopback server, checked against its announced CRC and cached; a primary file with
// a wrong CRC is refused and the fallback used; a vehicle without metadata still completes.

#include "CompInfoGeneral.h"
#include "CompInfoParam.h"
#include "ComponentInformationCache.h"
#include "ComponentInformationManager.h"
#include "FTPManager.h"
#include "FactMetaData.h"
#include "HttpTestServer.h"
#include "MOXCrc32.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleFtp.h"
#include "VehicleTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QStandardPaths>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cstring>

// A test sets the URI and CRC to announce, lets _start bring up the vehicle, then asks the
// station's ComponentInformationManager for everything and waits for its completion signal. HTTP
// server, link and vehicle are new for each run, but the metadata cache on disk lasts for the
// whole program.
class tst_ComponentInformation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void metadataOverFtpAndHttp_data();
    void metadataOverFtpAndHttp();
    void vehicleWithoutMetadata();

private:
    bool _start(bool offerMetadata);
    static QByteArray parameterJson(const QString &description);
    QByteArray generalJson(const QByteArray &primary, uint32_t primaryCrc, const QByteArray &fallback, uint32_t fallbackCrc) const;

    VehicleTestSupport::LinkedVehicle _linked;
    // Borrowed from ScriptedVehicleFtp::install and never deleted here. It is set by _start, so
    // tests may add files only after that call.
    ScriptedVehicleFtp *_ftp = nullptr;
    std::unique_ptr<HttpTestServer> _http;
    // The message provider reads the URI and CRC when the station asks, not when it is installed.
    // Both must therefore be set before the request.
    QByteArray _generalUri;
    uint32_t _generalCrc = 0;
};

void tst_ComponentInformation::initTestCase()
{
    // Test mode moves the standard locations away from the user's own. It has to come before the
    // recursive delete below, which would otherwise hit a real cache folder. The organization and
    // application names are part of that path, so they are set first too.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_ComponentInformation"));
    // A clean metadata cache, before the first vehicle (the offline one) opens it.
    (void) QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).removeRecursively();
    VehicleTestSupport::initApplication("tst_ComponentInformation");
}

void tst_ComponentInformation::init()
{
    _http = std::make_unique<HttpTestServer>();
    // The tests write the server's URLs into the metadata, so it must be listening before they
    // run.
    QVERIFY(_http->listen());
}

// Qt Test calls this after a failed test as well. The station lets go of its links and vehicles
// first, while the scripted vehicle and the HTTP server still exist; these go afterwards.
void tst_ComponentInformation::cleanup()
{
    _ftp = nullptr;
    QVERIFY(VehicleTestSupport::resetStation());
    _linked = VehicleTestSupport::LinkedVehicle();
    _http.reset();
}

// The description is the one thing that differs between the primary and the fallback file. It
// tells the test which file was used, and it gives the two files different CRCs and so different
// cache entries.
QByteArray tst_ComponentInformation::parameterJson(const QString &description)
{
    QJsonObject parameter;
    parameter[QStringLiteral("name")] = QStringLiteral("TEST_P001");
    parameter[QStringLiteral("type")] = QStringLiteral("Int32");
    parameter[QStringLiteral("shortDesc")] = description;
    parameter[QStringLiteral("units")] = QStringLiteral("m");
    parameter[QStringLiteral("default")] = 3;
    QJsonObject root;
    root[QStringLiteral("version")] = 1;
    root[QStringLiteral("parameters")] = QJsonArray{parameter};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// Builds the general file with a single entry, for parameter metadata. An empty fallback leaves
// both fallback keys out instead of writing empty values.
QByteArray tst_ComponentInformation::generalJson(const QByteArray &primary, uint32_t primaryCrc, const QByteArray &fallback,
                                                 uint32_t fallbackCrc) const
{
    QJsonObject type;
    type[QStringLiteral("type")] = int(COMP_METADATA_TYPE_PARAMETER);
    type[QStringLiteral("uri")] = QString::fromUtf8(primary);
    // A CRC uses all 32 bits: 0xFFFFFFFF would become -1 as an int, while qint64 keeps 4294967295.
    type[QStringLiteral("fileCrc")] = static_cast<qint64>(primaryCrc);
    if (!fallback.isEmpty()) {
        type[QStringLiteral("uriFallback")] = QString::fromUtf8(fallback);
        type[QStringLiteral("fileCrcFallback")] = static_cast<qint64>(fallbackCrc);
    }
    QJsonObject root;
    root[QStringLiteral("version")] = 1;
    root[QStringLiteral("metadataTypes")] = QJsonArray{type};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// Brings up link, scripted vehicle and station Vehicle, and returns false at the first step that
// fails. Without offerMetadata the FTP server is still there, but the test installs nothing that
// sends COMPONENT_METADATA.
bool tst_ComponentInformation::_start(bool offerMetadata)
{
    ScriptedVehicle::Options options;
    options.systemId = 13;
    options.autopilot = MAV_AUTOPILOT_GENERIC;
    options.heartbeatIntervalMs = 300;
    _linked.config = VehicleTestSupport::connectUdp(QStringLiteral("Component information test link"));
    if (!_linked.config) {
        return false;
    }
    // The handlers are installed before startUdp, so they are in place for the station's very
    // first request.
    _linked.scripted = std::make_unique<ScriptedVehicle>(options);
    (void) ScriptedVehicleCommands::install(*_linked.scripted);
    _ftp = ScriptedVehicleFtp::install(*_linked.scripted);
    if (offerMetadata) {
        _linked.scripted->setMessageProvider(MAVLINK_MSG_ID_COMPONENT_METADATA,
                                             [this](ScriptedVehicle &v, const ScriptedVehicle::Command &, bool sendNow) {
                                                 if (sendNow) {
                                                     // The message field has a fixed length and is packed
                                                     // whole, so the buffer has the full size and starts
                                                     // out zeroed. The URI must not be longer than the
                                                     // field; the one used here has 38 characters.
                                                     char uri[MAVLINK_MSG_COMPONENT_METADATA_FIELD_URI_LEN] = {};
                                                     std::memcpy(uri, _generalUri.constData(), static_cast<size_t>(_generalUri.size()));
                                                     v.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
                                                         (void) mavlink_msg_component_metadata_pack_chan(s, c, ch, m, 0, _generalCrc, uri);
                                                     });
                                                 }
                                                 // True is returned whether or not a message was
                                                 // sent; with sendNow false the call sends nothing.
                                                 return true;
                                             });
    }
    if (!_linked.scripted->startUdp(static_cast<UDPConfiguration *>(_linked.config.get())->localPort())) {
        return false;
    }
    // Sent at once, so the station need not wait for the first heartbeat interval. The 13 looked
    // up below is the system id set in the options.
    _linked.scripted->sendHeartbeat();
    if (!QTest::qWaitFor([]() { return MultiVehicleManager::instance()->getVehicleById(13) != nullptr; }, 10000)) {
        return false;
    }
    _linked.vehicle = MultiVehicleManager::instance()->getVehicleById(13);
    _linked.vehicle->ftpManager()->setAckTimeout(500);
    return true;
}

void tst_ComponentInformation::metadataOverFtpAndHttp_data()
{
    QTest::addColumn<bool>("primaryCrcWrong");
    // This row has to stay first. It expects the fallback file to be missing from the cache, which
    // is emptied only once, in initTestCase; after the other row the file would still be there
    // from that run.
    QTest::newRow("primary file good") << false;
    QTest::newRow("primary file fails its CRC, fallback used") << true;
}

void tst_ComponentInformation::metadataOverFtpAndHttp()
{
    QFETCH(bool, primaryCrcWrong);
    const QByteArray primary = parameterJson(QStringLiteral("From the primary file"));
    const QByteArray fallback = parameterJson(QStringLiteral("From the fallback file"));
    _http->setRoute(QStringLiteral("/params.json"), HttpTestServer::Response::ok(primary, "application/json"));
    _http->setRoute(QStringLiteral("/fallback/params.json"), HttpTestServer::Response::ok(fallback, "application/json"));
    // The served file is intact; only its announced CRC is off by one. The general file's own CRC
    // is computed over its final contents and is right in both rows, so the parameter file is the
    // only one that can be refused.
    const uint32_t primaryCrc = MOXCrc32::standard(primary) + (primaryCrcWrong ? 1 : 0);
    const QByteArray general = generalJson(_http->url(QStringLiteral("/params.json")).toString().toUtf8(), primaryCrc,
                                           _http->url(QStringLiteral("/fallback/params.json")).toString().toUtf8(), MOXCrc32::standard(fallback));
    // The path behind the bracket is the key under which the file is added to the FTP server
    // below; the two must match.
    _generalUri = QByteArrayLiteral("mftp://[;comp=1]/metadata/general.json");
    _generalCrc = MOXCrc32::standard(general);
    QVERIFY(_start(true));
    // Possible only now, since _start creates the FTP server. It is still early enough: the
    // initial connect sequence is switched off, so the download begins with the request below.
    _ftp->files.insert(QStringLiteral("/metadata/general.json"), general);

    ComponentInformationManager *manager = _linked.vehicle->compInfoManager();
    // The spy is attached before the request, so even an immediate completion is counted. The
    // count must be exactly 1.
    QSignalSpy complete(manager, &ComponentInformationManager::requestAllComplete);
    manager->requestAllComponentInformation();
    QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, 60000);

    QVERIFY(manager->isCompTypeSupported(COMP_METADATA_TYPE_PARAMETER));
    FactMetaData *metaData = manager->compInfoParam(MAV_COMP_ID_AUTOPILOT1)->factMetaDataForName(QStringLiteral("TEST_P001"),
                                                                                               FactMetaData::valueTypeInt32);
    QVERIFY(metaData);
    QCOMPARE(metaData->shortDescription(),
             primaryCrcWrong ? QStringLiteral("From the fallback file") : QStringLiteral("From the primary file"));
    QCOMPARE(metaData->rawUnits(), QStringLiteral("m"));

    // Only a file that matched its CRC is kept in the cache, under that CRC.
    ComponentInformationCache *cache = manager->fileCache();
    // The tag has to match the manager's own character for character: CRC as eight hex digits,
    // type as two digits, then 0. A CRC of 0x1234abcd gives "1234abcd_01_0".
    const QString primaryTag = QString::asprintf("%08x_%02i_%i", primaryCrc, int(COMP_METADATA_TYPE_PARAMETER), 0);
    const QString fallbackTag = QString::asprintf("%08x_%02i_%i", MOXCrc32::standard(fallback), int(COMP_METADATA_TYPE_PARAMETER), 0);
    // An empty path means not cached. With the wrong CRC the primary's tag must find nothing and
    // the fallback's must find a file; with the right CRC it is the other way round, which also
    // shows that the fallback is not fetched needlessly.
    QCOMPARE(cache->access(primaryTag).isEmpty(), primaryCrcWrong);
    QCOMPARE(cache->access(fallbackTag).isEmpty(), !primaryCrcWrong);
}

// Completion must be signalled even when there is nothing to fetch, or whatever waits for it would
// hang. The type then counts as unsupported, yet looking up a parameter nobody described still
// returns an object carrying its name.
void tst_ComponentInformation::vehicleWithoutMetadata()
{
    QVERIFY(_start(false));
    ComponentInformationManager *manager = _linked.vehicle->compInfoManager();
    QSignalSpy complete(manager, &ComponentInformationManager::requestAllComplete);
    manager->requestAllComponentInformation();
    QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, 60000);
    QVERIFY(!manager->isCompTypeSupported(COMP_METADATA_TYPE_PARAMETER));
    // Parameters still get metadata of their own.
    FactMetaData *metaData = manager->compInfoParam(MAV_COMP_ID_AUTOPILOT1)->factMetaDataForName(QStringLiteral("BATT_CAPACITY"),
                                                                                               FactMetaData::valueTypeInt32);
    QVERIFY(metaData);
    QCOMPARE(metaData->name(), QStringLiteral("BATT_CAPACITY"));
}

QTEST_GUILESS_MAIN(tst_ComponentInformation)
#include "tst_ComponentInformation.moc"
