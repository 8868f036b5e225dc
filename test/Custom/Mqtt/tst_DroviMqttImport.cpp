// The connection import's staging: previews of pasted text and files, the one-time token, request
// ids that only cancel their own request, and the file rules (local regular files, 1 MiB, UTF-8).

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include "Mqtt/DroviMqttImport.h"

namespace ImportTest {

// Has every credential and sets tls, but names no local port and no version, so the checks below
// can tell supplied values from filled-in ones.
const QString kJson = QStringLiteral(R"({"host":"broker.local","port":1883,"subscribeTopic":"up","publishTopic":"down","username":"pilot","password":"pw","tls":true})");

// Succeeds only on a complete write: a failed write returns -1, which never equals the size. Empty
// input still creates the file, and QFile closes it on return, so a later read sees all the bytes.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

/// The JSON object after enough spaces to make exactly `size` bytes.
QByteArray paddedJson(qsizetype size)
{
    // `size` must be at least the length of the JSON, or the result cannot have that size. The
    // padding goes in front, where JSON ignores whitespace, so a reader that stopped early would
    // lose the object itself.
    const QByteArray json = kJson.toUtf8();
    return QByteArray(size - json.size(), ' ') + json;
}

} // namespace ImportTest

// Every test slot builds its own DroviMqttImport, so no staged preview carries over. Qt Test pairs
// files_data() with files() by name and runs files() once per row.
class TestDroviMqttImport : public QObject
{
    Q_OBJECT

private slots:
    void textPreviewAndOneTimeToken();
    void previewOfCsvWithLegacyPort();
    void failureClearsThePreview();
    void requestIds();
    void files_data();
    void files();
};

void TestDroviMqttImport::textPreviewAndOneTimeToken()
{
    DroviMqttImport import;
    // Attached before staging, so the count covers the whole call: one success, one signal.
    QSignalSpy changed(&import, &DroviMqttImport::importChanged);
    QVERIFY(import.prepareImportText(ImportTest::kJson));
    QCOMPARE(changed.count(), 1);
    const QVariantMap preview = import.importPreview();
    const QString token = preview.value("token").toString();
    QCOMPARE(token.size(), 36);
    QCOMPARE(preview.value("source").toString(), QStringLiteral("Pasted text"));
    QCOMPARE(preview.value("format").toString(), QStringLiteral("JSON"));
    QCOMPARE(preview.value("hasUsername").toBool(), true);
    QCOMPARE(preview.value("hasPassword").toBool(), true);
    // False although the JSON has tls true; the CSV test, whose input has no TLS field, expects
    // true. The flag marks TLS that was filled in, not TLS that is on.
    QCOMPARE(preview.value("defaultTls").toBool(), false);
    QVERIFY(preview.value("localSettings").toMap().isEmpty());
    QVERIFY(!preview.contains("image"));
    // Credentials are never shown, only whether they were given.
    QVERIFY(!preview.contains("password") && !preview.contains("username"));
    QVERIFY(!preview.value("options").toMap().contains("password"));

    // A stale token changes nothing.
    QVERIFY(import.takeImport(QStringLiteral("00000000-0000-0000-0000-000000000000")).isEmpty());
    QVERIFY(import.takeImport(QString()).isEmpty());
    // Compares the whole map, token included, so a refused take may neither use up the preview nor
    // reissue its token.
    QCOMPARE(import.importPreview(), preview);

    const QVariantMap taken = import.takeImport(token);
    QCOMPARE(taken.value("username").toString(), QStringLiteral("pilot"));
    QCOMPARE(taken.value("password").toString(), QStringLiteral("pw"));
    QCOMPARE(taken.value("options").toMap().value("host").toString(), QStringLiteral("broker.local"));
    // The JSON has no version field, so this 1 is supplied by the import.
    QCOMPARE(taken.value("options").toMap().value("version").toInt(), 1);
    QVERIFY(import.importPreview().isEmpty());
    QVERIFY(import.takeImport(token).isEmpty());

    // A new preview has a new token; the old one no longer fits.
    QVERIFY(import.prepareImportText(ImportTest::kJson));
    QVERIFY(import.importPreview().value("token").toString() != token);
    QVERIFY(import.takeImport(token).isEmpty());
}

void TestDroviMqttImport::previewOfCsvWithLegacyPort()
{
    DroviMqttImport import;
    // The fifth field, 14550, is expected back as local_port under localSettings, apart from the
    // broker options.
    QVERIFY(import.prepareImportText(QStringLiteral("h.example,1883,up,down,14550")));
    const QVariantMap preview = import.importPreview();
    QCOMPARE(preview.value("format").toString(), QStringLiteral("CSV"));
    QCOMPARE(preview.value("defaultTls").toBool(), true);
    QCOMPARE(preview.value("options").toMap().value("tls").toBool(), true);
    QCOMPARE(preview.value("localSettings").toMap(), (QVariantMap{{"local_port", 14550}}));
    QCOMPARE(preview.value("hasUsername").toBool(), false);
}

