/*
 * Runs source table fetches against casters on loopback and checks status, error text, model rows,
 * cache and credential warning. Most tests script the caster's answer, call fetch() and wait for a
 * status; the last one talks to rtklib's str2str instead. Network traffic needs the real event
 * loop, while timeouts and cache age follow a manual scheduler that the tests advance themselves.
 * Where a timeout depends on received data, a test must therefore let the data arrive first and
 * advance the scheduler afterwards.
 */
#include "ManualRuntimeScheduler.h"
#include "NTRIPSourceTableController.h"
#include "NTRIPSourceTableModel.h"
#include "NTRIPTestCasters.h"
#include "TestLogCapture.h"

#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <functional>

using FetchStatus = NTRIPSourceTableController::FetchStatus;

namespace {

/// A caster on loopback that answers each request with a scripted behaviour.
class CasterStub : public QObject
{
public:
    using Responder = std::function<void(QTcpSocket *)>;

    explicit CasterStub(Responder responder) : _responder(std::move(responder))
    {
        connect(&_server, &QTcpServer::newConnection, this, [this]() {
            // One newConnection signal can stand for several waiting connections, so the loop
            // takes them until none is left.
            while (QTcpSocket *socket = _server.nextPendingConnection()) {
                sockets.append(socket);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { _read(socket); });
            }
        });
    }

    // Port 0 lets the system pick a free port, so port() is useful only after listen() has
    // succeeded.
    bool listen() { return _server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return _server.serverPort(); }

    // One entry for each complete request header, in order of arrival. The tests count them to
    // tell a new request from an answer out of the cache.
    QList<QByteArray> requests;
    // The server owns the sockets; a QPointer turns null when its socket is deleted, so a test can
    // still look at a dropped connection.
    QList<QPointer<QTcpSocket>> sockets;

private:
    // Collects bytes until the blank line that ends a request header, because one request may
    // arrive in several reads. Only then is the request recorded and the responder called;
    // clearing the pending bytes lets a later request on the same socket start afresh.
    void _read(QTcpSocket *socket)
    {
        QByteArray &pending = _pending[socket];
        pending += socket->readAll();
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        requests.append(pending.left(end + 4));
        pending.clear();
        _responder(socket);
    }

    QTcpServer _server;
    Responder _responder;
    // Bytes of unfinished requests, kept apart by socket so that parallel connections do not mix.
    QHash<QTcpSocket *, QByteArray> _pending;
};

// Builds one record in which only the name and the position vary. Coordinates get two decimals, so
// 13.4 is sent as "13.40"; the fixed fields are what the expected details texts are made of.
QByteArray strLine(const QByteArray &mountpoint, double lat, double lon)
{
    return "STR;" + mountpoint + ";" + mountpoint + ";RTCM 3.2;1005(10);2;GPS+GLO;EUREF;DEU;" + QByteArray::number(lat, 'f', 2) + ";"
           + QByteArray::number(lon, 'f', 2) + ";0;0;sNTRIP;none;B;N;9600;\r\n";
}

// Four mountpoints in an order that is not sorted by distance, so that sorting becomes visible.
// NOWHERE has latitude 91, outside the valid range of -90 to 90, and the CAS record must not be
// counted as a mountpoint.
QByteArray table()
{
    return strLine("FAR", 48.0, 11.0) + strLine("NEAR", 52.5, 13.4) + strLine("NOWHERE", 91.0, 13.4) + strLine("MID", 50.0, 8.0)
           + "CAS;caster.example;2101;Caster;Op;0;DEU;50;8;\r\nENDSOURCETABLE\r\n";
}

// Content-Length is taken from the body, so the header fits whatever table a test passes.
QByteArray sourceTableResponse(const QByteArray &body)
{
    return "SOURCETABLE 200 OK\r\nServer: Stub/1.0\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\n\r\n" + body;
}

// Reads the rows through the given model, so the names come in the order a view would show, not
// necessarily that of the table.
QStringList mountpointsInViewOrder(QAbstractItemModel *model)
{
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row) {
        names.append(model->index(row, 0).data(NTRIPSourceTableModel::MountpointRole).toString());
    }
    return names;
}

} // namespace

class NTRIPSourceTableControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fetchParsesAndSortsByDistance();
    void chunkedHttpAnswer();
    void cacheForSixtySeconds();
    void sameSettingsWhileRunningOnlyMovesSortPosition();
    void credentialChangeRestartsAndUpdatesWarning();
    void endLineRules();
    void endLineSplitOverChunksIsFound();
    void tooLargeTableFails();
    void closeWithoutEndLineIsContentError();
    void timeoutWithoutAnswer();
    void timeoutAfterStatusLineWhenDataStops();
    void casterErrorAndValidation_data();
    void casterErrorAndValidation();
    void failedFetchEmptiesModelAndCache();
    void cancelReturnsToIdle();
    void tableWithoutMountpointsIsAnError();
    void settingsChangeClearsWhatNoLongerHolds();
    void str2strSourceTable_data();
    void str2strSourceTable();

private:
    NTRIPConnectionConfig config(quint16 port) const;
    bool waitForStatus(FetchStatus status) const;

    ManualRuntimeScheduler *_scheduler = nullptr;
    NTRIPSourceTableController *_controller = nullptr;
};

void NTRIPSourceTableControllerTest::init()
{
    // Qt Test calls init() before each test function and each data row, so no cache, status or
    // scheduled timeout carries over from one to the next.
    _scheduler = new ManualRuntimeScheduler();
    _controller = new NTRIPSourceTableController(nullptr, _scheduler);
}

void NTRIPSourceTableControllerTest::cleanup()
{
    // The controller was given the scheduler's pointer, so it is deleted first and the scheduler
    // outlives it.
    delete _controller;
    delete _scheduler;
}

NTRIPConnectionConfig NTRIPSourceTableControllerTest::config(quint16 port) const
{
    NTRIPConnectionConfig connection;
    connection.host = QStringLiteral("127.0.0.1");
    connection.port = port;
    return connection;
}

// Polls while the event loop runs, which the sockets need to make progress. The 20 s are real
// time, separate from the manual scheduler, and only bound how long a failing test can take.
bool NTRIPSourceTableControllerTest::waitForStatus(FetchStatus status) const
{
    return QTest::qWaitFor([this, status]() { return _controller->fetchStatus() == status; }, 20000);
}

void NTRIPSourceTableControllerTest::fetchParsesAndSortsByDistance()
{
    CasterStub caster([](QTcpSocket *socket) {
        socket->write(sourceTableResponse(table()));
        socket->disconnectFromHost();
    });
    QVERIFY(caster.listen());

    // The spy exists before the fetch, so it counts both changes: to InProgress and then to
    // Success.
    QSignalSpy statusChanged(_controller, &NTRIPSourceTableController::fetchStatusChanged);
    _controller->fetch(config(caster.port()), QGeoCoordinate(52.52, 13.40));
    // The status changes inside fetch() itself, before the event loop has run.
    QCOMPARE(_controller->fetchStatus(), FetchStatus::InProgress);
    QVERIFY(waitForStatus(FetchStatus::Success));
    QCOMPARE(_controller->fetchError(), QString());
    QCOMPARE(statusChanged.count(), 2);

    QCOMPARE(caster.requests.size(), 1);
    // The space after the slash shows that the path is exactly "/".
    QVERIFY2(caster.requests[0].startsWith("GET / "), caster.requests[0].constData());

    QAbstractItemModel *model = _controller->mountpointModel();
    QCOMPARE(model->property("count").toInt(), 4);
    // From 52.52, 13.40 the nearest is NEAR, then MID, then FAR; NOWHERE comes last because its
    // position is not valid.
    QCOMPARE(mountpointsInViewOrder(model), (QStringList{"NEAR", "MID", "FAR", "NOWHERE"}));
    // NEAR lies 0.02 degrees of latitude away; at about 111 km per degree that gives 2.2 km.
    QCOMPARE(model->index(0, 0).data(NTRIPSourceTableModel::DetailsRole).toString(),
             QStringLiteral("RTCM 3.2 · GPS+GLO · DEU · 9600 bps · 2.2 km"));
}

