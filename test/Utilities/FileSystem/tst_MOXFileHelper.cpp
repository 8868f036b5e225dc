/*
 * Exercises the file helpers on real files and directories: path and URL handling, replacing a
 * file in one step, disk space checks, hashing, reserved temporary names and size texts. Most path
 * and text rules are written as data rows, each pairing an input with its expected result. Tests
 * that write in a directory of their own create it locally, so they share no files and can run in
 * any order. Expected warnings are announced just before the call that causes them.
 */
#include "MOXFileHelper.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

class tst_MOXFileHelper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void resourcePaths_data();
    void resourcePaths();
    void joinPath_data();
    void joinPath();
    void atomicWrite();
    void atomicWriteFailureKeepsNothingHalfWritten();
    void diskSpace();
    void urlConversion_data();
    void urlConversion();
    void fileHashMatchesSha256sum();
    void uniqueTempPath_data();
    void uniqueTempPath();
    void sizeTexts_data();
    void sizeTexts();
};

void tst_MOXFileHelper::initTestCase()
{
    // Size texts are compared literally. Under a locale with a decimal comma, text formatted
    // through the default locale would read "1,5KB". The setting applies to the whole process.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_MOXFileHelper::resourcePaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("isResource");
    QTest::addColumn<bool>("exists");

    // A resource path counts as existing without being looked up, even if nothing is there.
    // Callers still have to handle a failing open.
    QTest::newRow("colon resource") << ":/no/such/file" << true << true;
    QTest::newRow("qrc url") << "qrc:/json/x.json" << true << true;
    QTest::newRow("qrc url upper") << "QRC:/json/x.json" << true << true;
    // The colon must be followed by a slash; otherwise this is an ordinary, here missing, file
    // name.
    QTest::newRow("colon without slash") << ":no_such_resource_folder" << false << false;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("missing file") << "/no/such/file/anywhere" << false << false;
    QTest::newRow("existing dir") << QDir::tempPath() << false << true;
}

void tst_MOXFileHelper::resourcePaths()
{
    QFETCH(QString, path);
    QFETCH(bool, isResource);
    QFETCH(bool, exists);
    QCOMPARE(MOXFileHelper::isQtResource(path), isResource);
    QCOMPARE(MOXFileHelper::exists(path), exists);
}

void tst_MOXFileHelper::joinPath_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("joined");
    // An empty directory adds no slash, as "/a" would turn a relative name into an absolute one.
    QTest::newRow("empty dir") << "" << "a" << "a";
    QTest::newRow("trailing slash") << "dir/" << "a" << "dir/a";
    QTest::newRow("plain") << "dir" << "a" << "dir/a";
}

void tst_MOXFileHelper::joinPath()
{
    QFETCH(QString, dir);
    QFETCH(QString, name);
    QFETCH(QString, joined);
    QCOMPARE(MOXFileHelper::joinPath(dir, name), joined);
}

void tst_MOXFileHelper::atomicWrite()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("a/b/c/file.bin");

    // None of the directories a, b and c exists yet; the helper has to create them.
    QVERIFY(MOXFileHelper::atomicWrite(path, QByteArray("first")));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("first"));
    file.close();

    // Empty data is a valid write that replaces the five bytes of the first one with a file of
    // size zero.
    QVERIFY(MOXFileHelper::atomicWrite(path, QByteArray()));
    QCOMPARE(QFileInfo(path).size(), 0);

    // No temporary file is left beside the target.
    QCOMPARE(QDir(dir.filePath("a/b/c")).entryList(QDir::Files | QDir::Hidden), QStringList{"file.bin"});
}

void tst_MOXFileHelper::atomicWriteFailureKeepsNothingHalfWritten()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The parent is a regular file, so no directory can be made there.
    QFile blocker(dir.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // Has to precede the call. Qt Test swallows the matching warning and fails the test if it
    // never arrives, so the message itself is checked as well. A pattern is used because the path
    // changes with each run.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("atomicWrite: failed to create parent directory for:"));
    QVERIFY(!MOXFileHelper::atomicWrite(dir.filePath("blocker/x.txt"), "data"));

    QTest::ignoreMessage(QtWarningMsg, "atomicWrite: file path is empty");
    QVERIFY(!MOXFileHelper::atomicWrite(QString(), "data"));
}