void TestDroviMqttImport::failureClearsThePreview()
{
    DroviMqttImport import;
    QVERIFY(import.prepareImportText(ImportTest::kJson));
    const QString token = import.importPreview().value("token").toString();
    // Created after the first staging so that its signal is not counted; only the failing call can
    // satisfy the check at the end.
    QSignalSpy changed(&import, &DroviMqttImport::importChanged);
    // Valid JSON, but an array rather than an object.
    QVERIFY(!import.prepareImportText(QStringLiteral("[]")));
    QCOMPARE(import.importError(), QStringLiteral("Enter one JSON object without duplicate fields."));
    QVERIFY(import.importPreview().isEmpty());
    QVERIFY(import.takeImport(token).isEmpty());
    QVERIFY(changed.count() >= 1);
}

void TestDroviMqttImport::requestIds()
{
    DroviMqttImport import;
    QVERIFY(import.prepareImportText(ImportTest::kJson));
    const QString older = import.importRequestId();
    import.cancelImport();
    QVERIFY(import.prepareImportText(ImportTest::kJson));
    const QString current = import.importRequestId();
    QVERIFY(current != older);

    // A dialog closing with an older id cannot cancel the newer request.
    import.cancelImportRequest(older);
    QVERIFY(!import.importPreview().isEmpty());
    QCOMPARE(import.importRequestId(), current);
    import.cancelImportRequest(current);
    QVERIFY(import.importPreview().isEmpty());
    // Ids are decimal text, and cancelling moves to the next: "5" would become "6". Text that is
    // not a number converts to 0 on both sides and fails here.
    QCOMPARE(import.importRequestId().toULongLong(), current.toULongLong() + 1);
}

void TestDroviMqttImport::files_data()
{
    // Column names must match the QFETCH names in files(). An empty error means the import must
    // succeed; an empty urlSuffix means the URL is the written file itself.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("urlSuffix");
    QTest::addColumn<QString>("error");

    const QString tooLarge = QStringLiteral("Connection configuration is limited to 1 MiB.");
    // 1048576 is 1024 * 1024, so the limit is inclusive and the next row is the first size
    // refused.
    QTest::newRow("exactly 1 MiB") << ImportTest::paddedJson(1048576) << QString() << QString();
    QTest::newRow("1 MiB and one byte") << ImportTest::paddedJson(1048577) << QString() << tooLarge;
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf") + ImportTest::kJson.toUtf8() << QString() << QString();
    QTest::newRow("CSV with CR LF") << QByteArray("h.example,1883,up,down\r\n") << QString() << QString();
    // In UTF-8, 0xE9 opens a three-byte sequence, but a comma follows instead of a continuation
    // byte.
    QTest::newRow("Latin-1 bytes") << QByteArray("caf\xe9,1883,up,down") << QString() << QStringLiteral("Configuration files must use valid UTF-8 text.");
    // The first two bytes of a three-byte sequence, then the end of the file: the error shows only
    // if the decoder also checks for an unfinished sequence at the end.
    QTest::newRow("truncated UTF-8 sequence") << QByteArray("h,1883,up,down\xe2\x82") << QString() << QStringLiteral("Configuration files must use valid UTF-8 text.");
    // About 100 KB, well under the size limit, so the refusal has to come from parsing the deep
    // nesting.
    QTest::newRow("JSON nested without end") << QByteArray("{\"a\":") + QByteArray(100000, '[') << QString()
                                             << QStringLiteral("Enter one JSON object without duplicate fields.");
    // The file exists and its content is acceptable, so the query alone causes the refusal.
    QTest::newRow("URL with a query") << QByteArray("h,1883,up,down") << QStringLiteral("?x=1")
                                      << QStringLiteral("Choose a local UTF-8 JSON or CSV configuration file.");
    QTest::newRow("directory") << QByteArray() << QStringLiteral("/..") << QStringLiteral("Choose a local UTF-8 JSON or CSV configuration file.");
    QTest::newRow("missing file") << QByteArray() << QStringLiteral(".missing") << QStringLiteral("Choose a local UTF-8 JSON or CSV configuration file.");
}

void TestDroviMqttImport::files()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, urlSuffix);
    QFETCH(QString, error);

    // Removed with its contents when the row ends, so it has to outlive the import below.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("device.json"));
    // Written for every row, even those whose URL then points elsewhere.
    QVERIFY(ImportTest::writeFile(path, bytes));
    QUrl url = QUrl::fromLocalFile(path);
    if (urlSuffix.startsWith('?')) {
        // setQuery() takes the text without its question mark, here "x=1". Appended to the path
        // instead, the mark would become part of a file name.
        url.setQuery(urlSuffix.mid(1));
    } else if (urlSuffix == QStringLiteral("/..")) {
        // "/.." is only a marker for the directory row and is never joined to the path.
        url = QUrl::fromLocalFile(dir.path());
    } else if (!urlSuffix.isEmpty()) {
        // Gives device.json.missing, which is never created.
        url = QUrl::fromLocalFile(path + urlSuffix);
    }

    DroviMqttImport import;
    QVERIFY(import.prepareImportText(ImportTest::kJson)); // an earlier preview that every outcome replaces
    QCOMPARE(import.prepareImportFile(url), error.isEmpty());
    // Also checks that success leaves no error text.
    QCOMPARE(import.importError(), error);
    if (error.isEmpty()) {
        QCOMPARE(import.importPreview().value("source").toString(), path);
    } else {
        QVERIFY(import.importPreview().isEmpty());
    }
}

// Runs on QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestDroviMqttImport)
#include "tst_DroviMqttImport.moc"
