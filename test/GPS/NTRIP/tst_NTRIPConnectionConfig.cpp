/*
 * Compares the connection settings, as a plain value, with fixed expectations: error texts, the
 * request URL, the credential warning, the parsed message list and equality. Except for
 * equality(), the tests are table-driven: Qt Test calls the slot with the _data suffix first, then
 * runs the slot of the same name once for each row. The URL, warning and equality tests start from
 * usableConfig() and change single fields. Nothing here opens a connection.
 */
#include "NTRIPConnectionConfig.h"

#include <QtTest/QTest>

namespace {

// Sets a user name and a password as well, because toUrl() can only show that credentials stay out
// of the URL when there are some.
NTRIPConnectionConfig usableConfig()
{
    NTRIPConnectionConfig config;
    config.host = QStringLiteral("caster.example.net");
    config.port = 2101;
    config.username = QStringLiteral("rover");
    config.password = QStringLiteral("secret");
    config.mountpoint = QStringLiteral("MNT1");
    return config;
}

} // namespace

class tst_NTRIPConnectionConfig : public QObject
{
    Q_OBJECT

private slots:
    void validation_data();
    void validation();
    void toUrl_data();
    void toUrl();
    void securityWarning_data();
    void securityWarning();
    void whitelist_data();
    void whitelist();
    void equality();
};

void tst_NTRIPConnectionConfig::validation_data()
{
    QTest::addColumn<QString>("host");
    // 32 bits wide so that 65536 can be a row; in 16 bits it would wrap to 0 and repeat the row
    // before it. QFETCH needs the exact type, hence the u suffix on the literals.
    QTest::addColumn<quint32>("port");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("mountpoint");
    // Expected from validateEndpoint(), while streamError is expected from validate(). An empty
    // text means no error.
    QTest::addColumn<QString>("endpointError");
    QTest::addColumn<QString>("streamError");

    const QString host = QStringLiteral("caster.example.net");
    const QString noHost = QStringLiteral("No host address");
    const QString badPort = QStringLiteral("Invalid port");
    const QString hostControl = QStringLiteral("Invalid host (contains control characters)");
    const QString hostSpace = QStringLiteral("Invalid host (contains spaces)");
    const QString mountControl = QStringLiteral("Invalid mountpoint name (contains control characters)");
    const QString mountSpace = QStringLiteral("Invalid mountpoint name (contains spaces)");
    const QString userColon = QStringLiteral("Invalid username (must not contain ':')");
    const QString selectMount = QStringLiteral("Select a mountpoint before connecting");

    QTest::newRow("usable") << host << 2101u << "u" << "p" << "MNT" << QString() << QString();
    // Both fields are bad and the host text is expected, so the host has to be checked before the
    // port.
    QTest::newRow("empty host and port 0: host wins") << QString() << 0u << "" << "" << "MNT" << noHost << noHost;
    QTest::newRow("port 0") << host << 0u << "" << "" << "MNT" << badPort << badPort;
    // 65536 is the first value past the range; together with the next two rows it pins the
    // accepted ports to 1 to 65535.
    QTest::newRow("port 65536") << host << 65536u << "" << "" << "MNT" << badPort << badPort;
    QTest::newRow("port 65535") << host << 65535u << "" << "" << "MNT" << QString() << QString();
    QTest::newRow("port 1") << host << 1u << "" << "" << "MNT" << QString() << QString();
    QTest::newRow("host leading blank") << (" " + host) << 2101u << "" << "" << "MNT" << hostSpace << hostSpace;
    // A tab is white space and a control character at once; the control text must win.
    QTest::newRow("host tab") << (host + "\t") << 2101u << "" << "" << "MNT" << hostControl << hostControl;
    // CR LF ends a header line in HTTP, so a host carrying it could add a header of its own to the
    // request.
    QTest::newRow("host CR LF injection") << (host + "\r\nX: y") << 2101u << "" << "" << "MNT" << hostControl << hostControl;
    QTest::newRow("host DEL") << (host + QChar(0x7f)) << 2101u << "" << "" << "MNT" << hostControl << hostControl;
    QTest::newRow("host NUL") << (host + QChar(0)) << 2101u << "" << "" << "MNT" << hostControl << hostControl;
    QTest::newRow("mountpoint tab") << host << 2101u << "" << "" << "MN\tT" << mountControl << mountControl;
    QTest::newRow("mountpoint CR LF") << host << 2101u << "" << "" << "MNT\r\n" << mountControl << mountControl;
    // U+00A0 lies outside ASCII, so the test for blanks has to cover Unicode spaces too.
    QTest::newRow("mountpoint no-break space") << host << 2101u << "" << "" << QString("MN" + QString(QChar(0xA0)) + "T")
                                              << mountSpace << mountSpace;
    QTest::newRow("mountpoint blank") << host << 2101u << "" << "" << "MN T" << mountSpace << mountSpace;
    // Basic authentication joins name and password with a colon and splits at the first one: a:b
    // with p would be read as user a, password b:p. A colon in the password, as in the next row,
    // does no harm.
    QTest::newRow("user with colon") << host << 2101u << "a:b" << "p" << "MNT" << userColon << userColon;
    QTest::newRow("password with colon") << host << 2101u << "a" << "p:q" << "MNT" << QString() << QString();
    // The one row whose two texts differ: the endpoint is complete without a mountpoint, a stream
    // is not.
    QTest::newRow("empty mountpoint") << host << 2101u << "" << "" << "" << QString() << selectMount;
    QTest::newRow("bad port before bad mountpoint") << host << 0u << "a:b" << "" << "M T" << badPort << badPort;
}