void NTRIPSourceTableControllerTest::chunkedHttpAnswer()
{
    CasterStub caster([](QTcpSocket *socket) {
        const QByteArray body = table();
        QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: gnss/sourcetable\r\nTransfer-Encoding: chunked\r\n\r\n";
        // Chunk sizes are written in hexadecimal, so a full chunk of 100 bytes starts with "64".
        // The cuts fall inside records, and no closing chunk of size zero is sent.
        for (qsizetype at = 0; at < body.size(); at += 100) {
            const QByteArray piece = body.mid(at, 100);
            answer += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        }
        socket->write(answer); // the end line completes the fetch before the last chunk
    });
    QVERIFY(caster.listen());
    _controller->fetch(config(caster.port()));
    QVERIFY(waitForStatus(FetchStatus::Success));
    // The fetch was given no position, so the rows keep the order of the table.
    QCOMPARE(mountpointsInViewOrder(_controller->mountpointModel()), (QStringList{"FAR", "NEAR", "NOWHERE", "MID"}));
}

void NTRIPSourceTableControllerTest::cacheForSixtySeconds()
{
    // The socket stays open after the answer, so the fetch has to complete on the table itself,
    // not on a close.
    CasterStub caster([](QTcpSocket *socket) { socket->write(sourceTableResponse(table())); });
    QVERIFY(caster.listen());
    TestLogCapture log({QStringLiteral("GPS.NTRIPSourceTableController")});

    _controller->fetch(config(caster.port()), QGeoCoordinate(52.52, 13.40));
    QVERIFY(waitForStatus(FetchStatus::Success));
    QCOMPARE(mountpointsInViewOrder(_controller->mountpointModel()).first(), QStringLiteral("NEAR"));

    // 30 s later, same settings: no request, only the distances and the order change.
    _scheduler->advanceMs(30000);
    NTRIPConnectionConfig sameCaster = config(caster.port());
    sameCaster.mountpoint = QStringLiteral("OTHER"); // the mountpoint is not part of the cache key
    _controller->fetch(sameCaster, QGeoCoordinate(48.0, 11.0));
    // No wait is needed: an answer from the cache sets the status within the call.
    QCOMPARE(_controller->fetchStatus(), FetchStatus::Success);
    // The new position is that of FAR, whose distance is now zero.
    QCOMPARE(mountpointsInViewOrder(_controller->mountpointModel()).first(), QStringLiteral("FAR"));
    QCOMPARE(log.count(QStringLiteral("Source table cache hit, age:")), 1);
    // Gives an unwanted request time to reach the caster; without the wait the count could be 1
    // merely because no event had been handled yet.
    QTest::qWait(100);
    QCOMPARE(caster.requests.size(), 1);

    // 60 s after the fetch the table is loaded again.
    _scheduler->advanceMs(30000);
    _controller->fetch(config(caster.port()), QGeoCoordinate(48.0, 11.0));
    // The age is exactly 30 + 30 = 60 s, which is already too old, and the cache hit in between
    // did not renew it.
    QCOMPARE(_controller->fetchStatus(), FetchStatus::InProgress);
    QTRY_COMPARE_WITH_TIMEOUT(caster.requests.size(), 2, 20000);
    QVERIFY(waitForStatus(FetchStatus::Success));
}

void NTRIPSourceTableControllerTest::sameSettingsWhileRunningOnlyMovesSortPosition()
{
    // Lets the test write more data after the responder has returned, and shows by being set that
    // the request has arrived. It is declared before the caster because the responder keeps a
    // reference to it.
    QPointer<QTcpSocket> held;
    CasterStub caster([&held](QTcpSocket *socket) {
        held = socket;
        // The table is begun but not ended, so the fetch is still running when the second call
        // comes.
        socket->write("SOURCETABLE 200 OK\r\n\r\n" + strLine("NEAR", 52.5, 13.4));
    });
    QVERIFY(caster.listen());
    _controller->fetch(config(caster.port()), QGeoCoordinate(48.0, 11.0));
    QTRY_VERIFY_WITH_TIMEOUT(held, 20000);
    _controller->fetch(config(caster.port()), QGeoCoordinate(52.52, 13.40));
    QCOMPARE(_controller->fetchStatus(), FetchStatus::InProgress);
    held->write(strLine("FAR", 48.0, 11.0) + "ENDSOURCETABLE\r\n");
    QVERIFY(waitForStatus(FetchStatus::Success));
    // A restart would have sent a second request.
    QCOMPARE(caster.requests.size(), 1);
    // Seen from the first position FAR would lead; NEAR in front shows that the position of the
    // second call is used.
    QCOMPARE(mountpointsInViewOrder(_controller->mountpointModel()), (QStringList{"NEAR", "FAR"}));
}