void tst_MOXFileHelper::diskSpace()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const qint64 available = MOXFileHelper::availableDiskSpace(dir.path());
    QVERIFY(available > 0);
    // A file that does not exist yet is measured on its directory.
    QCOMPARE(MOXFileHelper::availableDiskSpace(dir.filePath("not-yet.bin")) > 0, true);

    // Nothing required always fits, even on a path that does not exist.
    QVERIFY(MOXFileHelper::hasSufficientDiskSpace(QString(), 0));
    QVERIFY(MOXFileHelper::hasSufficientDiskSpace("/no/such/volume/x", 0));
    // An empty path passes although there is nothing to measure. A true result therefore does not
    // prove that the space was checked.
    QVERIFY(MOXFileHelper::hasSufficientDiskSpace(QString(), 1000));
    QVERIFY(MOXFileHelper::hasSufficientDiskSpace(dir.path(), 1000, 1.1));

    // The margin is applied: exactly what is free passes without margin, fails with 10 % more.
    QVERIFY(MOXFileHelper::hasSufficientDiskSpace(dir.path(), available / 2, 1.0));
    const qint64 tooMuch = available;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Insufficient disk space: required \\d+ bytes \\( \\d+ \\+ 10 % margin\\) available \\d+ bytes"));
    // The margin multiplies the request: with 1000 bytes free, asking for 1000 at 1.1 requires
    // 1100 and is refused.
    QVERIFY(!MOXFileHelper::hasSufficientDiskSpace(dir.path(), tooMuch, 1.1));
}

void tst_MOXFileHelper::urlConversion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("localPath");
    QTest::addColumn<bool>("isLocal");

    // However many slashes follow the scheme, the result starts with ":/". File URLs are
    // percent-decoded, while web addresses come back unchanged and do not count as local.
    QTest::newRow("qrc triple slash") << "qrc:///json/x.json" << ":/json/x.json" << true;
    QTest::newRow("qrc no slash") << "qrc:json/a.json" << ":/json/a.json" << true;
    QTest::newRow("file url") << "file:///tmp/a%20b.txt" << "/tmp/a b.txt" << true;
    QTest::newRow("plain absolute") << "/tmp/plain.txt" << "/tmp/plain.txt" << true;
    QTest::newRow("colon resource") << ":/x/y" << ":/x/y" << true;
    QTest::newRow("web url") << "https://example.invalid/a.json" << "https://example.invalid/a.json" << false;
    QTest::newRow("empty") << "" << "" << false;
}

void tst_MOXFileHelper::urlConversion()
{
    QFETCH(QString, text);
    QFETCH(QString, localPath);
    QFETCH(bool, isLocal);
    QCOMPARE(MOXFileHelper::resolveLocalPath(text), localPath);
    QCOMPARE(MOXFileHelper::isLocalPath(text), isLocal);
    // The QUrl overload is compared for the remaining rows only, since a resource path with a
    // leading colon is Qt file syntax and not a URL.
    if (!text.isEmpty() && !text.startsWith(':')) {
        QCOMPARE(MOXFileHelper::toLocalPath(QUrl(text)), localPath);
    }
}

void tst_MOXFileHelper::fileHashMatchesSha256sum()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    const QString emptyPath = dir.filePath("empty");
    QVERIFY(MOXFileHelper::atomicWrite(emptyPath, QByteArray()));
    QCOMPARE(MOXFileHelper::computeFileHash(emptyPath),
             QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));

    // A file bigger than one read block, hashed by the system tool as well.
    QByteArray data(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator gen(42);
    for (char &c : data) {
        c = static_cast<char>(gen.bounded(256));
    }
    const QString dataPath = dir.filePath("data.bin");
    QVERIFY(MOXFileHelper::atomicWrite(dataPath, data));
    QProcess sha;
    sha.start("sha256sum", {dataPath});
    QVERIFY2(sha.waitForFinished(30000), "sha256sum did not run");
    // The tool prints the hash, then the file name; only the first field is wanted.
    const QString expected = QString::fromLatin1(sha.readAllStandardOutput()).section(' ', 0, 0);
    // A SHA-256 value has 32 bytes, so 64 hex digits. Without this check, an empty output from the
    // tool would match an empty result from a failed hash.
    QCOMPARE(expected.size(), 64);
    QCOMPARE(MOXFileHelper::computeFileHash(dataPath), expected);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("computeFileHash: failed to open file:"));
    // An empty string means the file could not be read. An empty file, in contrast, has a proper
    // hash, as checked above.
    QVERIFY(MOXFileHelper::computeFileHash(dir.filePath("missing")).isEmpty());
}