void tst_NTRIPConnectionConfig::validation()
{
    QFETCH(QString, host);
    QFETCH(quint32, port);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, mountpoint);
    QFETCH(QString, endpointError);
    QFETCH(QString, streamError);

    NTRIPConnectionConfig config;
    config.host = host;
    config.port = port;
    config.username = username;
    config.password = password;
    config.mountpoint = mountpoint;
    QCOMPARE(config.validateEndpoint(), endpointError);
    QCOMPARE(config.validate(), streamError);
}

void tst_NTRIPConnectionConfig::toUrl_data()
{
    QTest::addColumn<bool>("useTls");
    QTest::addColumn<QString>("mountpoint");
    QTest::addColumn<bool>("withMountpoint");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain with mountpoint") << false << "MNT1" << true << "http://caster.example.net:2101/MNT1";
    QTest::newRow("plain without mountpoint") << false << "MNT1" << false << "http://caster.example.net:2101/";
    QTest::newRow("tls with mountpoint") << true << "MNT1" << true << "https://caster.example.net:2101/MNT1";
    QTest::newRow("tls empty mountpoint") << true << "" << true << "https://caster.example.net:2101/";
    // The mountpoint is raw text, not an encoded path: % becomes %25, so %20 turns into %2520, and
    // ? and # become %3F and %23. Left as they are, they would start a query and a fragment and
    // cut the path.
    QTest::newRow("percent and query characters encoded") << false << "A%20B?x#y" << true
                                                           << "http://caster.example.net:2101/A%2520B%3Fx%23y";
}

void tst_NTRIPConnectionConfig::toUrl()
{
    QFETCH(bool, useTls);
    QFETCH(QString, mountpoint);
    QFETCH(bool, withMountpoint);
    QFETCH(QString, expected);

    NTRIPConnectionConfig config = usableConfig();
    config.useTls = useTls;
    config.mountpoint = mountpoint;
    const QUrl url = config.toUrl(withMountpoint);
    QVERIFY(url.isValid());
    QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
    QVERIFY(url.userName().isEmpty());
    QVERIFY(url.password().isEmpty());
    QVERIFY(!url.toString(QUrl::FullyEncoded).contains(QStringLiteral("secret")));
    if (withMountpoint) {
        // The round trip: decoding the path must give the mountpoint back unchanged, %20 included.
        QCOMPARE(url.path(QUrl::FullyDecoded), QLatin1Char('/') + mountpoint);
    }
}

void tst_NTRIPConnectionConfig::securityWarning_data()
{
    QTest::addColumn<bool>("useTls");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("warns");

    QTest::newRow("plain, no credentials") << false << "" << "" << false;
    // Either credential alone is enough for the warning; TLS silences it even with both.
    QTest::newRow("plain, only password") << false << "" << "p" << true;
    QTest::newRow("plain, only user") << false << "u" << "" << true;
    QTest::newRow("plain, both") << false << "u" << "p" << true;
    QTest::newRow("tls, both") << true << "u" << "p" << false;
}

void tst_NTRIPConnectionConfig::securityWarning()
{
    QFETCH(bool, useTls);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(bool, warns);

    NTRIPConnectionConfig config = usableConfig();
    config.useTls = useTls;
    config.username = username;
    config.password = password;
    QCOMPARE(config.securityWarning(),
             warns ? QStringLiteral("Credentials are being sent without TLS encryption.") : QString());
}

void tst_NTRIPConnectionConfig::whitelist_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("expected");

    // 1005 is trimmed and kept, the empty piece, abc and -3 are dropped, 0 is a number but is
    // dropped too, and the second 1005 stays.
    QTest::newRow("mixed pieces keep order and duplicates") << " 1005,1077,,abc,-3, 0 ,1005" << QList<int>{1005, 1077, 1005};
    QTest::newRow("empty") << "" << QList<int>{};
    QTest::newRow("only commas") << ",,," << QList<int>{};
    QTest::newRow("blanks around") << "  1074 ,\t1084\n" << QList<int>{1074, 1084};
    // 0x3ED is 1005 in hex; a parse that guesses the base would give 1005 twice instead of once.
    QTest::newRow("not decimal") << "0x3ED,1e3,10.5,1005" << QList<int>{1005};
    QTest::newRow("beyond int") << "99999999999,1230" << QList<int>{1230};
    QTest::newRow("plus sign") << "+1019" << QList<int>{1019};
}

void tst_NTRIPConnectionConfig::whitelist()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, expected);
    QCOMPARE(NTRIPConnectionConfig::parseRtcmWhitelist(text), expected);
}

void tst_NTRIPConnectionConfig::equality()
{
    const NTRIPConnectionConfig base = usableConfig();
    NTRIPConnectionConfig copy = base;
    QVERIFY(copy == base);
    // Only the letter case differs, so mountpoints compare case-sensitively.
    copy.mountpoint = QStringLiteral("mnt1");
    QVERIFY(copy != base);
    copy = base;
    copy.pinnedCertificate = QStringLiteral("caster.example.net:2101|00");
    QVERIFY(copy != base);
    copy = base;
    copy.allowSelfSignedCerts = true;
    QVERIFY(copy != base);
}

// Runs without an application object, so the tested calls must not need an event loop.
QTEST_APPLESS_MAIN(tst_NTRIPConnectionConfig)
#include "tst_NTRIPConnectionConfig.moc"
