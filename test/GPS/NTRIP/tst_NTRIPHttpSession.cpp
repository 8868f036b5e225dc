// One caster exchange over a real socket: NTRIP 2 over HTTP/1.1 and HTTPS against the Node
// caster, NTRIP 1 against rtklib's str2str, and the self-signed certificate policy.

#include "NTRIPConnectionConfig.h"
#include "NTRIPHttpSession.h"
#include "NTRIPTestCasters.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include "MoxTestMain.h"

using Kind = NTRIPErrors::NTRIPError;
using namespace NTRIPTestCasters;

namespace HttpSessionTest {

/// What a session said, in order.
struct Recorder
{
    // Signal names in the order they arrived: "pin", "started", "body", "failed" and "finished".
    // Tests compare the whole list, so an extra or misplaced signal fails them.
    QStringList events;
    QByteArray body;
    QList<NTRIPFailure> failures;
    QString pin;
    // Stays -1 unless attach() was given a clock and the session has failed.
    qint64 failedAfterMs = -1;

    // Must run before start() so that no signal is missed. The session is the context object of
    // each connection, so they end with it. The lambdas keep a raw pointer to this Recorder and to
    // the clock, so both must stay where they are while the session can still emit.
    void attach(NTRIPHttpSession *session, const QElapsedTimer *clock = nullptr)
    {
        QObject::connect(session, &NTRIPHttpSession::certificatePinned, session, [this](const QString &p) {
            events << QStringLiteral("pin");
            pin = p;
        });
        QObject::connect(session, &NTRIPHttpSession::responseStarted, session, [this] { events << QStringLiteral("started"); });
        QObject::connect(session, &NTRIPHttpSession::bodyReceived, session, [this](const QByteArray &b, qint64) {
            // A run of body signals counts as one event, because how the bytes are split depends
            // on socket reads: three pieces in a row still give a single "body". The isEmpty()
            // test comes first because last() must not be called on an empty list.
            if (events.isEmpty() || events.last() != QStringLiteral("body")) {
                events << QStringLiteral("body");
            }
            body += b;
        });
        QObject::connect(session, &NTRIPHttpSession::failed, session, [this, clock](const NTRIPFailure &f) {
            events << QStringLiteral("failed");
            failures << f;
            // The clock is read at the moment of failure, so it may be started after attach() as
            // long as it runs before the session does.
            if (clock) {
                failedAfterMs = clock->elapsed();
            }
        });
        QObject::connect(session, &NTRIPHttpSession::finished, session, [this] { events << QStringLiteral("finished"); });
    }

    // True after either ending, so a wait on it also stops on the wrong one; the caller then
    // compares the events to see which it was.
    bool done() const { return events.contains(QStringLiteral("failed")) || events.contains(QStringLiteral("finished")); }
};

// User, password, TLS and pin stay at their defaults. The host is the literal address because the
// test certificates name that address and the expected pins begin with it.
NTRIPConnectionConfig configFor(quint16 port, const QString &mountpoint)
{
    NTRIPConnectionConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.port = port;
    config.mountpoint = mountpoint;
    return config;
}

/// The exchange with rtklib's str2str: its one mountpoint with the user it knows and `password`.
NTRIPConnectionConfig str2strSessionConfig(quint16 port, const QString &password)
{
    NTRIPConnectionConfig config = configFor(port, QStringLiteral("MNT"));
    config.username = QStringLiteral("user");
    config.password = password;
    return config;
}

/// The Node caster's two-line answer over TLS, self-signed certificates accepted or not.
NTRIPConnectionConfig tlsConfigFor(quint16 port, bool allowSelfSigned)
{
    NTRIPConnectionConfig config = configFor(port, QStringLiteral("INTERIM"));
    config.useTls = true;
    config.allowSelfSignedCerts = allowSelfSigned;
    return config;
}

// A repeatable byte pattern, the same on every call, so a test can compare what arrived with a
// fresh copy.
QByteArray testStream()
{
    QByteArray bytes;
    for (int i = 0; i < 5000; ++i) {
        // Only the low byte is kept: i = 0 gives 0x00, i = 1 gives 131 = 0x83, i = 8 gives 1048 ^
        // 1 = 1049, so 0x19. The shifted term keeps blocks of 256 from being equal: i = 256 gives
        // 0x20, not 0x00 again, so lost or swapped blocks show up. The zero byte at the start also
        // catches code that treats the body as a C string.
        bytes += char((i * 131) ^ (i >> 3));
    }
    return bytes;
}

/// Collects every log line while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        // The list is static and outlives each capture, so lines of an earlier one must go first.
        // For the same reason only one capture may live at a time.
        s_lines.clear();
        // Switches on every message type of the GPS categories, debug included, so that even the
        // most detailed lines are looked at.
        QLoggingCategory::setFilterRules(QStringLiteral("GPS.*=true"));
        _previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        // Puts back the handler found by the constructor, then drops the filter rules set there,
        // so later tests log as before.
        qInstallMessageHandler(_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    // Returns a copy, so a caller can loop over it while new messages are still being appended to
    // the list.
    static QStringList lines() { return s_lines; }

private:
    // Qt takes a plain function pointer as message handler, which is why this function and the
    // list it fills are static. Messages are not passed on to the previous handler, so they stay
    // out of the test output during a capture.
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message) { s_lines << message; }
    static inline QStringList s_lines;
    QtMessageHandler _previous = nullptr;
};

} // namespace HttpSessionTest

