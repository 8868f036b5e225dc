// The archive list model: rows, filters, counts, row maps, errors and its QML use.

#include "CompressionTestSupport.h"
#include "MOXArchiveModel.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace CTS = CompressionTestSupport;

// Builds a few tiny archives once with shell tools, then loads them into a fresh model in each
// test and compares rows, counts, error text and signals with values known from those commands.
// The fixtures live in one temporary directory, which initTestCase fills before the other tests
// run. Results are checked straight after a setter returns, without running the event loop, so the
// tests hold the model to loading synchronously. The last test creates the same model from QML
// text.
class tst_MOXArchiveModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void formatSize_data();
    void formatSize();
    void rowsFiltersAndCounts();
    void rowMapsAndNameSplitting();
    void failuresAndEmptyArchives();
    void pathAndUrlChanges();
    void usableFromQml();

private:
    // Only joins the name to the temporary directory. It neither creates nor checks the file, so a
    // test can also ask for a path that does not exist.
    QString path(const QString &name) const { return _dir.filePath(name); }
    QTemporaryDir _dir;
};

void tst_MOXArchiveModel::initTestCase()
{
    // The expected size texts use a comma for thousands and a point for decimals, as in "5,120.0
    // TB". A machine with another locale could format them differently.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(_dir.isValid());
    // The commands run in order and share the tree t, so the last depends on the first. abc.zip
    // holds b.txt (3 bytes), a/c.txt (4 bytes) and entries for the directories a/ and docs/.
    // Reading names from /dev/null gives a valid tar without members, and single.gz is one
    // compressed stream with no list of files inside.
    const QStringList commands = {
        QString("mkdir -p '%1/t/a' '%1/t/docs' && printf bbb > '%1/t/b.txt' && printf cccc > '%1/t/a/c.txt' && "
                "cd '%1/t' && zip -qr '%1/abc.zip' b.txt a docs").arg(_dir.path()),
        QString("tar -cf '%1/empty.tar' -T /dev/null").arg(_dir.path()),
        QString("printf hi | gzip -c > '%1/single.gz'").arg(_dir.path()),
        QString("cd '%1/t' && tar -cf '%1/whole.tar' b.txt a && head -c 1200 '%1/whole.tar' > '%1/cut.tar'").arg(_dir.path()),
    };
    // A failing command ends the setup with its output as the message, and Qt Test then skips the
    // tests that need the fixtures.
    for (const QString &command : commands) {
        const CTS::RunResult result = CTS::shell(command);
        QVERIFY2(result.ok, result.output.constData());
    }
}

void tst_MOXArchiveModel::formatSize_data()
{
    // The column names and types must match the QFETCH calls in formatSize.
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    // A negative size has no byte value to show and gives a placeholder.
    QTest::newRow("-1") << qint64(-1) << "--";
    QTest::newRow("0") << qint64(0) << "0 B";
    QTest::newRow("1023") << qint64(1023) << "1023 B";
    // 1023 stays in plain bytes without decimals. The next unit starts at exactly 1024, with one
    // decimal.
    QTest::newRow("1024") << qint64(1024) << "1.0 KB";
    QTest::newRow("1536") << qint64(1536) << "1.5 KB";
    QTest::newRow("1 MiB") << qint64(1048576) << "1.0 MB";
    // TB is the largest unit here, so 5 PiB is shown as 5 * 1024 = 5120 TB. The cast on the first
    // factor keeps the whole product in 64 bits, because it would overflow an int.
    QTest::newRow("5 PiB") << qint64(5) * 1024 * 1024 * 1024 * 1024 * 1024 << "5,120.0 TB";
}

void tst_MOXArchiveModel::formatSize()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    MOXArchiveModel model;
    QCOMPARE(model.formatSize(bytes), text);
}