void NTRIPSourceTableControllerTest::credentialChangeRestartsAndUpdatesWarning()
{
    CasterStub caster([](QTcpSocket *) {}); // never answers
    QVERIFY(caster.listen());
    QSignalSpy warningChanged(_controller, &NTRIPSourceTableController::securityWarningChanged);
    // Capturing starts before the first fetch, so the password check at the end covers every fetch
    // of this test.
    TestLogCapture log;

    NTRIPConnectionConfig connection = config(caster.port());
    connection.username = QStringLiteral("user");
    _controller->fetch(connection);
    QTRY_COMPARE_WITH_TIMEOUT(caster.requests.size(), 1, 20000);
    // A user name without a password is enough to raise the warning.
    QCOMPARE(warningChanged.count(), 1);
    QCOMPARE(_controller->securityWarning(), QStringLiteral("Credentials are being sent without TLS encryption."));
    QCOMPARE(log.count(QStringLiteral("Sending source-table credentials without TLS"), QtWarningMsg), 1);

    // The new password makes these different settings, so the running fetch is replaced instead of
    // kept.
    connection.password = QStringLiteral("secret");
    _controller->fetch(connection);
    QTRY_COMPARE_WITH_TIMEOUT(caster.requests.size(), 2, 20000);
    QCOMPARE(warningChanged.count(), 1); // still a warning: not announced again
    QVERIFY(caster.requests[1].contains("Authorization: Basic "));
    // The first connection was dropped when the new fetch began.
    QTRY_VERIFY_WITH_TIMEOUT(caster.sockets[0].isNull() || (caster.sockets[0]->state() == QAbstractSocket::UnconnectedState), 20000);

    connection.username.clear();
    connection.password.clear();
    _controller->fetch(connection);
    // One change when the warning appeared and one now that it is cleared, which happens within
    // the call.
    QCOMPARE(warningChanged.count(), 2);
    QCOMPARE(_controller->securityWarning(), QString());
    // The password never reaches a log line.
    for (const TestLogCapture::Message &message : log.messages()) {
        QVERIFY(!message.text.contains(QStringLiteral("secret")));
    }
}

void NTRIPSourceTableControllerTest::endLineRules()
{
    QPointer<QTcpSocket> held;
    CasterStub caster([&held](QTcpSocket *socket) {
        held = socket;
        socket->write("SOURCETABLE 200 OK\r\n\r\n");
    });
    QVERIFY(caster.listen());
    _controller->fetch(config(caster.port()));
    QTRY_VERIFY_WITH_TIMEOUT(held, 20000);

    // The word inside a record, or with more text on its line, does not end the table.
    held->write("STR;ENDSOURCETABLE;x;RTCM 3;;2;GPS;NET;DEU;50.0;8.0;0;0;g;none;B;N;9600;\r\nENDSOURCETABLES\r\n xENDSOURCETABLE\r\n");
    held->flush();
    // Lets the text reach the controller first; otherwise InProgress would prove nothing.
    QTest::qWait(300);
    QCOMPARE(_controller->fetchStatus(), FetchStatus::InProgress);

    // The end line without a line feed completes at once.
    held->write("ENDSOURCETABLE");
    QVERIFY(waitForStatus(FetchStatus::Success));
    // The record whose mountpoint is named like the end line is an ordinary row; the two stray
    // lines add none.
    QCOMPARE(mountpointsInViewOrder(_controller->mountpointModel()), (QStringList{"ENDSOURCETABLE"}));
}