using namespace HttpSessionTest;

// Qt Test runs initTestCase first and then each private slot as a test, with casterAnswers called
// once per row of casterAnswers_data. The tests share only the files made in initTestCase; casters
// and sessions are local to each test. Helpers belong in the plain private section, since a helper
// among the slots would be run as a test.
class NTRIPHttpSessionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void chunkedStreamArrivesWholeThenFinishes();
    void casterAnswers_data();
    void casterAnswers();
    void slowErrorPageIsReportedAfterAQuarterSecond();
    void refusedConnectionIsASocketError();
    void secondStartDoesNothing();
    void passwordNeverReachesTheLog();
    void selfSignedCertificateIsPinnedBeforeTheRequest();
    void selfSignedCertificateNeedsTheOptIn();
    void changedCertificateIsRefused();
    void pinOfAnotherCasterIsReplaced();
    void hostNameMismatchFailsEvenWithTheOptIn();
    void str2strStreamsAfterIcy();
    void str2strWrongPasswordIsAnAuthenticationFailure();

private:
    void _runToEnd(NTRIPHttpSession *session, const NTRIPConnectionConfig &config, Recorder &recorder);
    /// Starts the Node caster over TLS with the certificate made as `name` in initTestCase.
    bool _startTls(NodeCaster &caster, const QString &name)
    {
        return caster.start({QStringLiteral("--tls"), _dir.filePath(name + QStringLiteral(".crt")), _dir.filePath(name + QStringLiteral(".key"))});
    }
    // Holds the stream file, certificates and keys. The directory is deleted with the test object,
    // so the files last through all tests.
    QTemporaryDir _dir;
    QString _streamPath;
};

