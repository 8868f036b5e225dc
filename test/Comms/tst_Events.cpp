// The events protocol against the scripted vehicle over a real link: the vehicle announces its
// component metadata (an events file), sends EVENT and CURRENT_EVENT_SEQUENCE; events wait for
// the metadata, become status texts, feed the health and arming report; a gap in the sequence
// is requested again; a metadata file that does not parse loses nothing.

#include "MoxTestPaths.h"
#include "CommsTestSupport.h"
#include "EventHandler.h"
#include "HealthAndArmingCheckReport.h"
#include "MAVLinkEventManager.h"
#include "MAVLinkLib.h"
#include "QmlObjectListModel.h"
#include "ScriptedVehicle.h"
#include "ScriptedVehicleEvents.h"
#include "TestLogCapture.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryFile>
#include <QtCore/QUrl>
#include <QtCore/QtEndian>

using namespace CommsTestSupport;

namespace {

using ScriptedEventArgs::eventId;
using ScriptedEventArgs::logLevels;
using ScriptedEventArgs::put;

constexpr uint32_t positionMode = 196608;  // navigation mode group 1

QByteArray checkArguments(uint32_t modes, uint8_t healthIndex)
{
    QByteArray bytes;
    put<uint32_t>(bytes, modes);
    put<uint8_t>(bytes, healthIndex);
    return bytes;
}

} // namespace

class tst_Events : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void metadataEventsAndReport();
    void gapIsRequestedAgain();
    void appendedChecksAndFilters();
    void badMetadataLosesNothing();

private:
    QString _announcedEventsFile();
    void _sendReport();

    SharedLinkConfigurationPtr _config;
    std::unique_ptr<ScriptedVehicle> _vehicle;
    std::unique_ptr<ScriptedVehicleEvents> _events;
    std::unique_ptr<QObject> _owner;
    MAVLinkEventManager *_manager = nullptr;
    bool _px4 = true;
    uint32_t _customMode = positionMode;
    QList<QList<QVariant>> _texts;
};

void tst_Events::initTestCase()
{
    initApplication("tst_Events");
    qRegisterMetaType<mavlink_message_t>();
}

void tst_Events::init()
{
    _config = connectUdp(QStringLiteral("Events link"), freeUdpPort());
    QVERIFY(_config);
    ScriptedVehicle::Options options;
    options.heartbeatIntervalMs = 0;
    _vehicle = std::make_unique<ScriptedVehicle>(options);
    QVERIFY(_vehicle->startUdp(static_cast<UDPConfiguration *>(_config.get())->localPort()));
    _events = std::make_unique<ScriptedVehicleEvents>(*_vehicle, QStringLiteral(QT_TESTCASE_SOURCEDIR "/Comms/data/events_metadata.json"));
    // The link learns the vehicle as its peer from its first frame.
    _vehicle->sendHeartbeat();

    _owner = std::make_unique<QObject>();
    MAVLinkEventManager::Hooks hooks;
    hooks.vehicleId = []() { return 1u; };
    hooks.isPx4 = [this]() { return _px4; };
    hooks.effectiveCustomMode = [this]() { return _customMode; };
    hooks.primaryLink = [this]() { return LinkManager::instance()->sharedLinkInterfacePointerForLink(_config->link()); };
    hooks.sendMessage = [](LinkInterface *link, const mavlink_message_t &message) { return link->writeMessageThreadSafe(message); };
    _manager = new MAVLinkEventManager(hooks, _owner.get());
    (void) connect(_manager, &MAVLinkEventManager::statusTextMessageFromEvent, this,
                   [this](uint8_t compid, int severity, const QString &text, const QString &description) {
                       _texts.append({int(compid), severity, text, description});
                   });
    // The vehicle's message dispatch: events of component 1 go to its handler.
    (void) connect(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived, _manager,
                   [this](LinkInterface *, const mavlink_message_t &message) {
                       if (message.msgid == MAVLINK_MSG_ID_EVENT || message.msgid == MAVLINK_MSG_ID_CURRENT_EVENT_SEQUENCE
                           || message.msgid == MAVLINK_MSG_ID_RESPONSE_EVENT_ERROR) {
                           _manager->eventHandlerForCompId(message.compid)->handleEvents(message);
                       }
                   });
}

