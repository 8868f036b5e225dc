/*
 * Calls the file dialog's helper object directly and checks how it completes file names, lists
 * folders, converts between paths and URLs and resolves typed paths. The name and path cases work
 * on strings alone, with made-up folders such as C:/plans; listing, existence and deletion run
 * against a QTemporaryDir that is removed when the case ends. Every case makes its own controller,
 * so the cases do not depend on their order.
 */
#include "MOXFileDialogController.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

class MOXFileDialogControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void fullyQualifiedFilename_data();
    void fullyQualifiedFilename();
    void unsupportedFilterWarns();
    void getFiles();
    void fileExistsAndDelete();
    void urlConversions();
    void resolvedPath_data();
    void resolvedPath();
    void foldersAndParents();
    void mobileOnlyMembers();
};

void MOXFileDialogControllerTest::fullyQualifiedFilename_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QString>("expected");
    const QStringList planFilters{"*.plan", "*.waypoints"};
    // The first usable filter supplies the extension: "*.plan" turns "mission" into
    // "mission.plan". A name that already ends in any listed extension is kept, as the next row
    // shows.
    QTest::newRow("extension added") << "mission" << planFilters << "C:/plans/mission.plan";
    QTest::newRow("second extension kept") << "mission.waypoints" << planFilters << "C:/plans/mission.waypoints";
    // "mission.PLAN" does not end in "plan" when case counts, so it gets a second extension.
    QTest::newRow("case-sensitive test") << "mission.PLAN" << planFilters << "C:/plans/mission.PLAN.plan";
    // Only "plan" is compared, without its dot, so "missionplan" passes as already complete.
    QTest::newRow("no dot in the test") << "missionplan" << QStringList{"*.plan"} << "C:/plans/missionplan";
    QTest::newRow("no filters") << "mission" << QStringList{} << "C:/plans/mission";
    QTest::newRow("only star filters") << "mission" << QStringList{"*", "*.*"} << "C:/plans/mission";
    // "*" and "*.*" name no extension, so they are passed over and the third filter decides.
    QTest::newRow("star filters ignored") << "mission" << QStringList{"*", "*.*", "*.plan"} << "C:/plans/mission.plan";
}

void MOXFileDialogControllerTest::fullyQualifiedFilename()
{
    QFETCH(QString, name);
    QFETCH(QStringList, filters);
    QFETCH(QString, expected);
    MOXFileDialogController controller;
    QCOMPARE(controller.fullyQualifiedFilename(QStringLiteral("C:/plans"), name, filters), expected);
}

void MOXFileDialogControllerTest::unsupportedFilterWarns()
{
    MOXFileDialogController controller;
    // The brackets, star and dot are escaped to match literally. The described filter is skipped
    // with this warning, and the next one still supplies ".txt".
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unsupported name filter format \"Plan Files \\(\\*\\.plan\\)\"")));
    QCOMPARE(controller.fullyQualifiedFilename(QStringLiteral("/p"), QStringLiteral("m"), QStringList{QStringLiteral("Plan Files (*.plan)"), QStringLiteral("*.txt")}),
             QStringLiteral("/p/m.txt"));
}

void MOXFileDialogControllerTest::getFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Created out of order, so that the sorted result below is not just creation order.
    for (const char *name : {"b.plan", "a.PLAN", "c.txt", "d.waypoints"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Its name matches "*.plan", yet it must stay out of the results because it is a folder.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.plan")));
    MOXFileDialogController controller;
    // Matching ignores case here and finds a.PLAN, unlike the extension test in
    // fullyQualifiedFilename.
    QCOMPARE(controller.getFiles(dir.path(), QStringList{QStringLiteral("*.plan")}), (QStringList{"a.PLAN", "b.plan"}));
    QCOMPARE(controller.getFiles(dir.path(), QStringList{QStringLiteral("*.plan"), QStringLiteral("*.waypoints")}),
             (QStringList{"a.PLAN", "b.plan", "d.waypoints"}));
    QVERIFY(controller.getFiles(dir.filePath(QStringLiteral("missing")), QStringList{QStringLiteral("*")}).isEmpty());
}

void MOXFileDialogControllerTest::fileExistsAndDelete()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.plan"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Opening for writing has created the file; it is closed first because Windows refuses to
    // delete a file that is still open.
    file.close();
    MOXFileDialogController controller;
    QVERIFY(controller.fileExists(path));
    controller.deleteFile(path);
    QVERIFY(!controller.fileExists(path));
    controller.deleteFile(path); // a failure is ignored
}