void NTRIPHttpSessionTest::initTestCase()
{
    QVERIFY(_dir.isValid());
    _streamPath = _dir.filePath(QStringLiteral("stream.bin"));
    QFile file(_streamPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(testStream());
    // Closing flushes the data, which the caster process must find complete on disk when it opens
    // the path.
    file.close();
    // "good" and "other" name the same address and so differ for the session only in their
    // fingerprint, which the changed certificate test relies on. "misnamed" carries a name that
    // can never match 127.0.0.1.
    QVERIFY2(makeCertificate(_dir.path(), QStringLiteral("good"), QStringLiteral("IP:127.0.0.1")), "openssl is needed");
    QVERIFY(makeCertificate(_dir.path(), QStringLiteral("other"), QStringLiteral("IP:127.0.0.1")));
    QVERIFY(makeCertificate(_dir.path(), QStringLiteral("misnamed"), QStringLiteral("DNS:other.example")));
}

// Attaches first, then starts, then runs the event loop until the session fails or finishes, for
// at most 20 seconds. An empty string from start() means the configuration was accepted;
// connection errors come later as signals. Not usable for a stream that stays open, since done()
// would not become true.
void NTRIPHttpSessionTest::_runToEnd(NTRIPHttpSession *session, const NTRIPConnectionConfig &config, Recorder &recorder)
{
    recorder.attach(session);
    QCOMPARE(session->start(config), QString());
    QTRY_VERIFY_WITH_TIMEOUT(recorder.done(), 20000);
}

void NTRIPHttpSessionTest::chunkedStreamArrivesWholeThenFinishes()
{
    NodeCaster caster;
    QVERIFY2(caster.start({QStringLiteral("--stream"), _streamPath}), "node is needed");
    NTRIPHttpSession session(nullptr, nullptr, NTRIPRequestMode::Stream);
    Recorder recorder;
    _runToEnd(&session, configFor(caster.port(), QStringLiteral("CHUNKED")), recorder);
    // One "body" is expected however many pieces the stream came in; the next check proves that
    // the pieces join up without chunk framing or gaps.
    QCOMPARE(recorder.events, (QStringList{QStringLiteral("started"), QStringLiteral("body"), QStringLiteral("finished")}));
    QCOMPARE(recorder.body, testStream());
    QVERIFY(session.isClosed());
}

// A kind of -1 marks a row that must succeed; its message and retryAfterMs are then not looked at.
// The kind column is an int so that it can hold this value besides the enum's.
void NTRIPHttpSessionTest::casterAnswers_data()
{
    QTest::addColumn<QString>("mountpoint");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<qint64>("retryAfterMs");

    QTest::newRow("right password") << "AUTH" << "pw" << QByteArray("ok") << -1 << QString() << qint64(0);
    QTest::newRow("wrong password") << "AUTH" << "nope" << QByteArray() << int(Kind::AuthFailed)
                                    << "Authentication failed (401): check username and password" << qint64(0);
    // Unlike the 401 row, whose text is fixed advice, the expected message here joins status code,
    // reason phrase and the text of the caster's page.
    QTest::newRow("403") << "FORBIDDEN" << "pw" << QByteArray() << int(Kind::RequestRejected)
                         << QStringLiteral("HTTP 403: Forbidden \u2014 Mountpoint closed") << qint64(0);
    // The expected delay is 300000 ms, five minutes, although 600 seconds would be 600000 ms: a
    // caster's long retry time is cut to that ceiling. The message also shows the page reduced to
    // one line of text.
    QTest::newRow("503 retry after 600") << "BUSY" << "pw" << QByteArray() << int(Kind::HttpError)
                                         << QStringLiteral("HTTP 503: Service Unavailable \u2014 BusyCaster busy Too many users, try later.")
                                         << qint64(300000);
    // Answers that precede the final one must neither end the exchange nor leak into the body, so
    // just "ok" may arrive.
    QTest::newRow("interim answers") << "INTERIM" << "pw" << QByteArray("ok") << -1 << QString() << qint64(0);
}

void NTRIPHttpSessionTest::casterAnswers()
{
    QFETCH(QString, mountpoint);
    QFETCH(QString, password);
    QFETCH(QByteArray, body);
    QFETCH(int, kind);
    QFETCH(QString, message);
    QFETCH(qint64, retryAfterMs);

    NodeCaster caster;
    QVERIFY2(caster.start({}), "node is needed");
    NTRIPConnectionConfig config = configFor(caster.port(), mountpoint);
    config.username = QStringLiteral("user");
    config.password = password;
    NTRIPHttpSession session(nullptr, nullptr, NTRIPRequestMode::Stream);
    Recorder recorder;
    _runToEnd(&session, config, recorder);
    // Checked for failing rows too: their body is empty, because an error page goes into the
    // failure message and is not passed on as stream data.
    QCOMPARE(recorder.body, body);
    if (kind < 0) {
        QCOMPARE(recorder.events.last(), QStringLiteral("finished"));
        QVERIFY(recorder.failures.isEmpty());
        return;
    }
    // Exactly one event means that a rejected request never reports "started". This check also has
    // to precede the calls to first(), which need a non-empty list.
    QCOMPARE(recorder.events, QStringList{QStringLiteral("failed")});
    QCOMPARE(int(recorder.failures.first().kind), kind);
    QCOMPARE(recorder.failures.first().message, message);
    QCOMPARE(recorder.failures.first().retryAfterMs, retryAfterMs);
}

// The caster sends the 404 status and part of its page, then nothing: the failure comes a
// quarter of a second after the status, with the page text so far.
void NTRIPHttpSessionTest::slowErrorPageIsReportedAfterAQuarterSecond()
{
    NodeCaster caster;
    QVERIFY2(caster.start({}), "node is needed");
    NTRIPHttpSession session(nullptr, nullptr, NTRIPRequestMode::Stream);
    QElapsedTimer clock;
    Recorder recorder;
    recorder.attach(&session, &clock);
    clock.start();
    QCOMPARE(session.start(configFor(caster.port(), QStringLiteral("SLOW404"))), QString());
    QTRY_VERIFY_WITH_TIMEOUT(recorder.done(), 20000);
    QCOMPARE(recorder.events, QStringList{QStringLiteral("failed")});
    QCOMPARE(recorder.failures.first().kind, Kind::HttpError);
    QCOMPARE(recorder.failures.first().message, QStringLiteral("HTTP 404: Not Found \u2014 Mount missing"));
    // The clock starts before the connection is made, while the wait begins only at the status
    // line, so the elapsed time can be longer than the wait but not shorter. A failure reported as
    // soon as the status arrived would break this bound.
    QVERIFY2(recorder.failedAfterMs >= NTRIPHttpSession::errorPageWaitMs, qPrintable(QString::number(recorder.failedAfterMs)));
}

void NTRIPHttpSessionTest::refusedConnectionIsASocketError()
{
    NTRIPHttpSession session(nullptr, nullptr, NTRIPRequestMode::Stream);
    Recorder recorder;
    // Relies on nothing listening at that port when the session connects. start() still returns an
    // empty string, as the refusal is only known later and comes through failed().
    _runToEnd(&session, configFor(freePort(), QStringLiteral("MNT")), recorder);
    QCOMPARE(recorder.events, QStringList{QStringLiteral("failed")});
    QCOMPARE(recorder.failures.first().kind, Kind::SocketError);
    // Only the presence of a text is checked, since the wording of socket errors can differ
    // between platforms.
    QVERIFY(!recorder.failures.first().message.isEmpty());
}

void NTRIPHttpSessionTest::secondStartDoesNothing()
{
    NodeCaster caster;
    QVERIFY2(caster.start({}), "node is needed");
    NTRIPHttpSession session(nullptr, nullptr, NTRIPRequestMode::Stream);
    Recorder recorder;
    recorder.attach(&session);
    NTRIPConnectionConfig config = configFor(caster.port(), QStringLiteral("INTERIM"));
    QCOMPARE(session.start(config), QString());
    // The repeated call also returns an empty string, so it is not an error. A second exchange
    // would show below as two "started" events or as "okok" in the body.
    QCOMPARE(session.start(config), QString());
    QTRY_VERIFY_WITH_TIMEOUT(recorder.done(), 20000);
    QCOMPARE(recorder.events.count(QStringLiteral("started")), 1);
    QCOMPARE(recorder.body, QByteArray("ok"));

    // A bad configuration is refused at once, before any socket exists.
    NTRIPHttpSession refused(nullptr, nullptr, NTRIPRequestMode::Stream);
    // The empty mountpoint is the only thing wrong here: the caster is running at that port. The
    // reason comes back as the return value of start(), not as a signal.
    QCOMPARE(refused.start(configFor(caster.port(), QString())), QStringLiteral("Select a mountpoint before connecting"));
    QVERIFY(!refused.isConnected());
}

void NTRIPHttpSessionTest::passwordNeverReachesTheLog()
{
    NodeCaster caster;
    QVERIFY2(caster.start({}), "node is needed");
    NTRIPConnectionConfig config = configFor(caster.port(), QStringLiteral("AUTH"));
    config.username = QStringLiteral("user");
    config.password = QStringLiteral("Secr3tPassw0rd");
    // HTTP Basic authentication sends user and password joined by a colon in Base64, which anyone
    // can turn back, so a logged request header would reveal the password as surely as the plain
    // text.
    const QString encoded = QString::fromLatin1(QByteArray("user:Secr3tPassw0rd").toBase64());
    {
        // Declared before the session and therefore destroyed after it, so the capture covers the
        // session's whole life.
        LogCapture capture;
        NTRIPHttpSession session(nullptr, nullptr, NTRIPRequestMode::Stream);
        Recorder recorder;
        _runToEnd(&session, config, recorder);
        const QStringList lines = LogCapture::lines();
        // Without any captured line the loop below would pass without having checked anything.
        QVERIFY(!lines.isEmpty());
        for (const QString &line : lines) {
            QVERIFY2(!line.contains(config.password) && !line.contains(encoded), qPrintable(line));
        }
    }
}

void NTRIPHttpSessionTest::selfSignedCertificateIsPinnedBeforeTheRequest()
{
    NodeCaster caster;
    QVERIFY2(_startTls(caster, QStringLiteral("good")), "node is needed");
    NTRIPConnectionConfig config = tlsConfigFor(caster.port(), true);

    NTRIPHttpSession first(nullptr, nullptr, NTRIPRequestMode::Stream);
    Recorder recorder;
    _runToEnd(&first, config, recorder);
    // A pin is host:port, a bar, then the SHA-256 fingerprint of the certificate. The port is part
    // of it, so the expected value has to be built from the port this caster got.
    const QString expectedPin = QStringLiteral("127.0.0.1:%1|%2").arg(caster.port()).arg(sha256Fingerprint(_dir.filePath(QStringLiteral("good.crt"))));
    QCOMPARE(recorder.pin, expectedPin);
    // "pin" has to come before "started": the user of the session learns of the certificate before
    // any answer is taken.
    QCOMPARE(recorder.events, (QStringList{QStringLiteral("pin"), QStringLiteral("started"), QStringLiteral("body"), QStringLiteral("finished")}));

    // Trusted from now on: no new pin, the exchange goes through.
    config.pinnedCertificate = recorder.pin;
    NTRIPHttpSession second(nullptr, nullptr, NTRIPRequestMode::Stream);
    Recorder again;
    _runToEnd(&second, config, again);
    QCOMPARE(again.events, (QStringList{QStringLiteral("started"), QStringLiteral("body"), QStringLiteral("finished")}));
    QCOMPARE(again.body, QByteArray("ok"));

    // A session closed while the pin is announced sends no request and says nothing more.
    NTRIPHttpSession third(nullptr, nullptr, NTRIPRequestMode::Stream);
    // With the pin cleared the certificate counts as new again, so certificatePinned is emitted
    // once more and gives the test its moment to close.
    config.pinnedCertificate.clear();
    Recorder closing;
    closing.attach(&third);
    // Connected after the recorder, and Qt calls slots in the order of connection, so the pin is
    // recorded before close() runs. The session is thus closed from inside its own signal and must
    // cope with that when the emit returns.
    connect(&third, &NTRIPHttpSession::certificatePinned, &third, [&third] { third.close(); });
    QCOMPARE(third.start(config), QString());
    QTRY_VERIFY_WITH_TIMEOUT(!closing.pin.isEmpty(), 20000);
    // Silence cannot be polled for, so the event loop runs a little longer to let any late signal
    // arrive before the list is compared.
    QTest::qWait(200);
    QCOMPARE(closing.events, QStringList{QStringLiteral("pin")});
}

void NTRIPHttpSessionTest::selfSignedCertificateNeedsTheOptIn()
{
    NodeCaster caster;
    QVERIFY2(_startTls(caster, QStringLiteral("good")), "node is needed");
    // The same certificate as in the pinning test; only the flag differs. The single "failed"
    // below also shows that no pin is announced without the opt-in.
    NTRIPConnectionConfig config = tlsConfigFor(caster.port(), false);
    NTRIPHttpSession session(nullptr, nullptr, NTRIPRequestMode::Stream);
    Recorder recorder;
    _runToEnd(&session, config, recorder);
    QCOMPARE(recorder.events, QStringList{QStringLiteral("failed")});
    QCOMPARE(recorder.failures.first().kind, Kind::SslError);
    QCOMPARE(recorder.failures.first().message,
             QStringLiteral("Self-signed certificate rejected. Enable 'Accept self-signed certificates' in NTRIP settings to allow."));
}

void NTRIPHttpSessionTest::changedCertificateIsRefused()
{
    NodeCaster caster;
    QVERIFY2(_startTls(caster, QStringLiteral("other")), "node is needed");
    NTRIPConnectionConfig config = tlsConfigFor(caster.port(), true);
    // Trusted earlier: the first certificate, for this very host and port.
    config.pinnedCertificate = QStringLiteral("127.0.0.1:%1|%2").arg(caster.port()).arg(sha256Fingerprint(_dir.filePath(QStringLiteral("good.crt"))));
    NTRIPHttpSession session(nullptr, nullptr, NTRIPRequestMode::Stream);
    Recorder recorder;
    _runToEnd(&session, config, recorder);
    QCOMPARE(recorder.events, QStringList{QStringLiteral("failed")});
    QCOMPARE(recorder.failures.first().kind, Kind::SslError);
    QCOMPARE(recorder.failures.first().message,
             QStringLiteral("The caster's certificate changed since it was first trusted. If the change is expected, turn 'Accept "
                            "self-signed certificates' off and on again to trust the new certificate."));
}

void NTRIPHttpSessionTest::pinOfAnotherCasterIsReplaced()
{
    NodeCaster caster;
    QVERIFY2(_startTls(caster, QStringLiteral("other")), "node is needed");
    NTRIPConnectionConfig config = tlsConfigFor(caster.port(), true);
    // Here the host:port part differs, so the pin says nothing about this caster and its
    // fingerprint is not held against it. The result is a new pin, where the test above expects a
    // refusal.
    config.pinnedCertificate = QStringLiteral("caster.example:2101|") + QString(64, QLatin1Char('a'));
    NTRIPHttpSession session(nullptr, nullptr, NTRIPRequestMode::Stream);
    Recorder recorder;
    _runToEnd(&session, config, recorder);
    QCOMPARE(recorder.events.first(), QStringLiteral("pin"));
    QCOMPARE(recorder.events.last(), QStringLiteral("finished"));
    QVERIFY(recorder.pin.startsWith(QStringLiteral("127.0.0.1:%1|").arg(caster.port())));
}

void NTRIPHttpSessionTest::hostNameMismatchFailsEvenWithTheOptIn()
{
    NodeCaster caster;
    QVERIFY2(_startTls(caster, QStringLiteral("misnamed")), "node is needed");
    // The opt-in excuses a certificate for being self-signed, not for naming another host.
    NTRIPConnectionConfig config = tlsConfigFor(caster.port(), true);
    NTRIPHttpSession session(nullptr, nullptr, NTRIPRequestMode::Stream);
    Recorder recorder;
    _runToEnd(&session, config, recorder);
    QCOMPARE(recorder.events, QStringList{QStringLiteral("failed")});
    QCOMPARE(recorder.failures.first().kind, Kind::SslError);
    // Only the words "host name" are required, in any letter case, so the rest of the message may
    // change freely.
    QVERIFY2(recorder.failures.first().message.contains(QStringLiteral("host name"), Qt::CaseInsensitive),
             qPrintable(recorder.failures.first().message));
    QVERIFY(recorder.pin.isEmpty());
}

void NTRIPHttpSessionTest::str2strStreamsAfterIcy()
{
    Str2StrCaster caster;
    QVERIFY2(caster.start(), "rtklib's str2str is needed");
    const NTRIPConnectionConfig config = str2strSessionConfig(caster.port(), QStringLiteral("pw"));
    NTRIPHttpSession session(nullptr, nullptr, NTRIPRequestMode::Stream);
    Recorder recorder;
    recorder.attach(&session);
    QCOMPARE(session.start(config), QString());
    // _runToEnd does not fit here, because this stream has no end. Feeding starts only after
    // "started", when the session is ready to take the first byte.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.events.contains(QStringLiteral("started")), 20000);
    caster.feed(testStream());
    // Waits for the size first, as the data may come in many pieces; the contents are compared
    // once all 5000 bytes are there.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.body.size(), testStream().size(), 20000);
    QCOMPARE(recorder.body, testStream());
    // The connection must still be open: a pause in the data is neither an end nor a failure.
    QVERIFY(!recorder.done());
}

void NTRIPHttpSessionTest::str2strWrongPasswordIsAnAuthenticationFailure()
{
    Str2StrCaster caster;
    QVERIFY2(caster.start(), "rtklib's str2str is needed");
    const NTRIPConnectionConfig config = str2strSessionConfig(caster.port(), QStringLiteral("wrong"));
    NTRIPHttpSession session(nullptr, nullptr, NTRIPRequestMode::Stream);
    Recorder recorder;
    _runToEnd(&session, config, recorder);
    // Same kind and message as the Node caster's "wrong password" row, so the user of a session
    // sees no difference between the two protocol versions.
    QCOMPARE(recorder.events, QStringList{QStringLiteral("failed")});
    QCOMPARE(recorder.failures.first().kind, Kind::AuthFailed);
    QCOMPARE(recorder.failures.first().message, QStringLiteral("Authentication failed (401): check username and password"));
}

// Creates a QCoreApplication, which gives the sockets and timers their event loop without needing
// a display. The .moc file has to be included after the class because a Q_OBJECT class is defined
// in this source file, not in a header.
QTEST_GUILESS_MAIN(NTRIPHttpSessionTest)
#include "tst_NTRIPHttpSession.moc"