void tst_Events::cleanup()
{
    _owner.reset();
    _manager = nullptr;
    _events.reset();
    _vehicle.reset();
    _texts.clear();
    _px4 = true;
    _customMode = positionMode;
    resetLinkManager();
    _config.reset();
}

QString tst_Events::_announcedEventsFile()
{
    // Stands in for the component-information download: ask for COMPONENT_METADATA, read the
    // general metadata it names and take the events file from it.
    QSignalSpy messages(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived);
    LinkInterface *link = _config->link();
    mavlink_message_t request;
    mavlink_msg_command_long_pack_chan(MAVLinkProtocol::getSystemId(), MAVLinkProtocol::getComponentId(), link->mavlinkChannel(), &request, 1,
                                       1, MAV_CMD_REQUEST_MESSAGE, 0, MAVLINK_MSG_ID_COMPONENT_METADATA, 0, 0, 0, 0, 0, 0);
    if (!link->writeMessageThreadSafe(request)) {
        return QString();
    }
    QString uri;
    (void) QTest::qWaitFor([&]() {
        for (const QList<QVariant> &arguments : std::as_const(messages)) {
            const auto message = arguments[1].value<mavlink_message_t>();
            if (message.msgid == MAVLINK_MSG_ID_COMPONENT_METADATA) {
                mavlink_component_metadata_t metadata;
                mavlink_msg_component_metadata_decode(&message, &metadata);
                uri = QString::fromUtf8(metadata.uri, int(strnlen(metadata.uri, sizeof(metadata.uri))));
                return true;
            }
        }
        return false;
    }, 10000);
    QFile general(QUrl(uri).toLocalFile());
    if (!general.open(QIODevice::ReadOnly)) {
        return QString();
    }
    for (const QJsonValue &entry : QJsonDocument::fromJson(general.readAll()).object().value(QStringLiteral("metadataTypes")).toArray()) {
        if (entry.toObject().value(QStringLiteral("type")).toInt() == 4) {
            return QUrl(entry.toObject().value(QStringLiteral("uri")).toString()).toLocalFile();
        }
    }
    return QString();
}

void tst_Events::_sendReport()
{
    // GPS: no fix, an error in every mode group; RC: a warning in group 1; an info note.
    _events->sendEvent(eventId(200), logLevels(3), checkArguments(0x3, 3));
    _events->sendEvent(eventId(201), logLevels(4), checkArguments(0x2, 7));
    _events->sendEvent(eventId(202), logLevels(6), checkArguments(0x2, 0));
    QByteArray health;
    put<uint8_t>(health, 0);
    put<uint8_t>(health, 1);
    put<uint64_t>(health, 0x89);  // present: none, gps, remote control
    put<uint64_t>(health, 0x8);   // error: gps
    put<uint64_t>(health, 0);
    _events->sendEvent(eventId(301), logLevels(6), health);
    QByteArray summary;
    put<uint8_t>(summary, 0);
    put<uint8_t>(summary, 1);
    put<uint64_t>(summary, 0x8);   // arming error: gps
    put<uint64_t>(summary, 0x80);  // arming warning: remote control
    put<uint32_t>(summary, 0x1);   // can arm in group 0
    put<uint32_t>(summary, 0x3);   // can run in groups 0 and 1
    _events->sendEvent(eventId(300), logLevels(6), summary);
}