void MOXFileDialogControllerTest::urlConversions()
{
    MOXFileDialogController controller;
    QCOMPARE(controller.localFileToUrl(QString()), QUrl());
    QCOMPARE(controller.localFileToUrl(QStringLiteral("/tmp/a b.plan")), QUrl::fromLocalFile(QStringLiteral("/tmp/a b.plan")));
    QCOMPARE(controller.urlToLocalFile(QUrl::fromLocalFile(QStringLiteral("/tmp/a b.plan"))), QStringLiteral("/tmp/a b.plan"));
    // A URL that is not a local file comes back as its full text, where QUrl::toLocalFile would
    // give an empty string.
    QCOMPARE(controller.urlToLocalFile(QUrl(QStringLiteral("https://example.invalid/x.plan"))), QStringLiteral("https://example.invalid/x.plan"));
}

void MOXFileDialogControllerTest::resolvedPath_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("relative") << "mission.plan" << "/data/plans/mission.plan";
    QTest::newRow("relative in a sub-folder") << "old/mission.plan" << "/data/plans/old/mission.plan";
    QTest::newRow("absolute stays absolute") << "/elsewhere/m.plan" << "/elsewhere/m.plan";
    // The doubled slash collapses and "x/.." cancels out, which leaves /elsewhere/m.plan.
    QTest::newRow("absolute cleaned") << "/elsewhere//x/../m.plan" << "/elsewhere/m.plan";
    // Joined first and cleaned after: /data/plans/../m.plan becomes /data/m.plan.
    QTest::newRow("up a folder") << "../m.plan" << "/data/m.plan";
    QTest::newRow("home") << "~/m.plan" << QDir::homePath() + "/m.plan";
    QTest::newRow("spaces around trimmed") << "  m.plan " << "/data/plans/m.plan";
    // Nothing typed stays empty and does not turn into the folder itself.
    QTest::newRow("empty") << "" << "";
}

void MOXFileDialogControllerTest::resolvedPath()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    MOXFileDialogController controller;
    QCOMPARE(controller.resolvedPath(QStringLiteral("/data/plans"), typed), expected);
}

void MOXFileDialogControllerTest::foldersAndParents()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *name : {"b", "A", ".hidden"}) {
        QVERIFY(QDir(dir.path()).mkdir(QString::fromLatin1(name)));
    }
    QFile file(dir.filePath(QStringLiteral("file.plan")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    MOXFileDialogController controller;
    QCOMPARE(controller.getFolders(dir.path()), (QStringList{"A", "b"}));
    // QDir takes an empty path as the current directory, so an empty argument needs its own answer
    // or the working folder would be listed.
    QVERIFY(controller.getFolders(QString()).isEmpty());
    QVERIFY(controller.folderExists(dir.filePath(QStringLiteral("A"))));
    QVERIFY(!controller.folderExists(dir.filePath(QStringLiteral("file.plan"))));
    QVERIFY(!controller.folderExists(QString()));
    QCOMPARE(controller.parentFolder(QStringLiteral("/data/plans/m.plan")), QStringLiteral("/data/plans"));
    // The trailing slash is dropped before going up; otherwise the parent would come out as
    // /data/plans again.
    QCOMPARE(controller.parentFolder(QStringLiteral("/data/plans/")), QStringLiteral("/data"));
    // The root is its own parent, so going up repeatedly ends there and never reaches an empty
    // path.
    QCOMPARE(controller.parentFolder(QStringLiteral("/")), QStringLiteral("/"));
}

void MOXFileDialogControllerTest::mobileOnlyMembers()
{
    MOXFileDialogController controller;
    // One ignoreMessage call covers one message, so each warning is announced just before the call
    // that logs it. On a desktop build the path is returned unchanged.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("fullFolderPathToShortMobilePath.*should only be used in mobile builds")));
    QCOMPARE(controller.fullFolderPathToShortMobilePath(QStringLiteral("/a/b")), QStringLiteral("/a/b"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("importFromNativePicker.*only supported on Android")));
    controller.importFromNativePicker();
    // With no test hook armed, there is no next file to take and the result is empty.
    QVERIFY(!controller.testHookArmed());
    QVERIFY(controller.takeTestNextFile().isEmpty());
}

// No window or font is needed, so a plain QCoreApplication is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(MOXFileDialogControllerTest)

#include "tst_MOXFileDialogController.moc"