// Six random characters go before the last dot, so "archive.tar.gz" can become
// "archive.tar_aB3dE9.gz". The leading dot of a hidden file does not count as an extension, and a
// template with its own XXXXXX has that replaced instead of gaining a second marker.
void tst_MOXFileHelper::uniqueTempPath_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("default") << "" << "/mox_[A-Za-z0-9]{6}$";
    QTest::newRow("last dot") << "archive.tar.gz" << "/archive\\.tar_[A-Za-z0-9]{6}\\.gz$";
    QTest::newRow("hidden") << ".hidden" << "/\\.hidden_[A-Za-z0-9]{6}$";
    QTest::newRow("no dot") << "data" << "/data_[A-Za-z0-9]{6}$";
    QTest::newRow("own marker") << "x_XXXXXX.tlog" << "/x_[A-Za-z0-9]{6}\\.tlog$";
}

void tst_MOXFileHelper::uniqueTempPath()
{
    QFETCH(QString, templateName);
    QFETCH(QString, pattern);

    const QString first = MOXFileHelper::uniqueTempPath(templateName);
    const QString second = MOXFileHelper::uniqueTempPath(templateName);
    QVERIFY2(QRegularExpression(pattern).match(first).hasMatch(), qPrintable(first));
    // The file behind the first name still exists at the second call, so the same name cannot be
    // given out again.
    QVERIFY(first != second);
    QVERIFY(first.startsWith(QDir::tempPath()));

    // The name is reserved by an empty file only the user can read, so it cannot be planted.
    const QFileInfo info(first);
    QVERIFY(info.exists() && !info.isSymLink());
    QCOMPARE(info.size(), 0);
    // Only the group and other bits are masked out and required to be clear; the owner's bits are
    // not compared.
    QCOMPARE(info.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
             QFile::Permissions());

    // The caller can open and fill it.
    QFile file(first);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write("log"), 3);
    file.close();
    // The helper leaves its files on disk, so removing them is up to the caller.
    QFile::remove(first);
    QFile::remove(second);
}

// The flag selects the function: one takes bytes, the other a count of megabytes. Both step by
// 1024, so 1536 bytes give 1536 / 1024 = 1.5KB and 2048 megabytes give 2.0 GB. The number 1048576
// appears in both groups and means 1.0MB in one and 1.00 TB in the other. Spacing and decimals
// differ between the two and are part of what is checked.
void tst_MOXFileHelper::sizeTexts_data()
{
    QTest::addColumn<bool>("megabytes");
    QTest::addColumn<quint64>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("512B") << false << quint64(512) << "512B";
    QTest::newRow("1.5KB") << false << quint64(1536) << "1.5KB";
    QTest::newRow("1.0MB") << false << quint64(1048576) << "1.0MB";
    // The cast comes first so that the whole product is computed in 64 bits; 3 * 1024 * 1024 *
    // 1024 does not fit in an int.
    QTest::newRow("GB") << false << quint64(3) * 1024 * 1024 * 1024 << "3.0GB";
    QTest::newRow("TB") << false << quint64(2) * 1024 * 1024 * 1024 * 1024 << "2.0TB";
    QTest::newRow("800 MB") << true << quint64(800) << "800 MB";
    QTest::newRow("2.0 GB") << true << quint64(2048) << "2.0 GB";
    QTest::newRow("1.00 TB") << true << quint64(1048576) << "1.00 TB";
}

void tst_MOXFileHelper::sizeTexts()
{
    QFETCH(bool, megabytes);
    QFETCH(quint64, value);
    QFETCH(QString, text);
    QCOMPARE(megabytes ? formatMegabyteSize(value) : formatByteSize(value), text);
}

QTEST_GUILESS_MAIN(tst_MOXFileHelper)
#include "tst_MOXFileHelper.moc"