void tst_Events::metadataEventsAndReport()
{
    // Events sent before the metadata is known wait for it.
    QByteArray altitude;
    put<float>(altitude, 12.34f);
    _events->sendEvent(eventId(100), logLevels(6), altitude);
    EventHandler *handler = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((handler = _manager->existingEventHandler(1)) && handler->pendingEventCount() == 1, 10000);
    QVERIFY(_texts.isEmpty());

    const QString eventsFile = _announcedEventsFile();
    QCOMPARE(eventsFile, QStringLiteral(QT_TESTCASE_SOURCEDIR "/Comms/data/events_metadata.json"));
    QVERIFY(handler->setMetadata(eventsFile));
    QCOMPARE(handler->pendingEventCount(), 0);
    QCOMPARE(_texts.size(), 1);
    QCOMPARE(_texts[0][1].toInt(), 6);
    QCOMPARE(_texts[0][2].toString(),
             QStringLiteral("Ready, altitude 12.3m <a href=\"param://MIS_TAKEOFF_ALT\">MIS_TAKEOFF_ALT</a> &amp; &lt;go&gt;"));
    QCOMPARE(_texts[0][3].toString(), QStringLiteral("See <a href=\"https://example.invalid/doc\">the manual</a>"));
    QVERIFY(handler->healthAndArmingChecksSupported());
    QCOMPARE(handler->getModeGroup(positionMode), 1);
    QCOMPARE(handler->getModeGroup(12345), -1);

    HealthAndArmingCheckReport *report = _manager->report();
    QSignalSpy updated(report, &HealthAndArmingCheckReport::updated);
    _sendReport();
    QTRY_VERIFY_WITH_TIMEOUT(report->supported() && report->problemsForCurrentMode()->count() == 3, 10000);
    // Health and arming checks feed the report only.
    QCOMPARE(_texts.size(), 1);
    QCOMPARE(report->errorCount(), 1);
    QCOMPARE(report->warningCount(), 1);
    QVERIFY(report->hasWarningsOrErrors());
    QCOMPARE(report->gpsState(), QStringLiteral("red"));
    QCOMPARE(report->currentModeGroup(), 1);
    QCOMPARE(report->canArmModeGroups(), quint64(0x1));
    QCOMPARE(report->canRunModeGroups(), quint64(0x3));
    auto *gps = qobject_cast<HealthAndArmingCheckProblem *>(report->problemsForCurrentMode()->get(0));
    QCOMPARE(gps->message(), QStringLiteral("No GPS fix"));
    QCOMPARE(gps->description(), QStringLiteral("Wait for a fix.<br/>Move outside."));
    QCOMPARE(gps->severity(), QStringLiteral("error"));

    report->acknowledgeAllWarnings();
    QCOMPARE(report->warningCount(), 0);
    QCOMPARE(report->errorCount(), 1);
    // The next report keeps the acknowledgement of the same warning.
    _sendReport();
    QTRY_VERIFY_WITH_TIMEOUT(updated.count() >= 10, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(report->problemsForCurrentMode()->count(), 3, 10000);
    QCOMPARE(report->warningCount(), 0);

    // Manual mode (group 0): only the GPS check applies.
    _customMode = 65536;
    _manager->refreshReports();
    QCOMPARE(report->currentModeGroup(), 0);
    QCOMPARE(report->problemsForCurrentMode()->count(), 1);
}

void tst_Events::gapIsRequestedAgain()
{
    _manager->eventHandlerForCompId(1)->setMetadata(QStringLiteral(QT_TESTCASE_SOURCEDIR "/Comms/data/events_metadata.json"));
    const auto counter = [](uint16_t n) {
        QByteArray bytes;
        put<uint16_t>(bytes, n);
        return bytes;
    };
    _events->sendEvent(eventId(104), logLevels(6), counter(0));
    _events->sendEvent(eventId(104), logLevels(6), counter(1));
    QTRY_COMPARE_WITH_TIMEOUT(_texts.size(), 2, 10000);
    // Two events lost on the way; the third arrives and reveals the gap.
    _events->dropNext(2);
    _events->sendEvent(eventId(104), logLevels(6), counter(2));
    _events->sendEvent(eventId(104), logLevels(6), counter(3));
    _events->sendEvent(eventId(104), logLevels(6), counter(4));
    QTRY_COMPARE_WITH_TIMEOUT(_texts.size(), 5, 10000);
    QCOMPARE(_events->requests().first(), (QPair<uint16_t, uint16_t>(2, 3)));
    QStringList texts;
    for (const QList<QVariant> &text : std::as_const(_texts)) {
        texts.append(text[2].toString());
    }
    for (int n = 0; n < 5; ++n) {
        QVERIFY2(texts.contains(QStringLiteral("Event number %1").arg(n)), qPrintable(texts.join(QLatin1Char('|'))));
    }

    // Events lost at the end show in the current sequence and are asked for too.
    _events->dropNext(1);
    _events->sendEvent(eventId(104), logLevels(6), counter(5));
    _events->sendCurrentSequence();
    QTRY_COMPARE_WITH_TIMEOUT(_texts.size(), 6, 10000);
    QCOMPARE(_texts.last()[2].toString(), QStringLiteral("Event number 5"));
}

void tst_Events::appendedChecksAndFilters()
{
    EventHandler *handler = _manager->eventHandlerForCompId(1);
    QVERIFY(handler->setMetadata(QStringLiteral(QT_TESTCASE_SOURCEDIR "/Comms/data/events_metadata.json")));
    _sendReport();
    QTRY_VERIFY_WITH_TIMEOUT(_manager->report()->supported(), 10000);

    // "Arming denied" for position mode: the error and the warning of group 1, one line each.
    QByteArray mode;
    put<uint32_t>(mode, positionMode);
    _events->sendEvent(eventId(102), logLevels(3), mode);
    QTRY_COMPARE_WITH_TIMEOUT(_texts.size(), 1, 10000);
    QCOMPARE(_texts[0][1].toInt(), 3);
    QCOMPARE(_texts[0][2].toString(), QStringLiteral("Arming denied\n- No GPS fix\n- RC not calibrated\n"));

    // Manual mode: a single check, on its own line.
    QByteArray manual;
    put<uint32_t>(manual, 65536);
    _events->sendEvent(eventId(102), logLevels(3), manual);
    QTRY_COMPARE_WITH_TIMEOUT(_texts.size(), 2, 10000);
    QCOMPARE(_texts[1][2].toString(), QStringLiteral("Arming denied\nNo GPS fix"));

    // Debug events are not shown; "[cal]" texts are dropped for PX4 only. A counter event
    // marks when the vehicle's earlier events have all been handled.
    _events->sendEvent(eventId(101), logLevels(7));
    QByteArray side;
    put<uint8_t>(side, 1);
    _events->sendEvent(eventId(103), logLevels(6), side);
    _events->sendEvent(eventId(104), logLevels(6), QByteArray(2, '\0'));
    QTRY_COMPARE_WITH_TIMEOUT(_texts.size(), 3, 10000);
    QCOMPARE(_texts[2][2].toString(), QStringLiteral("Event number 0"));
    _px4 = false;
    _events->sendEvent(eventId(103), logLevels(6), side);
    QTRY_COMPARE_WITH_TIMEOUT(_texts.size(), 4, 10000);
    QCOMPARE(_texts[3][2].toString(), QStringLiteral("[cal] side nose down"));
}

void tst_Events::badMetadataLosesNothing()
{
    _events->sendEvent(eventId(104), logLevels(6), QByteArray(2, '\0'));
    EventHandler *handler = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((handler = _manager->existingEventHandler(1)) && handler->pendingEventCount() == 1, 10000);

    QTemporaryFile broken;
    QVERIFY(broken.open());
    broken.write(R"({"components": {"1": {"event_groups": {"default": {"events": {"7": {"name": "x", "arguments": [{"type": "no_such_enum"}]}}}}}}})");
    broken.close();
    TestLogCapture capture;
    QVERIFY(!handler->setMetadata(broken.fileName()));
    QVERIFY(capture.contains(QStringLiteral("Failed to load events JSON metadata file")));
    QCOMPARE(handler->pendingEventCount(), 1);
    QVERIFY(!handler->setMetadata(QStringLiteral("/nonexistent/events.json")));

    // An event of an id the metadata does not know is dropped with a warning.
    QVERIFY(handler->setMetadata(QStringLiteral(QT_TESTCASE_SOURCEDIR "/Comms/data/events_metadata.json")));
    QCOMPARE(_texts.size(), 1);
    _events->sendEvent(eventId(999), logLevels(6));
    QTRY_VERIFY_WITH_TIMEOUT(capture.contains(QStringLiteral("Got Event w/o known metadata")), 10000);
    QCOMPARE(_texts.size(), 1);
}

QTEST_GUILESS_MAIN(tst_Events)
#include "tst_Events.moc"