void NTRIPSourceTableControllerTest::endLineSplitOverChunksIsFound()
{
    QPointer<QTcpSocket> held;
    CasterStub caster([&held](QTcpSocket *socket) {
        held = socket;
        // The record ends with a line feed, so "ENDSOURCE" starts a line of its own but is only
        // the first part of the end line.
        socket->write("SOURCETABLE 200 OK\r\n\r\n" + strLine("A", 1, 1) + "ENDSOURCE");
    });
    QVERIFY(caster.listen());
    _controller->fetch(config(caster.port()));
    QTRY_VERIFY_WITH_TIMEOUT(held, 20000);
    QTest::qWait(200);
    QCOMPARE(_controller->fetchStatus(), FetchStatus::InProgress);
    // Flushing and pausing after each byte makes it likely that the letters arrive in separate
    // reads, so the end line has to be recognised across pieces.
    for (const char c : QByteArray("TABLE\r\n")) {
        held->write(QByteArray(1, c));
        held->flush();
        QTest::qWait(20);
    }
    QVERIFY(waitForStatus(FetchStatus::Success));
    QCOMPARE(_controller->sourceModel()->count(), 1);
}

void NTRIPSourceTableControllerTest::tooLargeTableFails()
{
    CasterStub caster([](QTcpSocket *socket) {
        QByteArray body;
        const QByteArray line = strLine("BIG", 50.0, 8.0);
        body.reserve(8 * 1024 * 1024 + line.size() * 2);
        // Stops at the first size of at least 8 * 1024 * 1024 = 8388608 bytes. The end line added
        // afterwards lies beyond that, so the fetch must fail although the table is properly
        // ended.
        while (body.size() < 8 * 1024 * 1024) {
            body += line;
        }
        body += "ENDSOURCETABLE\r\n";
        socket->write("SOURCETABLE 200 OK\r\n\r\n" + body);
    });
    QVERIFY(caster.listen());
    _controller->fetch(config(caster.port()));
    QVERIFY(waitForStatus(FetchStatus::Error));
    QCOMPARE(_controller->fetchError(), QStringLiteral("Source table too large (exceeds 8 MB)"));
    // None of the records received before the limit reach the model.
    QCOMPARE(_controller->sourceModel()->count(), 0);
}

void NTRIPSourceTableControllerTest::closeWithoutEndLineIsContentError()
{
    CasterStub caster([](QTcpSocket *socket) {
        // Two good records and a short one, then a close: closing the connection does not stand in
        // for the end line, and the good records are not shown either.
        socket->write("SOURCETABLE 200 OK\r\n\r\n" + strLine("A", 1, 1) + strLine("B", 2, 2) + "STR;broken;\r\n");
        socket->disconnectFromHost();
    });
    QVERIFY(caster.listen());
    _controller->fetch(config(caster.port()));
    QVERIFY(waitForStatus(FetchStatus::Error));
    QCOMPARE(_controller->fetchError(), QStringLiteral("Response does not contain a valid source table"));
    QCOMPARE(_controller->sourceModel()->count(), 0);
}

void NTRIPSourceTableControllerTest::timeoutWithoutAnswer()
{
    CasterStub caster([](QTcpSocket *) {});
    QVERIFY(caster.listen());
    _controller->fetch(config(caster.port()));
    // The request has arrived before the scheduler moves, so the timeout is measured while waiting
    // for the answer.
    QTRY_COMPARE_WITH_TIMEOUT(caster.requests.size(), 1, 20000);
    // 9999 ms is still in time and one more makes the full 10000 ms. The status can be checked at
    // once because advancing the scheduler runs the timeout within the call.
    _scheduler->advanceMs(9999);
    QCOMPARE(_controller->fetchStatus(), FetchStatus::InProgress);
    _scheduler->advanceMs(1);
    QCOMPARE(_controller->fetchStatus(), FetchStatus::Error);
    QCOMPARE(_controller->fetchError(), QStringLiteral("Source table request timed out"));
    QVERIFY(!_controller->isFetching());
}