void tst_MOXArchiveModel::rowsFiltersAndCounts()
{
    MOXArchiveModel model;
    // Both spies must exist before the path is set, because the load emits its signals inside that
    // call.
    QSignalSpy complete(&model, &MOXArchiveModel::loadingComplete);
    QSignalSpy loading(&model, &MOXArchiveModel::loadingChanged);
    model.setArchivePath(path("abc.zip"));
    QCOMPARE(complete.count(), 1);
    QCOMPARE(complete.first().first().toBool(), true);
    // One change to loading and one back.
    QCOMPARE(loading.count(), 2);
    QVERIFY(!model.loading());

    QStringList names;
    for (int i = 0; i < model.rowCount(); ++i) {
        names << model.data(model.index(i), MOXArchiveModel::NameRole).toString();
    }
    // Rows are sorted by name, not kept in archive order: the zip command was given b.txt first. A
    // directory comes directly before its content.
    QCOMPARE(names, QStringList({"a/", "a/c.txt", "b.txt", "docs/"}));
    QCOMPARE(model.fileCount(), 2);
    QCOMPARE(model.directoryCount(), 2);
    // 3 bytes of b.txt plus 4 bytes of a/c.txt. Directories add nothing.
    QCOMPARE(model.totalSize(), 7);
    QCOMPARE(model.count(), 4);

    model.setFilterMode(MOXArchiveModel::FilesOnly);
    QCOMPARE(model.count(), 2);
    model.setFilterMode(MOXArchiveModel::DirectoriesOnly);
    QCOMPARE(model.count(), 2);
    // contains looks at the whole archive, not only the visible rows.
    QVERIFY(model.contains("b.txt"));
    // The name must match exactly, including case, and a null name is never found.
    QVERIFY(!model.contains("B.TXT"));
    QVERIFY(!model.contains(QString()));

    // The filter survives a reload.
    model.refresh();
    QCOMPARE(model.filterMode(), MOXArchiveModel::DirectoriesOnly);
    QCOMPARE(model.count(), 2);
    // QML delegates read the role under this name, so renaming it breaks them without a compile
    // error.
    QCOMPARE(model.roleNames().value(MOXArchiveModel::FormattedSizeRole), QByteArray("formattedSize"));
    // The model is a flat list, so a row used as a parent has no children.
    QCOMPARE(model.rowCount(model.index(0)), 0);
}

void tst_MOXArchiveModel::rowMapsAndNameSplitting()
{
    MOXArchiveModel model;
    model.setArchivePath(path("abc.zip"));
    // Row 1 is a/c.txt in the sorted order a/, a/c.txt, b.txt, docs/.
    const QVariantMap child = model.get(1);
    QCOMPARE(child.value("name").toString(), "a/c.txt");
    QCOMPARE(child.value("fileName").toString(), "c.txt");
    QCOMPARE(child.value("directory").toString(), "a");
    QCOMPARE(child.value("size").toLongLong(), 4);
    QCOMPARE(child.value("formattedSize").toString(), "4 B");
    // One step outside the range on either side gives an empty map.
    QVERIFY(model.get(-1).isEmpty());
    QVERIFY(model.get(model.count()).isEmpty());

    // A directory entry with its trailing slash: the row data and the map split it differently.
    const QModelIndex docs = model.index(3);
    // Both ways give "docs/" as file name. They differ in the directory: the role gives "docs",
    // the map an empty string.
    QCOMPARE(model.data(docs, MOXArchiveModel::FileNameRole).toString(), "docs/");
    QCOMPARE(model.data(docs, MOXArchiveModel::DirectoryRole).toString(), "docs");
    QCOMPARE(model.get(3).value("fileName").toString(), "docs/");
    QCOMPARE(model.get(3).value("directory").toString(), QString());
    QVERIFY(model.data(docs, MOXArchiveModel::IsDirectoryRole).toBool());
    // Row 99 does not exist, so index() returns an invalid index and data() must answer with an
    // invalid variant.
    QVERIFY(!model.data(model.index(99), MOXArchiveModel::NameRole).isValid());
}