// A caster that sends its status line and then stalls without closing must not leave the fetch
// running for ever; each piece of data gives it another ten seconds.
void NTRIPSourceTableControllerTest::timeoutAfterStatusLineWhenDataStops()
{
    QPointer<QTcpSocket> held;
    CasterStub caster([&held](QTcpSocket *socket) {
        held = socket;
        socket->write("HTTP/1.1 200 OK\r\n");
    });
    QVERIFY(caster.listen());
    _controller->fetch(config(caster.port()));
    QTRY_VERIFY_WITH_TIMEOUT(held, 20000);
    // The status line has to be read before the scheduler moves, as received data starts the ten
    // seconds again.
    QTest::qWait(200);
    _scheduler->advanceMs(10000);
    QCOMPARE(_controller->fetchStatus(), FetchStatus::Error);
    QCOMPARE(_controller->fetchError(), QStringLiteral("Source table request timed out"));

    // With the table begun: 10 s without more data also time out, data in between re-arms.
    held.clear();
    CasterStub slow([&held](QTcpSocket *socket) {
        held = socket;
        socket->write("SOURCETABLE 200 OK\r\n\r\n" + strLine("A", 1, 1));
    });
    QVERIFY(slow.listen());
    _controller->fetch(config(slow.port()));
    // The pointer was cleared above, so only a connection to the second caster can end this wait.
    QTRY_VERIFY_WITH_TIMEOUT(held, 20000);
    QTest::qWait(200);
    _scheduler->advanceMs(9000);
    held->write(strLine("B", 2, 2));
    // Without this wait the next 9 s could pass before record B is read, and the old deadline at
    // 10 s would strike.
    QTest::qWait(200);
    _scheduler->advanceMs(9000);
    // 18 s have passed in all but only 9 s since record B; the next second completes the ten.
    QCOMPARE(_controller->fetchStatus(), FetchStatus::InProgress);
    _scheduler->advanceMs(1000);
    QCOMPARE(_controller->fetchStatus(), FetchStatus::Error);
    QCOMPARE(_controller->fetchError(), QStringLiteral("Source table request timed out"));
}

void NTRIPSourceTableControllerTest::casterErrorAndValidation_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("mountpoint");
    QTest::addColumn<QString>("error");
    QTest::newRow("unauthorized") << QByteArray("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n") << QString()
                                  << QStringLiteral("Authentication failed (401): check username and password");
    // The name is refused for its space, so the empty answer plays no part.
    QTest::newRow("mountpoint with a space") << QByteArray() << QStringLiteral("MY MOUNT")
                                             << QStringLiteral("Invalid mountpoint name (contains spaces)");
}

void NTRIPSourceTableControllerTest::casterErrorAndValidation()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, mountpoint);
    QFETCH(QString, error);
    CasterStub caster([answer](QTcpSocket *socket) {
        socket->write(answer);
        socket->disconnectFromHost();
    });
    QVERIFY(caster.listen());
    NTRIPConnectionConfig connection = config(caster.port());
    connection.mountpoint = mountpoint;
    _controller->fetch(connection);
    QVERIFY(waitForStatus(FetchStatus::Error));
    QCOMPARE(_controller->fetchError(), error);
}

void NTRIPSourceTableControllerTest::failedFetchEmptiesModelAndCache()
{
    // The responder holds a reference, so changing this flag later switches the running caster
    // from a table to a 503 answer.
    bool answer = true;
    CasterStub caster([&answer](QTcpSocket *socket) {
        if (answer) {
            socket->write(sourceTableResponse(table()));
        } else {
            socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
            socket->disconnectFromHost();
        }
    });
    QVERIFY(caster.listen());
    _controller->fetch(config(caster.port()));
    QVERIFY(waitForStatus(FetchStatus::Success));
    QCOMPARE(_controller->sourceModel()->count(), 4);

    // Another caster setting fails: the model is emptied and the cache forgotten.
    NTRIPConnectionConfig broken = config(caster.port());
    broken.host = QStringLiteral("bad host");
    // The model is handled here as a QAbstractItemModel, which declares no countChanged, so the
    // signal is named by string instead of by member pointer.
    QSignalSpy countChanged(_controller->mountpointModel(), SIGNAL(countChanged()));
    _controller->fetch(broken);
    // A host with a space is refused within the call, without any network traffic to wait for.
    QCOMPARE(_controller->fetchStatus(), FetchStatus::Error);
    QCOMPARE(_controller->fetchError(), QStringLiteral("Invalid host (contains spaces)"));
    QCOMPARE(_controller->sourceModel()->count(), 0);
    // Going from four rows to none is announced once.
    QCOMPARE(countChanged.count(), 1);

    // The old settings are asked again, not answered from the cache.
    answer = false;
    _controller->fetch(config(caster.port()));
    // These settings succeeded before and the scheduler has not moved since, so a kept cache would
    // have given Success here.
    QCOMPARE(_controller->fetchStatus(), FetchStatus::InProgress);
    QVERIFY(waitForStatus(FetchStatus::Error));
    // One request for the table and one for the 503; the refused host sent none.
    QCOMPARE(caster.requests.size(), 2);
}

void NTRIPSourceTableControllerTest::cancelReturnsToIdle()
{
    CasterStub caster([](QTcpSocket *) {});
    QVERIFY(caster.listen());
    _controller->fetch(config(caster.port()));
    // Cancelling is tried in the middle of a fetch, with the request sent and no answer yet.
    QTRY_COMPARE_WITH_TIMEOUT(caster.requests.size(), 1, 20000);
    _controller->cancel();
    QCOMPARE(_controller->fetchStatus(), FetchStatus::Idle);
    QVERIFY(!_controller->isFetching());
    // A timeout left behind could later turn Idle into Error.
    QCOMPARE(_scheduler->pendingTasks(), 0);
}

// A table that lists nothing to choose from says so, rather than showing an empty list.
void NTRIPSourceTableControllerTest::tableWithoutMountpointsIsAnError()
{
    CasterStub caster([](QTcpSocket *socket) {
        // The table is properly ended, so this is not the error for a missing end line. The STR
        // record has an empty name and does not count as a mountpoint.
        socket->write(sourceTableResponse("CAS;caster.example;2101;Caster;Op;0;DEU;50;8;\r\nSTR;;\r\nENDSOURCETABLE\r\n"));
        socket->disconnectFromHost();
    });
    QVERIFY(caster.listen());
    _controller->fetch(config(caster.port()));
    QVERIFY(waitForStatus(FetchStatus::Error));
    QCOMPARE(_controller->fetchError(), QStringLiteral("The caster's source table lists no mountpoints. Enter the mountpoint by hand."));
}

// What a fetch found holds for its settings only: a changed port clears an old error, a changed
// caster its table too, changed credentials the warning and the cache but not the table; a
// changed mountpoint or pin changes nothing.
void NTRIPSourceTableControllerTest::settingsChangeClearsWhatNoLongerHolds()
{
    CasterStub caster([](QTcpSocket *socket) {
        socket->write(sourceTableResponse(table()));
        socket->disconnectFromHost();
    });
    QVERIFY(caster.listen());
    NTRIPConnectionConfig connection = config(caster.port());
    // Credentials without TLS raise the warning whose removal is checked further down.
    connection.username = QStringLiteral("user");
    _controller->fetch(connection);
    QVERIFY(waitForStatus(FetchStatus::Success));
    QVERIFY(!_controller->securityWarning().isEmpty());

    QSignalSpy statusChanged(_controller, &NTRIPSourceTableController::fetchStatusChanged);
    connection.mountpoint = QStringLiteral("NEAR");
    connection.pinnedCertificate = QStringLiteral("sha256/abc");
    _controller->followSettings(connection);
    QCOMPARE(_controller->fetchStatus(), FetchStatus::Success);
    // Not even a passing change may be signalled.
    QCOMPARE(statusChanged.count(), 0);

    QSignalSpy warningChanged(_controller, &NTRIPSourceTableController::securityWarningChanged);
    connection.username.clear();
    _controller->followSettings(connection);
    QCOMPARE(_controller->fetchStatus(), FetchStatus::Idle);
    // The caster is still the same, so its four rows stay although the status is back to Idle.
    QCOMPARE(_controller->sourceModel()->count(), 4);
    QVERIFY(_controller->securityWarning().isEmpty());
    QCOMPARE(warningChanged.count(), 1);
    // Host and port are unchanged and the scheduler has not moved, so only a forgotten cache
    // explains a second request.
    _controller->fetch(connection);
    QVERIFY(waitForStatus(FetchStatus::Success));
    QCOMPARE(caster.requests.size(), 2); // not answered from the cache

    // A failure, then the port is changed: the failure's text no longer holds, nor the table.
    CasterStub failing([](QTcpSocket *socket) {
        socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
        socket->disconnectFromHost();
    });
    QVERIFY(failing.listen());
    _controller->fetch(config(failing.port()));
    QVERIFY(waitForStatus(FetchStatus::Error));
    QVERIFY(!_controller->fetchError().isEmpty());
    // followSettings() takes effect within the call and sends nothing by itself, so the checks
    // follow without a wait.
    _controller->followSettings(config(caster.port()));
    QCOMPARE(_controller->fetchStatus(), FetchStatus::Idle);
    QVERIFY(_controller->fetchError().isEmpty());

    _controller->fetch(config(caster.port()));
    QVERIFY(waitForStatus(FetchStatus::Success));
    _controller->followSettings(config(failing.port()));
    // The rows came from the caster on the other port and go as soon as the port changes.
    QCOMPARE(_controller->sourceModel()->count(), 0);
}