void tst_MOXArchiveModel::failuresAndEmptyArchives()
{
    MOXArchiveModel model;
    QSignalSpy complete(&model, &MOXArchiveModel::loadingComplete);

    model.setArchivePath(path("single.gz"));
    // last() is the result of the newest load, since the spy keeps collecting over the whole test.
    QCOMPARE(complete.last().first().toBool(), false);
    QCOMPARE(model.errorString(), "GZIP is not an archive format");
    QCOMPARE(model.count(), 0);

    model.setArchivePath(path("missing.zip"));
    QCOMPARE(complete.last().first().toBool(), false);
    QCOMPARE(model.errorString(), "File does not exist: " + path("missing.zip"));

    model.setArchivePath(path("empty.tar"));
    QCOMPARE(complete.last().first().toBool(), true);
    // The text of the failed load before this one must be gone.
    QVERIFY(model.errorString().isEmpty());
    QCOMPARE(model.count(), 0);

    // An archive cut inside its headers is not shown as a shorter archive.
    model.setArchivePath(path("cut.tar"));
    // The cut is at 1200 bytes and tar works in blocks of 512: the header of b.txt ends at 512,
    // its data block at 1024, and the next header breaks off after 176 bytes.
    QCOMPARE(complete.last().first().toBool(), false);
    QVERIFY(!model.errorString().isEmpty());
    QCOMPARE(model.count(), 0);
}

void tst_MOXArchiveModel::pathAndUrlChanges()
{
    MOXArchiveModel model;
    QSignalSpy complete(&model, &MOXArchiveModel::loadingComplete);
    QSignalSpy pathChanged(&model, &MOXArchiveModel::archivePathChanged);

    model.setArchiveUrl(QUrl::fromLocalFile(path("abc.zip")));
    QCOMPARE(model.archivePath(), path("abc.zip"));
    QCOMPARE(model.archiveUrl(), QUrl::fromLocalFile(path("abc.zip")));
    QCOMPARE(complete.count(), 1);
    model.setArchivePath(path("abc.zip"));
    // Setting the path that the URL has already set neither loads again nor emits a change.
    QCOMPARE(complete.count(), 1);
    QCOMPARE(pathChanged.count(), 1);

    // The expected warning has to be announced before the call that prints it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Unsupported archive URL:"));
    model.setArchiveUrl(QUrl("https://example.invalid/a.zip"));
    QVERIFY(model.archivePath().isEmpty());
    QCOMPARE(model.count(), 0);
    // Clearing the path counts as a successful load of nothing, not as an error.
    QCOMPARE(complete.last().first().toBool(), true);

    // Loads rows again so that the null path has something to clear.
    model.setArchivePath(path("abc.zip"));
    model.setArchivePath(QString());
    QCOMPARE(model.count(), 0);
    QCOMPARE(model.fileCount(), 0);
    QCOMPARE(complete.last().first().toBool(), true);
}

void tst_MOXArchiveModel::usableFromQml()
{
    QQmlEngine engine;
    engine.addImportPath("qrc:/qml");
    QQmlComponent component(&engine);
    component.setData(QString("import QtQml\nimport MOX\nimport Aerivon.Compression\n"
                              "MOXArchiveModel { archivePath: '%1'; filterMode: MOXArchiveModel.FilesOnly }")
                          .arg(path("abc.zip"))
                          .toUtf8(),
                      QUrl());
    // The caller owns the object made by create(), and the scoped pointer frees it even when a
    // check below returns early.
    QScopedPointer<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    auto *model = qobject_cast<MOXArchiveModel *>(object.get());
    QVERIFY(model);
    // Both properties set in the QML text have taken effect: the archive has four entries, two of
    // them files.
    QCOMPARE(model->count(), 2);
    QVERIFY(QFile::exists(":/qml/Aerivon/Compression/qmldir"));
}

QTEST_MAIN(tst_MOXArchiveModel)
#include "tst_MOXArchiveModel.moc"