// Each row pairs the record handed to str2str with what the model must show. A bare line carries
// neither format nor position, so its details stay empty even though the test supplies a position.
void NTRIPSourceTableControllerTest::str2strSourceTable_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("configuredMountpoint");
    QTest::addColumn<QStringList>("mountpoints");
    QTest::addColumn<QString>("details");

    // The position equals the one passed to fetch(), hence "0.0 km" in the expected details.
    const QString record = QStringLiteral("MNT;RTCM 3.2;1005(10);2;GPS+GLO;DROVI;DEU;52.52;13.40;0;0;str2str;none;B;N;9600;");
    // The request asks for "/" whatever mountpoint is set; str2str answers an unknown one the same way.
    QTest::newRow("full record, no mountpoint set")
        << record << QString() << QStringList{QStringLiteral("MNT")} << QStringLiteral("RTCM 3.2 · GPS+GLO · DEU · 9600 bps · 0.0 km");
    QTest::newRow("full record, unknown mountpoint set")
        << record << QStringLiteral("NOPE") << QStringList{QStringLiteral("MNT")}
        << QStringLiteral("RTCM 3.2 · GPS+GLO · DEU · 9600 bps · 0.0 km");
    // Without a configured record str2str lists only "STR;MNT;": the mountpoint, nothing else.
    QTest::newRow("bare line") << QString() << QString() << QStringList{QStringLiteral("MNT")} << QString();
}

// rtklib's str2str as an NTRIP 1 caster answers "SOURCETABLE 200 OK" with its own Date format,
// Connection: close and a Content-Length.
void NTRIPSourceTableControllerTest::str2strSourceTable()
{
    QFETCH(QString, record);
    QFETCH(QString, configuredMountpoint);
    QFETCH(QStringList, mountpoints);
    QFETCH(QString, details);

    NTRIPTestCasters::Str2StrCaster caster;
    // If the caster cannot be started the test fails here; it is not skipped.
    QVERIFY2(caster.start(record), "rtklib's str2str is needed");
    NTRIPConnectionConfig connection = config(caster.port());
    connection.mountpoint = configuredMountpoint;
    _controller->fetch(connection, QGeoCoordinate(52.52, 13.40));
    QVERIFY(waitForStatus(FetchStatus::Success));
    QCOMPARE(_controller->fetchError(), QString());

    QAbstractItemModel *model = _controller->mountpointModel();
    QCOMPARE(mountpointsInViewOrder(model), mountpoints);
    if (!mountpoints.isEmpty()) {
        QCOMPARE(model->index(0, 0).data(NTRIPSourceTableModel::DetailsRole).toString(), details);
    }
}

// Sockets and waits need an application object with an event loop, but no GUI.
QTEST_GUILESS_MAIN(NTRIPSourceTableControllerTest)
#include "tst_NTRIPSourceTableController.moc"
